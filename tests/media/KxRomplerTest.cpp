// The ROM instrument's zones: the zone record, lookups and the key map, gap
// filling between zones, and the batch edits over every zone.
#include "KxAllocGuard.h"
#include "KxChunk.h"
#include "KxNoticeRecorder.h"
#include "KxRompler.h"
#include "KxSampleTestData.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

using kxtest::leftOf;
using Samples = std::vector<short>;
using Range = std::pair<int, int>;

// Exercises an instrument's zones in memory and as chunk words, without ROM files. Each test
// builds zones with addZone, sets the remaining fields by hand, calls one or more operations and
// compares keys, samples or words with results worked out beforehand. Zones are held as pointers
// in list order, and that order decides which zone a lookup finds, which one wins in the key map
// and how gaps are filled. Several tests use values at the ends of int or counts larger than the
// data, where the operations must clamp or refuse.
std::vector<Range> ranges(const KxRompler& r) {
    std::vector<Range> out;
    for (const KxSampleZone* z : r.zones) out.emplace_back(z->lowKey, z->highKey);
    return out;
}

TEST(Rompler, AZoneRecordIsItsSixIntsTheTuneAndTheSampleRecord) {
    KxSampleZone z;
    z.lowKey = 36;
    z.highKey = 48;
    z.lowVel = 10;
    z.highVel = 100;
    z.rootKey = 40;
    z.reserved = 77;
    z.tune = -0.25f;
    kxtest::makeSample(z.sample, {1, 2}, {}, 44100.0f, "z");
    // Marked as embedded so that the record carries the sample's own data and not just a reference
    // to a file.
    z.sample.embedded = true;
    const auto words = kxtest::recordWords(z);
    const auto sampleWords = kxtest::recordWords(z.sample);
    std::vector<std::uint32_t> expected{36, 48, 10, 100, 40, 77, kxtest::floatWord(-0.25f)};
    expected.insert(expected.end(), sampleWords.begin(), sampleWords.end());
    EXPECT_EQ(words, expected);

    KxChunk chunk;
    kxtest::setWords(chunk, words);
    auto back = std::make_unique<KxSampleZone>();
    // A zone made with new has to start on a 32-byte boundary, so the allocation must honour more
    // than the default alignment.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(back.get()) % 32, 0u);
    ASSERT_EQ(back->read(chunk, false), 1);
    // The flag has to be set on the copy as well before its words can match the original's.
    back->sample.embedded = true;
    EXPECT_EQ(kxtest::recordWords(*back), words);
    // kind is not among the words, so a zone has this value without reading it.
    EXPECT_EQ(back->kind, 2);
}

