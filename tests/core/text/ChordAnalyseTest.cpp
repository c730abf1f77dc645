/*
 * Checks chord recognition from held notes, the snapping of notes to a chord, and the chord and
 * scale tables behind both. ChordAnalyse keeps one bit per pitch class in heldMask; adding or
 * removing a note changes the mask and leads to a new root and chord index. Those indices select
 * the names in the tables and the tones that fitToChord snaps to. The scale octave pointers need
 * initScaleOctPos to run before they are read.
 */
#include "ChordAnalyse.h"
#include "KxScaleBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct ChordCase {
    std::vector<unsigned> notes;
    const char* root;
    const char* chord;
    int rootIndex;
    int chordIndex;
};

class ChordRecognition : public ::testing::TestWithParam<ChordCase> {};

TEST_P(ChordRecognition, HeldPitchClassesGiveRootAndChord)
{
    const ChordCase& c = GetParam();
    ChordAnalyse a;
    for (unsigned n : c.notes)
        a.addnote(n);
    EXPECT_STREQ(a.getScale(), c.root);
    EXPECT_STREQ(a.getChord(), c.chord);
    EXPECT_EQ(a.root, c.rootIndex);
    EXPECT_EQ(a.chord, c.chordIndex);
    // The float copies must follow the integers on every analysis. Such small whole numbers are
    // exact in a float, so plain equality is enough.
    EXPECT_EQ(a.rootF, static_cast<float>(c.rootIndex));
    EXPECT_EQ(a.chordF, static_cast<float>(c.chordIndex));
}

// A pattern is the sum of the held bits, with C as bit 0: notes 60, 65 and 68 set bits 0, 5 and 8,
// so 1 + 32 + 256 = 289, which is F minor with root 5. Octave and order do not matter: 43, 88, 100
// and 36 reduce to 7, 4, 4 and 0, and the doubled E sets its bit just once.
INSTANTIATE_TEST_SUITE_P(
    Chords, ChordRecognition,
    ::testing::Values(ChordCase{{60, 64, 67}, "C", "Dur", 0, 0},         // C E G
                      ChordCase{{64, 67, 72}, "C", "Dur", 0, 0},         // E G C: pattern 265
                      ChordCase{{43, 88, 100, 36}, "C", "Dur", 0, 0},    // any octaves
                      ChordCase{{64, 67, 71}, "E", "Moll", 4, 1},        // E G B
                      ChordCase{{69, 72, 76}, "A", "Moll", 9, 1},        // A C E: pattern 529 from C
                      ChordCase{{60, 62}, "C", "?", 0, 11},              // C D
                      ChordCase{{62}, "D", "Dur", 2, 0},                 // a single note
                      ChordCase{{60, 63}, "C", "Moll", 0, 1},            // minor third
                      ChordCase{{67, 71}, "G", "Dur", 7, 0},             // major third
                      ChordCase{{60, 64, 68}, "C", "Dur+", 0, 2},        // augmented
                      ChordCase{{60, 65, 68}, "F", "Moll", 5, 1},        // pattern 289
                      ChordCase{{60, 61, 65, 68}, "C#", "Maj", 1, 4},    // pattern 291
                      ChordCase{{60, 63, 65, 68}, "F", "Min", 5, 5},     // pattern 297
                      ChordCase{{60, 63, 67, 68}, "G#", "Maj", 8, 4},    // pattern 393
                      ChordCase{{60, 65, 69}, "F", "Dur", 5, 0},         // pattern 545
                      ChordCase{{60, 62, 65, 69}, "D", "Min", 2, 5},     // pattern 549
                      ChordCase{{60, 64, 65, 69}, "F", "Maj", 5, 4},     // pattern 561
                      ChordCase{{60, 63, 66, 69}, "C", "Min-", 0, 3},    // diminished seventh
                      ChordCase{{60, 64, 67, 69}, "A", "Min", 9, 5},     // pattern 657
                      ChordCase{{60, 63, 67, 70}, "C", "Min", 0, 5},     // pattern 1161
                      ChordCase{{60, 64, 67, 71}, "C", "Maj", 0, 4},     // pattern 2193
                      ChordCase{{71, 74, 78}, "H", "Moll", 11, 1}));     // B D F#

