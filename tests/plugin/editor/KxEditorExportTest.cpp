// The editor's exports on the real engine: the hand-over with the host's entries, the file in
// the user's Documents folder, the cursor, the MIDI queue, and a host rendering meanwhile.
#include "KxEditorSideRig.h"

#include "KxEffect.h"
#include "KxExportPaths.h"
#include "KxLaneTable.h"
#include "VstEvents.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

using namespace kxtest;

namespace
{

// Stands in for the Crush lane's engine, which every control tick clocks: counts the threads
// inside at once and lets a test act from within a block.
class EngineProbe : public KxEffect
{
public:
    explicit EngineProbe(KxSystemInfo& info) : KxEffect(0, 4, info, nullptr) {}
    void clock() override
    {
        // fetch_add returns the count before this thread entered, hence the one added.
        const int inside = occupants.fetch_add(1) + 1;
        int seen = mostInside.load();
        // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
        // this count is stored or another thread has stored one at least as high.
        while (inside > seen && !mostInside.compare_exchange_weak(seen, inside)) {
        }
        ticks.fetch_add(1);
        if (during) {
            // Taken out and cleared before the call, so that a tick caused from within the action
            // cannot start it again.
            auto act = std::move(during);
            during = nullptr;
            act();
        }
        // Left only after the action has run, so an engine call made from inside it would count as
        // a second occupant.
        occupants.fetch_sub(1);
    }
    std::atomic<int> occupants{0};
    std::atomic<int> mostInside{0};
    std::atomic<int> ticks{0};
    std::function<void()> during; // run once, from inside the engine
};

VstMidiEvent noteOn(int note)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    // Note-on for the first MIDI channel. The velocity below is not zero, since a note-on with
    // velocity zero counts as a note-off.
    e.midiData[0] = static_cast<char>(0x90);
    e.midiData[1] = static_cast<char>(note);
    e.midiData[2] = 100;
    return e;
}

// Puts the probe in the Crush lane's slot, so that the tests can count control ticks during an
// export or a host block, and prepares the Documents folder in the private home.
class EditorExport : public EditorSideTest
{
protected:
    void SetUp() override
    {
        EditorSideTest::SetUp();
        crush = static_cast<std::size_t>(KxLane::Crush);
        probe = std::make_unique<EngineProbe>(client->systemInfo);
        original = client->laneEngines[crush];
        client->laneEngines[crush] = probe.get();
        client->setSampleRate(44100.0f);
        makeFolders(home() + "/Documents");
    }
    void TearDown() override
    {
        // The slot gets its own engine back before the base class tears down, so the client is not
        // left with a pointer to the probe.
        client->laneEngines[crush] = original;
        EditorSideTest::TearDown();
    }
    // The colon and the backslash are ordinary characters here, so this is a single file name
    // inside Documents, not a path to a drive.
    std::string exportFile() const { return home() + "/Documents/D:\\audiofile.wav"; }
    void sendNote(int note)
    {
        VstMidiEvent e = noteOn(note);
        VstEvents events{};
        events.numEvents = 1;
        // The event lives on this function's stack, so the pointer is good only during the call
        // below.
        events.events[0] = reinterpret_cast<VstEvent*>(&e);
        client->processEvents(&events);
    }

    std::size_t crush = 0;
    std::unique_ptr<EngineProbe> probe;
    KxEffect* original = nullptr;
};

TEST_F(EditorExport, TheFileKeepsItsNameInTheDocumentsFolder)
{
    EXPECT_EQ(audioExportPath(), exportFile());
}

TEST_F(EditorExport, AClosedEditorExportsNothing)
{
    // The window is not opened in this test, so both exports have to decline before they reach the
    // engine.
    EXPECT_FALSE(editor->doAudioExport());
    EXPECT_FALSE(editor->doMidiExport());
    EXPECT_FALSE(fileExists(exportFile()));
    EXPECT_FALSE(client->exportRunning.load());
    EXPECT_EQ(probe->ticks.load(), 0);
}

