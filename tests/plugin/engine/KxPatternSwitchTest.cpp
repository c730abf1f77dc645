// A pattern picked by a MIDI note is heard from the tick the note is taken, as one picked
// by PatternKeys automation is from the tick at or after its point: whichever path switches
// the pattern, the lanes read the new pattern's zones at the next tick. Each row renders
// noise three times through a Crush zone that covers every step of pattern 2: the pattern
// switched by a second held note, by PatternKeys at the same frame, and not at all; the
// switch is heard where the output first leaves the render without it. Within a block the
// note is taken at an earlier tick than PatternKeys, set between blocks, can be; where both
// fall on one tick, the two renders are one to the sample.
#include "KxEngineRig.h"
#include "KxLaneTable.h"
#include "KxUniClientMidiRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace kxtest {
namespace {

constexpr int kTick = 64;
constexpr int kPatternKeysId = 0;
constexpr int kSwingId = 116;
constexpr int kRstMidiId = 417;
constexpr int kStepRateId = 501;

enum class Switch { None, Note, Keys };

struct PatternSwitchCase
{
    int stepsPerBeat;  // 1 or 4
    bool toPattern2;   // 1 to 2, else 2 to 1
    float swing;
    bool freeRunning;
    int block;
};

// The frame of the switch: a block start at blocks of 64, mid-block at 4096, and well
// inside a step (the second at one step a beat, the third at four) in every row.
int switchFrame(const PatternSwitchCase& c) { return c.stepsPerBeat == 1 ? 28800 : 8320; }

// The tick that takes a note given at frame f of blocks of b frames (each a whole number of
// ticks): the queue is one tick behind the block, so an event within the first tick's
// length of the block is taken at its first tick, one within the second at its second, ...
int noteTick(int f, int b)
{
    const int start = f / b * b;
    const int delta = f - start;
    const int ticks = delta <= kTick ? 1 : (delta + kTick - 1) / kTick;
    return start + (ticks - 1) * kTick;
}

// The first tick at or after a parameter set before the block that starts at frame f.
int keysTick(int f) { return (f + kTick - 1) / kTick * kTick; }

class PatternSwitchTest : public EngineTest, public ::testing::WithParamInterface<PatternSwitchCase>
{
protected:
    void sendNote(int delta, int key)
    {
        handEvents(*client, {{delta, 0x90, static_cast<std::uint8_t>(key), 100}});
    }

    RenderResult run(Switch how)
    {
        const PatternSwitchCase& c = GetParam();
        newClient();
        plainStart();
        set(kStepRateId, c.stepsPerBeat == 1 ? 0.9f : 0.2f);
        set(kSwingId, c.swing);
        set(kRstMidiId, c.freeRunning ? 1.0f : 0.0f);
        KxLaneZones& crush = *client->laneZones[static_cast<std::size_t>(KxLane::Crush)];
        crush.current.store(1);
        drawZone(KxLane::Crush, 0, 31);
        crush.current.store(0);
        // PatternKeys picks a pattern only when its value changes: from 2 to 1 it starts at 2.
        if (!c.toPattern2)
            set(kPatternKeysId, 0.1f);

        const int at = switchFrame(c);
        const int frames = at + 6000;
        std::vector<int> blocks;
        for (int start = 0; start < frames; start += c.block) {
            // PatternKeys is set between blocks, so its block is cut at the switch.
            if (how == Switch::Keys && start < at && at < start + c.block) {
                blocks.push_back(at - start);
                blocks.push_back(start + c.block - at);
            } else {
                blocks.push_back(c.block);
            }
        }
        const Signal left = noise(static_cast<std::size_t>(frames), 7, 0.5f);
        const Signal right = noise(static_cast<std::size_t>(frames), 8, 0.5f);
        const int firstKey = c.toPattern2 ? 60 : 61;
        const int secondKey = c.toPattern2 ? 61 : 60;
        return renderThrough(*client, transport, left, right, blocks, [&](std::size_t start) {
            const int s = static_cast<int>(start);
            if (s == 0)
                sendNote(0, firstKey);
            if (how == Switch::Note && s <= at && at < s + c.block)
                sendNote(at - s, secondKey);
            if (how == Switch::Keys && s == at)
                set(kPatternKeysId, c.toPattern2 ? 0.1f : 0.0f);
        });
    }
};

long firstDifference(const RenderResult& a, const RenderResult& b)
{
    for (std::size_t i = 0; i < a.left.size(); ++i) {
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return static_cast<long>(i);
    }
    return -1;
}

TEST_P(PatternSwitchTest, ANotesPatternIsHeardFromTheTickTheNoteIsTakenAsPatternKeysIsFromItsOwn)
{
    const PatternSwitchCase& c = GetParam();
    const RenderResult without = run(Switch::None);
    const RenderResult byNote = run(Switch::Note);
    const RenderResult byKeys = run(Switch::Keys);
    const int at = switchFrame(c);
    const long noteHeard = firstDifference(byNote, without);
    const long keysHeard = firstDifference(byKeys, without);
    const long nTick = noteTick(at, c.block);
    const long kTickAt = keysTick(at);
    // Where both are taken at one tick, the two renders are one to the sample.
    if (nTick == kTickAt) {
        EXPECT_EQ(firstDifference(byNote, byKeys), -1) << "the note's and PatternKeys' renders part";
    }
    // A lane takes a zone at a tick and its effect is heard two ticks on (its envelope
    // moves at the next one, which then processes the frames in between): the same from
    // either path, whichever tick took it.
    const long latency = keysHeard - kTickAt;
    EXPECT_GE(latency, 0) << "PatternKeys at frame " << at << " is heard at " << keysHeard;
    EXPECT_LE(latency, 2 * kTick) << "PatternKeys at frame " << at << " is heard at " << keysHeard;
    EXPECT_EQ(noteHeard - nTick, latency) << "the note at frame " << at << ", taken at the tick at " << nTick
                                          << ", is heard at " << noteHeard << ", PatternKeys at " << keysHeard;
}

std::vector<PatternSwitchCase> cases()
{
    std::vector<PatternSwitchCase> rows;
    for (int stepsPerBeat : {1, 4})
        for (bool toPattern2 : {true, false})
            for (float swing : {0.0f, 1.0f})
                for (bool freeRunning : {false, true})
                    for (int block : {64, 4096})
                        rows.push_back({stepsPerBeat, toPattern2, swing, freeRunning, block});
    return rows;
}

std::string caseName(const ::testing::TestParamInfo<PatternSwitchCase>& info)
{
    const PatternSwitchCase& c = info.param;
    return std::to_string(c.stepsPerBeat) + "StepsABeat" + (c.toPattern2 ? "Pattern1To2" : "Pattern2To1") +
           (c.swing > 0.0f ? "Swing1" : "Swing0") + (c.freeRunning ? "FreeRunning" : "Following") + "Blocks" +
           std::to_string(c.block);
}

INSTANTIATE_TEST_SUITE_P(Rows, PatternSwitchTest, ::testing::ValuesIn(cases()), caseName);

} // namespace
} // namespace kxtest