TEST(ChordAnalyse, StartsAndResetsWithNothingHeld)
{
    ChordAnalyse a;
    EXPECT_EQ(a.heldMask, 0);
    // With nothing held, root and chord point at the last entries of their name tables, 12 and 11,
    // which both read "?". No separate empty state is needed.
    EXPECT_EQ(a.root, 12);
    EXPECT_EQ(a.chord, 11);
    EXPECT_EQ(a.rootF, 12.0f);
    EXPECT_EQ(a.chordF, 11.0f);
    EXPECT_STREQ(a.getScale(), "?");
    EXPECT_STREQ(a.getChord(), "?");
    a.addnote(60);
    a.reset();
    EXPECT_EQ(a.heldMask, 0);
    EXPECT_EQ(a.root, 12);
}

TEST(ChordAnalyse, RemovingNotesReanalysesAndTheLastOneResets)
{
    ChordAnalyse a;
    for (unsigned n : {60u, 64u, 67u})
        a.addnote(n);
    a.removenote(76); // E in another octave
    // 76 and 64 share pitch class 4, so removing one clears the bit set by the other. C and G
    // alone are left, and a bare fifth has no chord name.
    EXPECT_EQ(a.heldMask, (1 << 0) | (1 << 7));
    EXPECT_STREQ(a.getChord(), "?");
    a.removenote(67);
    EXPECT_STREQ(a.getScale(), "C");
    EXPECT_STREQ(a.getChord(), "Dur");
    // The last bit goes, again through another octave, and this has to give the same state as
    // reset, floats included.
    a.removenote(48);
    EXPECT_EQ(a.root, 12);
    EXPECT_EQ(a.chord, 11);
    EXPECT_EQ(a.rootF, 12.0f);
    EXPECT_EQ(a.chordF, 11.0f);
}

// The note's distance above the root is snapped to a chord tone, then added to the note's own
// octave plus the root. For note 60 with root 7 the distance is 5, which snaps to 4, and 60 + 7 +
// 4 = 71.
TEST(ChordAnalyse, FitToChordSnapsFromTheNotesOctavePlusTheRoot)
{
    const struct {
        unsigned note, root, chord, want;
    } cases[] = {
        {64, 0, 1, 63},  // E in C minor
        {60, 7, 0, 71},  // C with root G in "Dur": moves up almost an octave
        {61, 0, 0, 60},  {62, 0, 0, 60},  {63, 0, 0, 64}, {66, 0, 0, 67}, {70, 0, 0, 72},
        {71, 0, 4, 71},  {69, 0, 8, 69},  {68, 0, 9, 68}, {65, 0, 10, 60}, {0, 0, 3, 0},
        {11, 0, 3, 12},  {127, 2, 5, 129},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChordAnalyse::fitToChord(c.note, c.root, c.chord), c.want)
            << c.note << " root " << c.root << " chord " << c.chord;
}

TEST(ChordAnalyse, FitToChordIfPossibleLeavesNotesAloneWithoutAChord)
{
    ChordAnalyse a;
    EXPECT_EQ(a.fitToChordIfPossible(61), 61u);
    a.addnote(60);
    a.addnote(62);
    EXPECT_EQ(a.chord, 11);
    // Chord index 11 means that nothing was recognised, and the note then comes back unchanged,
    // just as with no notes held.
    EXPECT_EQ(a.fitToChordIfPossible(61), 61u);
    a.reset();
    for (unsigned n : {60u, 63u, 67u})
        a.addnote(n);
    EXPECT_EQ(a.fitToChordIfPossible(64), 63u);
}