TEST_F(EditorExport, FourBeatsAt120BpmLandInTheDocumentsFolder)
{
    ASSERT_EQ(client->systemInfo.bpm, 120.0);
    ASSERT_EQ(static_cast<float>(client->systemInfo.samplesPerBeat), 22050.0f);
    // A file is already there, so the exact size below also shows that the export replaces it and
    // does not append.
    ASSERT_TRUE(writeFile(exportFile(), "an older export"));
    openWindow();
    editor->kxFrame->clearRecords();
    ASSERT_TRUE(editor->doAudioExport());
    EXPECT_FALSE(client->exportRunning.load());

    const std::string bytes = readFile(exportFile());
    // A 44 byte header, then 4 bytes for each of 88201 frames: four beats of 22050 samples are
    // 88200, plus one.
    ASSERT_EQ(bytes.size(), 44u + 4u * 88201u);
    std::uint32_t dataSize = 0;
    // The length of the sample data stands in the last four bytes of the WAV header.
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(dataSize, 88201u * 4u);
    // (5513 + 2757) blocks of 16 frames, a control tick every 64 frames.
    EXPECT_EQ(probe->ticks.load(), (5513 + 2757) * 16 / 64 + 1);
    // Added up block by block, because the comparison is exact and a single multiplication could
    // round differently. Only the 5513 blocks count towards the position, not the 2757 others.
    double end = 0.0;
    for (int b = 0; b < 5513; ++b)
        end += 16.0 * (1.0 / 22050.0);
    EXPECT_EQ(client->timeInfo->ppqPos, end) << "the record stands at the end of the last block";

    // Wait cursor while it ran; the next three idles put the arrow back.
    EXPECT_EQ(editor->kxFrame->cursorHistory(), (std::vector<int>{kCursorWait, kCursorDefault}));
    // The countdown is set by the export and used up by idle calls. Five idles follow, but only
    // three set the arrow, which shows that it stops at zero.
    EXPECT_EQ(editor->cursorResetCountdown, 3);
    editor->kxFrame->clearRecords();
    for (int i = 0; i < 5; ++i)
        editor->idle();
    EXPECT_EQ(editor->kxFrame->cursorHistory(), (std::vector<int>{kCursorDefault, kCursorDefault, kCursorDefault}));
}

TEST_F(EditorExport, WhileItRendersTheHostHearsSilenceAndItsMidiIsDropped)
{
    openWindow();
    sendNote(60);
    ASSERT_EQ(client->midiQueue.pendingCount(), 1);
    std::array<float, 64> in{};
    in.fill(0.5f);
    std::array<float, 64> outL{};
    std::array<float, 64> outR{};
    bool ran = false;
    // Runs on the exporting thread in the middle of a tick and plays the part of a host block that
    // arrives during the render.
    probe->during = [&] {
        ran = true;
        // Filled with ones, so the zeros checked below must have been written by the call and are
        // not left over.
        outL.fill(1.0f);
        outR.fill(1.0f);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        const int ticks = probe->ticks.load();
        client->processReplacing(inputs, outputs, 64);
        EXPECT_EQ(probe->ticks.load(), ticks) << "the host's block stays out of the engine";
        for (std::size_t i = 0; i < 64; ++i)
            ASSERT_TRUE(outL[i] == 0.0f && outR[i] == 0.0f) << i;
        sendNote(64);
        EXPECT_EQ(client->midiQueue.pendingCount(), 0) << "the export emptied the queue; host MIDI stays out";
    };
    ASSERT_TRUE(editor->doAudioExport());
    // Without this, the checks inside the action could be skipped unnoticed.
    EXPECT_TRUE(ran);
    EXPECT_EQ(probe->mostInside.load(), 1);

    // The engine is the host's again.
    const int ticks = probe->ticks.load();
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    client->processReplacing(inputs, outputs, 64);
    EXPECT_GT(probe->ticks.load(), ticks);
    sendNote(67);
    EXPECT_EQ(client->midiQueue.pendingCount(), 1);
}

TEST_F(EditorExport, TheMidiExportEmptiesTheQueueAndWritesNothing)
{
    openWindow();
    sendNote(60);
    sendNote(62);
    ASSERT_EQ(client->midiQueue.pendingCount(), 2);
    // Moved away from zero, so that the reset by the export can be seen.
    client->timeInfo->ppqPos = 7.0;
    editor->kxFrame->clearRecords();
    ASSERT_TRUE(editor->doMidiExport());
    EXPECT_EQ(client->midiQueue.pendingCount(), 0);
    EXPECT_EQ(client->timeInfo->ppqPos, 0.0);
    EXPECT_EQ(client->timeInfo->tempo, 120.0);
    EXPECT_EQ(client->timeInfo->flags, kVstTransportPlaying);
    EXPECT_EQ(probe->ticks.load(), 0) << "nothing is rendered";
    EXPECT_FALSE(fileExists(exportFile()));
    EXPECT_FALSE(client->exportRunning.load());
    EXPECT_EQ(editor->kxFrame->cursorHistory(), (std::vector<int>{kCursorWait, kCursorDefault}));
    EXPECT_EQ(editor->cursorResetCountdown, 3);
}