TEST(Rompler, GapFillingFollowsTheZonesAsTheExamplesShow) {
    struct Case {
        const char* name;
        void (KxRompler::*fill)();
        std::vector<Range> expected;
    };
    // The gap between 36..40 and 48..60 is 41..47. mapDown gives it to the upper zone, mapUp to
    // the lower one, and mapEqual splits the seven keys into 41..44 and 45..47. All three stretch
    // the last zone to 127, but mapUp leaves the keys below 36 uncovered.
    const std::vector<Case> cases{
        {"mapDown", &KxRompler::mapDown, {{0, 40}, {41, 127}}},
        {"mapUp", &KxRompler::mapUp, {{36, 47}, {48, 127}}},
        {"mapEqual", &KxRompler::mapEqual, {{0, 44}, {45, 127}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KxRompler r;
        r.addZone(36, 40, nullptr);
        r.addZone(48, 60, nullptr)->highKey = 60;
        r.zones[0]->highKey = 40;
        (r.*c.fill)();
        EXPECT_EQ(ranges(r), c.expected);
    }
}

TEST(Rompler, GapFillingCopesWithZonesAnywhereInInt) {
    KxRompler r;
    r.addZone(10, 20, nullptr)->highKey = 20;
    // At these limits a key plus or minus one would overflow int, which is undefined, so the
    // search for neighbours has to do without that step.
    r.addZone(INT_MAX, INT_MAX, nullptr);
    r.addZone(INT_MIN, -5, nullptr)->highKey = -5;
    r.addZone(60, 50, nullptr)->highKey = 50;  // empty range
    r.mapDown();
    // Nothing covers -1, so the first zone reaches 0; the second then starts above
    // it and covers everything up, which bounds the third below 0 and the empty one.
    EXPECT_EQ(ranges(r), (std::vector<Range>{{0, 20}, {21, INT_MAX}, {INT_MIN, -1}, {60, 50}}));
}

TEST(Rompler, LookupsTakeTheFirstZoneAndTheMapTheLast) {
    KxRompler r;
    KxSampleZone* a = r.addZone(40, 60, nullptr);
    a->highKey = 60;
    a->lowVel = 0;
    a->highVel = 64;
    KxSampleZone* b = r.addZone(50, 70, nullptr);
    b->highKey = 70;
    KxSampleZone* c = r.addZone(-10, 200, nullptr);
    c->highKey = 200;
    c->lowVel = 120;
    c->highVel = 300;
    // The three zones overlap on purpose. Key 50 at velocity 10 lies in a and b and a comes first;
    // at velocity 100 a is out, as it ends at 64, which leaves b. Without a velocity only the keys
    // count.
    EXPECT_EQ(r.getZoneByKey(50, 10), a);
    EXPECT_EQ(r.getZoneByKey(50, 100), b);
    EXPECT_EQ(r.getZoneByKey(50), a);
    EXPECT_EQ(r.getZoneByKey(65), b);
    EXPECT_EQ(r.getZoneByKey(300), nullptr);

    // The table is indexed by key and then velocity, 128 by 128 pointers, which is large enough to
    // belong on the heap.
    auto map = std::make_unique<KxSampleZone* [][128]>(128);
    map[5][5] = a;  // a stale entry is cleared
    r.createMap(reinterpret_cast<KxSampleZone* (*)[128]>(map.get()));
    // Zones are entered in list order and later ones overwrite earlier ones, so b wins here where
    // the lookup above gave a.
    EXPECT_EQ(map[50][10], b);
    EXPECT_EQ(map[45][10], a);
    // Key 45 lies in a and c, but a stops at velocity 64 and c starts at 120.
    EXPECT_EQ(map[45][100], nullptr);
    // c reaches from key -10 to 200 and up to velocity 300. Only the part from 0 to 127 may be
    // entered, or the writes would leave the table.
    EXPECT_EQ(map[0][127], c);
    EXPECT_EQ(map[127][120], c);
    EXPECT_EQ(map[5][5], nullptr);
}

TEST(Rompler, DelZoneKeepsTheOrderAndIgnoresAForeignZone) {
    KxRompler r;
    KxSampleZone* a = r.addZone(1, 1, nullptr);
    KxSampleZone* b = r.addZone(2, 2, nullptr);
    KxSampleZone* c = r.addZone(3, 3, nullptr);
    // This zone lives on the stack, so delZone may only act on a pointer it finds in the list;
    // deleting whatever it is given would corrupt memory.
    KxSampleZone foreign;
    r.delZone(&foreign);
    r.delZone(nullptr);
    r.delZone(b);
    EXPECT_EQ(r.zones, (std::vector<KxSampleZone*>{a, c}));
    // What addZone sets by itself: the root key follows the first argument, and the velocities
    // span 0 to 127.
    EXPECT_EQ(a->rootKey, 1);
    EXPECT_EQ(a->lowVel, 0);
    EXPECT_EQ(a->highVel, 127);
}

TEST(Rompler, MultiNormalizeKeepsTheBalanceAndLeavesSilenceAlone) {
    KxRompler silent;
    kxtest::makeSample(silent.addZone(0, 0, nullptr)->sample, {0, 0});
    // The peak is 0 here, and a gain computed from it would divide by zero.
    silent.multiNormalize();
    EXPECT_EQ(leftOf(silent.zones[0]->sample), (Samples{0, 0}));

    KxRompler r;
    kxtest::makeSample(r.addZone(0, 0, nullptr)->sample, {16384, -100});
    kxtest::makeSample(r.addZone(1, 1, nullptr)->sample, {8192, 0});
    r.multiNormalize();
    // One gain, taken from the loudest sample of all, applies to every zone: 32439.33 / 16384 is
    // about 1.98, so -100 becomes -197 and 8192 becomes 16219 once the fraction is cut off.
    EXPECT_EQ(leftOf(r.zones[0]->sample), (Samples{32439, static_cast<short>(-100 * (32439.33f / 16384.0f))}));
    EXPECT_EQ(leftOf(r.zones[1]->sample)[0], static_cast<short>(8192 * (32439.33f / 16384.0f)));
    // normalize works on each sample by itself, so the quieter zone now reaches the full level
    // too.
    r.normalize();
    EXPECT_EQ(leftOf(r.zones[1]->sample)[0], 32439);
}

TEST(Rompler, BatchEditsReachEveryZone) {
    KxRompler r;
    for (int k = 0; k < 3; ++k) {
        KxSampleZone* z = r.addZone(10 * k, 10 * k + 5, nullptr);
        z->highKey = 10 * k + 5;
        kxtest::makeSample(z->sample, {-3, 5, -3, 5, -3, 5, -3, 5}, {}, 44100.0f, k == 1 ? "Snare soft" : "Kick");
        z->sample.loopEnd = 8;
    }
    r.setTuneAll(0.5f);
    r.setLoop(true);
    r.moveZones(2);
    r.moveRootNotes(-1);
    // A negative amount widens the zone downwards and a positive one upwards. For the first zone,
    // 0..5 moves to 2..7 and then becomes 1..8. Its root moves along with the zone to 2, and
    // moveRootNotes takes it back to 1.
    r.addZoneRange(-1);
    r.addZoneRange(1);
    for (int k = 0; k < 3; ++k) {
        const KxSampleZone* z = r.zones[static_cast<size_t>(k)];
        EXPECT_EQ(z->tune, 0.5f);
        EXPECT_TRUE(z->sample.loopOn);
        EXPECT_EQ(z->lowKey, 10 * k + 1);
        EXPECT_EQ(z->highKey, 10 * k + 8);
        EXPECT_EQ(z->rootKey, 10 * k + 1);
    }
    r.selectByText("Snare");
    // The text may be just part of the sample's name, its case matters, and the empty text matches
    // every zone.
    EXPECT_EQ((std::vector<bool>{r.zones[0]->selected, r.zones[1]->selected, r.zones[2]->selected}),
              (std::vector<bool>{false, true, false}));
    r.selectByText("snare");
    EXPECT_FALSE(r.zones[1]->selected);
    r.selectByText("");
    EXPECT_TRUE(r.zones[0]->selected && r.zones[1]->selected && r.zones[2]->selected);

    r.zones[0]->sample.loopStart = 2;
    r.zones[0]->sample.loopEnd = 7;
    // Copies the loop points of the given zone to the others, each moved on to the next place
    // where that sample rises through zero. In this data these are the odd positions.
    r.setLoopAll(r.zones[0]);
    EXPECT_EQ(r.zones[1]->sample.loopStart, 3);  // the next rise after 2
    EXPECT_EQ(r.zones[1]->sample.loopEnd, 8);    // no rise after 7: stays
    r.cutEnd(2);
    r.cutStart(1);
    // Eight frames lose two at the end and one at the start, which leaves positions 1 to 5 of the
    // original.
    EXPECT_EQ(leftOf(r.zones[2]->sample), (Samples{5, -3, 5, -3, 5}));
    r.cutEnd(0);
    r.cutStart(0);
    EXPECT_EQ(r.zones[2]->sample.frames, 5);
}

TEST(Rompler, ShiftsStopAtTheEndsOfInt) {
    KxRompler r;
    KxSampleZone* z = r.addZone(INT_MAX - 1, INT_MAX, nullptr);
    z->highKey = INT_MAX;
    // Shifts saturate instead of wrapping, so the low key stops at INT_MAX.
    r.moveZones(INT_MAX);
    r.addZoneRange(1);
    EXPECT_EQ(z->lowKey, INT_MAX);
    EXPECT_EQ(z->highKey, INT_MAX);
    // Two calls are needed: the first takes INT_MAX only to -1, and the second would pass INT_MIN
    // and stops there.
    r.moveZones(INT_MIN);
    r.moveZones(INT_MIN);
    r.addZoneRange(-1);
    r.moveRootNotes(INT_MIN);
    EXPECT_EQ(z->lowKey, INT_MIN);
    EXPECT_EQ(z->rootKey, INT_MIN);
}

// crop makes each sample end at its loop end, but never beyond the data it holds:
// later edits that walk frames samples stay inside the buffers.
TEST(Rompler, CropNeverGrowsASample) {
    KxRompler r;
    KxSampleZone* z = r.addZone(0, 0, nullptr);
    kxtest::makeSample(z->sample, {100, 200, 300, 400}, {1, 2, 3, 4});
    // Far beyond the four frames present, so crop has to leave this sample's length alone.
    z->sample.loopEnd = 1000000;
    KxSampleZone* y = r.addZone(1, 1, nullptr);
    kxtest::makeSample(y->sample, {100, 200, 300, 400});
    y->sample.loopStart = 1;
    y->sample.loopEnd = 2;
    r.crop();
    EXPECT_EQ(z->sample.frames, 4);
    EXPECT_EQ(y->sample.frames, 2);
    // framesF repeats the frame count as a float and has to change together with frames.
    EXPECT_EQ(y->sample.framesF, 2.0f);
    r.normalize();
    r.multiNormalize();
    r.xfade(1);
    EXPECT_EQ(leftOf(y->sample).size(), 2u);
}

TEST(Rompler, XfadeReachesEverySampleAndReportsEachThatCannot) {
    kxtest::NoticeRecorder notices;
    KxRompler r;
    kxtest::makeSample(r.addZone(0, 0, nullptr)->sample, {1, 2, 3, 4}, {}, 44100.0f, "one");
    kxtest::makeSample(r.addZone(0, 0, nullptr)->sample, {1, 2}, {}, 44100.0f, "two");
    // Neither sample has loop points set, so no crossfade of three frames fits. The first failure
    // must not end the pass, since the second zone is reported as well.
    r.xfade(3);
    EXPECT_EQ(notices.texts(), (std::vector<std::string>{
                                   "xfade problem: loops: 0, loope :0 xfadesize 3 samplesize:4 name:one",
                                   "xfade problem: loops: 0, loope :0 xfadesize 3 samplesize:2 name:two"}));
}

TEST(Rompler, AZoneListInAChunkReplacesTheZonesAndSkipsExactly) {
    KxRompler r;
    kxtest::makeSample(r.addZone(36, 40, nullptr)->sample, {1, -1, 2}, {3, -3, 4}, 48000.0f, "a");
    kxtest::makeSample(r.addZone(41, 60, nullptr)->sample, {9}, {}, 44100.0f, "b");
    // Makes the records carry the sample data, without which the words could not rebuild the
    // samples.
    r.setZonesToChunkSave(true);
    std::vector<std::uint32_t> words = kxtest::recordWords(r);
    EXPECT_EQ(words[0], 2u);
    // A marker behind the list: if reading takes exactly the list's words, the next getInt returns
    // it.
    words.push_back(0xCAFEF00Du);

    KxRompler back;
    back.addZone(1, 2, nullptr);
    KxChunk chunk;
    kxtest::setWords(chunk, words);
    ASSERT_EQ(back.read(chunk, false), 1);
    EXPECT_EQ(static_cast<std::uint32_t>(chunk.getInt()), 0xCAFEF00Du);
    ASSERT_EQ(back.zones.size(), 2u);
    back.setZonesToChunkSave(true);
    words.pop_back();
    EXPECT_EQ(kxtest::recordWords(back), words);

    KxChunk skipping;
    kxtest::setWords(skipping, words);
    KxRompler untouched;
    EXPECT_EQ(untouched.read(skipping, true), 1);
    // Skipping has to end where reading does, at the end of the words, and must create no zones on
    // the way.
    EXPECT_EQ(skipping.pos, words.size());
    EXPECT_TRUE(untouched.zones.empty());

    // loadKxRom appends.
    KxChunk again;
    kxtest::setWords(again, words);
    EXPECT_EQ(back.loadKxRom(again, false), 1);
    EXPECT_EQ(back.zones.size(), 4u);
}

// Zone counts beyond the words present are refused before any zone is made; a
// refused list leaves the instrument's zones.
TEST(Rompler, HostileZoneListsAreRefusedWithoutAllocatingAndKeepTheZones) {
    const std::vector<std::vector<std::uint32_t>> lists{
        {0x7FFFFFFFu},
        {0x7FFFFFFFu, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
        {2, 0, 0, 0, 127, 0, 0, 0, 0, 0, 0, 0, 0},  // two zones, words for one
        {},
    };
    for (const auto& words : lists) {
        KxRompler r;
        KxSampleZone* kept = r.addZone(5, 6, nullptr);
        KxChunk chunk;
        kxtest::setWords(chunk, words);
        int result = 0;
        {
            // The guard covers only the read, since building the instrument and the chunk
            // allocates. An unchanged count shows that the list is checked against the words
            // present before any memory is taken.
            kxtest::AllocationGuard guard;
            result = r.read(chunk, false);
            EXPECT_EQ(guard.count(), 0u);
        }
        // 3 is the answer for a refused list, 1 for an accepted one.
        EXPECT_EQ(result, 3);
        EXPECT_EQ(r.zones, std::vector<KxSampleZone*>{kept});
    }
    // 2^31 as a count is negative: an empty list.
    KxRompler r;
    r.addZone(5, 6, nullptr);
    KxChunk chunk;
    kxtest::setWords(chunk, {0x80000000u});
    // An empty list is accepted, so it replaces the zones like any other list and the one added
    // above disappears.
    EXPECT_EQ(r.read(chunk, false), 1);
    EXPECT_TRUE(r.zones.empty());
}

} // namespace