TEST(ChordTables, NamesAndTones)
{
    const char* names[] = {"Dur", "Moll", "Dur+", "Min-", "Maj", "Min", "Maj7", "Min7", "k6Plus", "k6Minus", "k9", "?"};
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_STREQ(getChordName(i), names[i]);
    const char* roots[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H", "?"};
    for (unsigned i = 0; i < 13; ++i)
        EXPECT_STREQ(s_scale[i], roots[i]);
    // Fewer than the 12 names: the count leaves out the last two, "k9" and "?". Index 10 still has
    // a row of tones, all 0, which is why fitToChord moves 65 down to 60 with it.
    EXPECT_EQ(getNumChords(), 10);
    const unsigned tones[11][4] = {{0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 8, 12}, {0, 3, 6, 9},
                                   {0, 4, 7, 11}, {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 3, 7, 11},
                                   {0, 4, 7, 9},  {0, 3, 7, 8},  {0, 0, 0, 0}};
    for (unsigned c = 0; c < 11; ++c) {
        for (unsigned k = 0; k < 4; ++k) {
            EXPECT_EQ(getScaleOffsetUp(c, k), tones[c][k]) << c << " " << k;
            EXPECT_EQ(getScaleOffsetDown(c, k), tones[c][k]) << c << " " << k;
        }
    }
}

TEST(ScaleTables, ThirtyFourNamedScalesWithTheirOctavePositions)
{
    // Fills the pointers checked below. Each one points at the entry of its scale that holds 12,
    // so its index equals the number of notes in an octave: 7 for major, 5 for a pentatonic scale.
    initScaleOctPos();
    const struct {
        int index;
        const char* name;
        int octave;
    } cases[] = {{0, "Chromatic", 12},       {1, "Major", 7},          {11, "Major Pentatonic", 5},
                 {12, "Minor Pentatonic", 5}, {13, "Augmented", 6},     {15, "Diminished", 8},
                 {21, "Balinese", 5},         {25, "Hngarian Minor", 7}, {27, "Japanese", 5},
                 {33, "Spanish 8 tone", 8}};
    for (const auto& c : cases) {
        EXPECT_STREQ(scaleNames[c.index], c.name);
        EXPECT_EQ(s_ScaleOctPos[c.index], &scales[c.index][c.octave]) << c.name;
    }
    for (int r = 0; r < kScaleCount; ++r) {
        ASSERT_NE(s_ScaleOctPos[r], nullptr) << r;
        EXPECT_EQ(*s_ScaleOctPos[r], 12) << r;
        EXPECT_EQ(scales[r][0], 0) << r;
        for (int i = 1; i < kScaleLength; ++i)
            EXPECT_LT(scales[r][i - 1], scales[r][i]) << r << " " << i;
        EXPECT_LT(std::strlen(scaleNames[r]), 18u);
    }
    // Behind the 12 each scale goes on an octave higher: entry 8 of the major scale is 2 + 12 =
    // 14.
    const int major[13] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21};
    const int spanish[13] = {0, 1, 3, 4, 5, 6, 8, 10, 12, 13, 15, 16, 17};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(scales[1][i], major[i]);
        EXPECT_EQ(scales[33][i], spanish[i]);
    }
}

TEST(ScaleTables, TheMajorScaleRecordCountsAndMaps)
{
    EXPECT_EQ(s_durScale.values[0], 5u);
    EXPECT_EQ(s_durScale.values[7], 11u);
    // The count is 1 plus 12 for each value that is not zero. Below, 3, 9, 4 and 1 make four of
    // them, so 1 + 48 = 49.
    EXPECT_EQ(s_durScale.count, 1 + 12 * 7);
    for (unsigned m : s_durScale.map)
        EXPECT_EQ(m, 0u); // the smallest stored value wins every comparison
    constexpr KxScaleBase other(3, 9, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(other.count, 1 + 12 * 4);
    EXPECT_EQ(other.map[5], 0u);
    // Without a zero among the values the smallest one is 3, and that is what the map holds. Being
    // constexpr, these records also require a constructor that works at compile time.
    constexpr KxScaleBase noZero(7, 3, 3, 9, 4, 5, 6, 8, 10, 11, 12, 13);
    EXPECT_EQ(noZero.map[0], 3u);
    EXPECT_EQ(noZero.count, 1 + 12 * 12);
}

} // namespace
