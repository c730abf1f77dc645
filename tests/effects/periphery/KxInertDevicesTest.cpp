// The inert MIDI device containers and the empty engine base.
#include "KxDeviceContainer.h"
#include "KxUniEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Records the closes its own destructor makes through the containers' close loop.
struct RecordingOut : KxMidiOutDeviceContainer {
    // The initializer binds the member to the parameter of the same name. Closes are logged during
    // destruction, so the vector has to outlive this object.
    explicit RecordingOut(std::vector<unsigned int>& log) : log(log) {}
    // The loop has to run in this destructor: once the base destructor runs, a virtual close no
    // longer reaches the override below.
    ~RecordingOut() override { closeVirtualDevices(); }
    void close(unsigned int index) override { log.push_back(index); }
    std::vector<unsigned int>& log;
};

TEST(MidiDeviceContainers, CloseEveryVirtualDeviceAndFindNothing)
{
    std::vector<unsigned int> log;
    {
        RecordingOut out(log);
        out.setNumVirtualDevice(3);
        EXPECT_EQ(out.getNumVirtualDevices(), 3u);
        EXPECT_EQ(out.open(0), 0);
        // A note-on for note 60 at velocity 100. The status byte is a char literal because the int
        // 0x90 would be a narrowing error where char is signed.
        char bytes[3] = {'\x90', 60, 100};
        EXPECT_EQ(out.send(bytes, 3), 0);
        out.sendMidiClock();
        EXPECT_EQ(out.isVirtualOpen(0), 0);
        EXPECT_EQ(out.restoreByRegistry(), 0);
        out.saveToRegistry();
    }
    // Read only after the inner scope has ended, since the destructor makes the entries: three
    // devices give 0, 1, 2 in rising order.
    EXPECT_EQ(log, (std::vector<unsigned int>{0, 1, 2}));

    KxMidiInDeviceContainer in;
    in.setNumVirtualDevice(100000); // kept as given
    EXPECT_EQ(in.getNumVirtualDevices(), 100000u);
    EXPECT_EQ(in.open(5), 0);
    EXPECT_EQ(in.isVirtualOpen(5), 0);
    EXPECT_EQ(in.getNumDevices(), 0u);
    EXPECT_TRUE(in.isAvailable());

    EXPECT_EQ(getNumMidiInDevices(), 0u);
    EXPECT_EQ(getNumMidiOutDevices(), 0u);
    char name[16];
    // With every byte set, even a lone terminator written by the name calls would show.
    std::memset(name, 'x', sizeof name);
    getMidiInDeviceName(0, name);
    getMidiOutDeviceName(0, name);
    for (char c : name)
        EXPECT_EQ(c, 'x');
}

struct InitCounter : KxUniEngine {
    void init() override { ++inits; }
    int inits = 0;
};

TEST(UniEngine, RateAndTempoChangesRunInitAndTheRestDoesNothing)
{
    InitCounter engine;
    engine.onSRateChanged();
    engine.onBPMChanged();
    engine.onSRateChanged();
    // Two rate changes and one tempo change, each running init once.
    EXPECT_EQ(engine.inits, 3);

    float left[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float right[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    engine.blockprocess(left, right, 4);
    EXPECT_EQ(left[3], 0.5f);
    EXPECT_EQ(right[0], 0.25f);
    engine.setParameter(0, 1.0f);
    engine.setparameter(0, 1.0f);
    engine.idle();
    EXPECT_EQ(engine.getParameter(0), 0.0f);
    char text[8] = "keep";
    engine.getParameterLabel(0, text);
    engine.getParameterDisplay(0, text);
    engine.getParameterName(0, text);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(engine.context().numVoices, 4.0f);
}

} // namespace