TEST_F(EditorExport, AHostBlockThatNeverLeavesGetsTheEngineBackUntouched)
{
    openWindow();
    sendNote(60);
    editor->kxFrame->clearRecords();
    // Gives up after three polls, since nothing in this test clears the busy flag while the
    // exports wait.
    editor->exportWaitPolls = 3;
    client->hostBusy.store(true); // a host block stuck inside the engine
    EXPECT_FALSE(editor->doAudioExport());
    EXPECT_FALSE(editor->doMidiExport());
    EXPECT_FALSE(client->exportRunning.load());
    // The note is still queued and the cursor was never changed, so the exports gave up before
    // touching either.
    EXPECT_EQ(client->midiQueue.pendingCount(), 1);
    EXPECT_FALSE(fileExists(exportFile()));
    EXPECT_TRUE(editor->kxFrame->cursorHistory().empty());
    EXPECT_EQ(editor->cursorResetCountdown, 0);
    // Cleared by hand, because there is no real host block that would do it on leaving.
    client->hostBusy.store(false);
}

TEST_F(EditorExport, WithoutADocumentsFolderTheRenderRunsAndWritesNothing)
{
    // This remove deletes a directory only when it is empty, which holds as no export has run yet.
    std::filesystem::remove(home() + "/Documents");
    openWindow();
    ASSERT_TRUE(editor->doAudioExport());
    // The full number of ticks, as with a folder: 8270 blocks of 16 frames are 132320 frames,
    // which gives 2067 whole ticks plus one, 2068.
    EXPECT_EQ(probe->ticks.load(), (5513 + 2757) * 16 / 64 + 1);
    EXPECT_FALSE(fileExists(exportFile()));
}

// A host renders blocks and sends MIDI on its own thread while the editor exports again and
// again: the probe never sees two threads in the engine, and the host gets the engine back
// after each export.
TEST_F(EditorExport, StressExportsWhileTheHostRendersNeverShareTheEngine)
{
    // About a quarter of the usual rate, so each export has fewer frames to render.
    client->setSampleRate(11050.0f);
    openWindow();
    std::atomic<bool> stop{false};
    std::atomic<int> hostTicksSeen{0};
    std::atomic<int> silentBlocks{0};
    std::thread hostThread([&] {
        std::array<float, 32> in{};
        std::array<float, 32> outL{};
        std::array<float, 32> outR{};
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        int n = 0;
        while (!stop.load()) {
            for (std::size_t i = 0; i < in.size(); ++i)
                in[i] = (i + static_cast<std::size_t>(n)) % 7 == 0 ? 0.3f : -0.1f;
            sendNote(40 + n % 24);
            const int before = probe->ticks.load();
            client->processReplacing(inputs, outputs, static_cast<VstInt32>(in.size()));
            if (client->exportRunning.load() && outL[0] == 0.0f)
                silentBlocks.fetch_add(1);
            if (probe->ticks.load() > before)
                hostTicksSeen.fetch_add(1);
            ++n;
        }
    });
    // The target is relative to the current count, so each wait needs new host blocks. It has no
    // time limit and must only be called while the host thread is running.
    auto waitForHostTicks = [&](int count) {
        const int target = hostTicksSeen.load() + count;
        while (hostTicksSeen.load() < target)
            std::this_thread::yield();
    };
    for (int round = 0; round < 3; ++round) {
        waitForHostTicks(2);
        // These expectations do not return on failure. Leaving the function here would destroy a
        // thread that is still joinable, which terminates the process.
        EXPECT_TRUE(editor->doAudioExport());
        EXPECT_TRUE(editor->doMidiExport());
    }
    // Also waits after the last round, so the engine has to come back to the host after every
    // export.
    waitForHostTicks(2);
    stop.store(true);
    // Joined before the final checks, so no host block is still under way when the flags are read.
    hostThread.join();
    EXPECT_EQ(probe->mostInside.load(), 1);
    EXPECT_FALSE(client->exportRunning.load());
    EXPECT_FALSE(client->hostBusy.load());
    EXPECT_TRUE(fileExists(exportFile()));
}

} // namespace
