#include "CBitmap.h"
#include "KxAllocGuard.h"
#include "KxEngineRig.h"
#include "KxFrame.h"
#include "KxLIB.h"
#include "KxOptionMenu.h"
#include "KxRelaxed.h"
#include "KxUniClientEditor.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// The open window beside the audio path and the program loader: the audio thread renders a
// busy pattern while the main thread idles the editor and the loader loads programs that
// rewrite the pages' keys. What the threads share are atomics and relaxed floats (the
// ThreadSanitizer build checks it); the audio thread allocates nothing and takes no lock.

namespace
{

class EditorThreadsTest : public kxtest::EngineTest
{
protected:
    void SetUp() override
    {
        savedName = KxLIB::getApplicationName();
        savedVersion = KxLIB::getPresetVersion();
        KxLIB::setApplicationName("Zelvatrem");
        KxLIB::setPresetVersion(9);
        kxtest::EngineTest::SetUp();
        plainStart();
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        char folder[1024] = {};
        client->getPresetDir(folder, 0);
        const std::string bank = std::string(folder) + "Midi Programs/";
        std::filesystem::create_directories(bank);
        // Each program shows another page with another sub-page.
        for (int p = 0; p < 4; ++p) {
            client->setParameter(470, static_cast<float>(3 * p) / 14.0f);
            client->setParameter(1, 0.2f + 0.2f * static_cast<float>(p));
            ASSERT_TRUE(client->save((bank + "P" + std::to_string(p) + ".kxe").c_str(), 0, "kxe", nullptr, nullptr));
        }
        client->rescanBankManager();
        const std::pair<int, int> spans[] = {{0, 3}, {6, 9}, {12, 20}, {24, 31}};
        for (const KxLane lane : lanes())
            for (const auto& [lo, hi] : spans)
                drawZone(lane, lo, hi);
        set(101, 0.7f);
        set(116, 0.4f);
        set(421, 1.0f);
        setLoopBar(0, 15);
    }
    void TearDown() override
    {
        client->workerHelper.join();
        kxtest::EngineTest::TearDown();
        CBitmap::setResourceFolder("");
        KxLIB::setApplicationName(savedName);
        KxLIB::setPresetVersion(savedVersion);
    }
    static std::vector<KxLane> lanes()
    {
        std::vector<KxLane> all;
        for (const KxLaneRow& row : KxLaneTable::rows)
            all.push_back(row.lane);
        return all;
    }

