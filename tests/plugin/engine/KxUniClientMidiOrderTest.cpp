// Host MIDI at block sizes that are no multiple of the control tick: two events the host
// sends less than a tick apart, the first in a block without a tick and the second in the
// next, are taken in the order sent (the plug-in holds the last note pressed, and a
// note-off taken before its note-on would leave the note held).
#include "KxUniClientMidiRig.h"

#include "KxRelaxed.h"
#include "KxSignals.h"

#include <string>
#include <vector>

namespace
{
using kxtest::Midi;
using kxtest::MidiTest;

struct OrderCase
{
    int block;    // frames; less than a tick, so some blocks hold none
    int offset1;  // the first event's offset in the first block without a tick
    int offset2;  // the second's in the block after it
    bool noteOff; // the second event releases the first's key, else presses another
};

std::string describe(const OrderCase& c)
{
    return "blocks of " + std::to_string(c.block) + ", offsets " + std::to_string(c.offset1) + " then " +
           std::to_string(c.offset2) + (c.noteOff ? ", note-on then note-off" : ", note-on then note-on");
}

// The first block (after the first) that holds no tick: ticks fall on multiples of 64 from
// frame 0 of a fresh object.
int firstBlockWithoutTick(int block, int tick)
{
    for (int start = block;; start += block)
        if ((start + tick - 1) / tick * tick >= start + block)
            return start;
}

TEST_F(MidiTest, TwoEventsLessThanATickApartAcrossABlockWithoutATickAreTakenInTheOrderSent)
{
    const std::vector<OrderCase> cases = {
        {51, 26, 24, false}, {51, 26, 24, true}, // the first note at 20579 and the second at 20628 of a long run
        {51, 50, 0, false},  {51, 50, 0, true},  // one frame apart
        {37, 30, 5, false},  {37, 30, 5, true},
        {63, 40, 39, false}, {63, 40, 39, true},
        {17, 16, 1, false},  {17, 16, 1, true},
        {1, 0, 0, false},    {1, 0, 0, true},    // a frame a block: the next frame
    };
    constexpr std::uint8_t kFirst = 51, kSecond = 85;
    for (const OrderCase& c : cases) {
        freshClient();
        const int first = firstBlockWithoutTick(c.block, kTick);
        ASSERT_GT(c.offset1 + c.block - c.offset2, 0) << describe(c);
        ASSERT_LT(c.block + c.offset2 - c.offset1, kTick) << describe(c);
        const Midi on{c.offset1, 0x90, kFirst, 100};
        const Midi second = c.noteOff ? Midi{c.offset2, 0x80, kFirst, 0} : Midi{c.offset2, 0x90, kSecond, 100};
        const int frames = first + 2 * c.block + 4 * kTick;
        const kxtest::Signal silence(static_cast<std::size_t>(frames), 0.0f);
        kxtest::renderThrough(*client, transport, silence, silence, {c.block}, [&](std::size_t start) {
            if (static_cast<int>(start) == first)
                send({on});
            if (static_cast<int>(start) == first + c.block)
                send({second});
        });
        EXPECT_EQ(client->midiQueue.pendingCount(), 0) << describe(c);
        const KxSystemInfo& info = client->systemInfo;
        if (c.noteOff) {
            EXPECT_EQ(kxr::get(info.lastVelocity), 0.0f) << describe(c) << ": the note is still held";
        } else {
            EXPECT_GT(kxr::get(info.lastVelocity), 0.0f) << describe(c);
            EXPECT_EQ(kxr::get(info.lastNote), kSecond) << describe(c) << ": the first note was taken last";
        }
    }
}

} // namespace