    std::string savedName;
    int savedVersion = 0;
};

TEST_F(EditorThreadsTest, TheWindowIdlesWhileAudioRendersAndTheLoaderLoadsWithoutSharingALock)
{
    KxUniClientEditor& editor = *client->editor();
    ASSERT_TRUE(editor.open(nullptr, nullptr));
    const std::size_t frames = 44100 * 3;
    const kxtest::Signal in = kxtest::sine(frames, 220.0, kRate, 0.4f);
    std::vector<float> left(in), right(in), outL(frames), outR(frames);
    // Warm up: every effect has met its tempo and buffers.
    kxtest::renderInto(*client, transport, left.data(), right.data(), outL.data(), outR.data(), 44100,
                       [] { return 512; });

    // A load runs from the start, whatever the threads' pace; more follow while audio runs.
    client->parameters.layerPresetNames[0] = "none";
    client->requestProgramChange(1);
    std::atomic<bool> audioDone{false};
    std::size_t allocations = 0, locks = 0;
    std::thread audio([&] {
        kxtest::AllocationGuard guard;
        kxtest::renderInto(*client, transport, left.data() + 44100, right.data() + 44100, outL.data() + 44100,
                           outR.data() + 44100, frames - 44100, [] { return 256; });
        allocations = guard.count();
        locks = guard.locks();
        audioDone.store(true);
    });
    int idles = 0;
    int program = 0;
    while (!audioDone.load()) {
        if (idles % 40 == 0)
            client->requestProgramChange(program++ % 4);
        editor.idle();
        editor.update();
        ++idles;
        std::this_thread::yield();
    }
    audio.join();
    while (client->programLoaderRunning.load() != 0)
        editor.idle();
    client->workerHelper.join();
    editor.idle();
    // The loader did load programs meanwhile.
    EXPECT_EQ(client->getCurrentPresetName().rfind("P", 0), 0u) << client->getCurrentPresetName();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
    // The window still stands on one page with key 0.
    EXPECT_TRUE(editor.testKey(0));
    int pages = 0;
    for (int k = 1; k <= 14; ++k)
        pages += editor.testKey(k) ? 1 : 0;
    EXPECT_EQ(pages, 1);
    EXPECT_NE(editor.kxFrame, nullptr);
    editor.close();
}

// One controller message list, as the host hands it over before a block.
struct OneEvent
{
    VstInt32 numEvents = 1;
    VstIntPtr reserved = 0;
    VstEvent* events[1] = {};
};

TEST_F(EditorThreadsTest, LearnClearAndPresetLoadsFromTheWindowWhileControllersArriveLoseNoLink)
{
    KxUniClientEditor& editor = *client->editor();
    // Presets that carry links of their own.
    char folder[1024] = {};
    client->getPresetDir(folder, 0);
    const std::string linked = std::string(folder) + "Midi Programs/Linked.kxe";
    client->controllerLinks[7] = {{1, 0}, {116, 0}};
    client->controllerLinks[kPressureLinks] = {{101, 0}};
    ASSERT_TRUE(client->save(linked.c_str(), 0, "kxe", nullptr, nullptr));
    ASSERT_TRUE(editor.open(nullptr, nullptr));
    KxOptionMenu& learn = *editor.learnContextMenu;
    auto* presets = dynamic_cast<KxOptionMenu*>(editor.control(551));
    ASSERT_NE(presets, nullptr);

    const std::size_t frames = 44100 * 2;
    const kxtest::Signal in = kxtest::sine(frames, 220.0, kRate, 0.4f);
    std::vector<float> left(in), right(in), outL(frames), outR(frames);
    VstMidiEvent message{};
    message.type = kVstMidiType;
    message.byteSize = sizeof message;
    OneEvent list;
    list.events[0] = reinterpret_cast<VstEvent*>(&message);
    std::atomic<bool> audioDone{false};
    std::thread audio([&] {
        int n = 0;
        kxtest::renderInto(
            *client, transport, left.data(), right.data(), outL.data(), outR.data(), frames, [] { return 256; },
            [&](std::size_t) {
                // Controllers 20 to 23 and channel pressure in turn.
                const bool pressure = n % 5 == 4;
                message.midiData[0] = static_cast<char>(pressure ? 0xD0 : 0xB0);
                message.midiData[1] = static_cast<char>(pressure ? 64 : 20 + n % 5);
                message.midiData[2] = static_cast<char>(n % 128);
                client->processEvents(reinterpret_cast<VstEvents*>(&list));
                ++n;
            });
        audioDone.store(true);
    });
    int round = 0;
    while (!audioDone.load()) {
        const long parameter = round % 2 == 0 ? 1 : 116;
        learn.setAdditionalID(parameter);
        learn.setAdditionalIDOffset(0);
        learn.setValue(static_cast<float>(round % 3 == 2 ? 1 : 0)); // learn, learn, clear
        editor.valueChanged(&learn);
        if (round % 7 == 0) {
            presets->chosenPath = linked;
            presets->setValue(2.0f);
            editor.valueChanged(presets);
        }
        editor.idle();
        ++round;
        std::this_thread::yield();
    }
    audio.join();
    // Every link still names a parameter of the window's learnable controls, sub-index 0,
    // and no parameter is linked twice to one controller.
    for (std::size_t c = 0; c <= kPressureLinks; ++c) {
        std::vector<int> seen;
        for (const intshort& link : client->controllerLinks[c]) {
            EXPECT_TRUE(link.parameter == 1 || link.parameter == 116 || link.parameter == 101) << c;
            EXPECT_EQ(link.subIndex, 0) << c;
            if (c != kPressureLinks) {
                EXPECT_EQ(std::count(seen.begin(), seen.end(), link.parameter), 0) << c;
            }
            seen.push_back(link.parameter);
        }
    }
    // Once the threads are apart (and the last queued controllers delivered), a learn links
    // the next controller, exactly once.
    kxtest::renderInto(*client, transport, left.data(), right.data(), outL.data(), outR.data(), 1024,
                       [] { return 256; });
    learn.setAdditionalID(101);
    learn.setAdditionalIDOffset(0);
    learn.setValue(0.0f);
    editor.valueChanged(&learn);
    for (std::size_t c = 0; c < kControllerCount; ++c)
        for (const intshort& link : client->controllerLinks[c])
            EXPECT_NE(link.parameter, 101) << c;
    message.midiData[0] = static_cast<char>(0xB0);
    message.midiData[1] = 30;
    message.midiData[2] = 100;
    for (int block = 0; block < 2; ++block) {
        client->processEvents(reinterpret_cast<VstEvents*>(&list));
        kxtest::renderInto(*client, transport, left.data(), right.data(), outL.data(), outR.data(), 256,
                           [] { return 256; });
    }
    ASSERT_EQ(client->controllerLinks[30].size(), 1u);
    EXPECT_EQ(client->controllerLinks[30][0].parameter, 101);
    editor.close();
}

} // namespace
