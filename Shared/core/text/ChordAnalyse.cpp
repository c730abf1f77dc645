/*
 * Keeps the held pitch classes as a bit mask, looks the shifted mask up in a pattern table to name
 * chord and root, and moves notes onto chord tones through a second table. addnote and removenote
 * change one bit and run analyze, whose result the getters and fitToChordIfPossible read. A pitch
 * class is one bit whatever octaves hold it, so a single removenote clears it. The chord index
 * selects the row in s_chord, _scaleInfoDown and _scaleFit, so their order must stay the same.
 */
#include "ChordAnalyse.h"

const char* const s_chord[12] = {"Dur", "Moll", "Dur+", "Min-", "Maj", "Min",
                                 "Maj7", "Min7", "k6Plus", "k6Minus", "k9", "?"};

const char* const s_scale[13] = {"C", "C#", "D", "D#", "E", "F", "F#",
                                 "G", "G#", "A", "A#", "H", "?"};

const unsigned char _scaleInfoDown[12][4] = {
    {0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 8, 12}, {0, 3, 6, 9},
    {0, 4, 7, 11}, {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 3, 7, 11},
    {0, 4, 7, 9},  {0, 3, 7, 8},  {0, 0, 0, 0},  {0, 0, 0, 0},
};

// The column is the interval above the root, and 12 means the root an octave higher. In row 0,
// intervals 3 to 5 go to 4, 6 to 9 go to 7, and 10 and 11 go to 12.
const unsigned char _scaleFit[12][12] = {
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 12, 12},
    {0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 12, 12},
    {0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12},
    {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 11, 11, 11},
    {0, 0, 3, 3, 3, 7, 7, 7, 10, 10, 10, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 10, 10, 12},
    {0, 0, 3, 3, 3, 7, 7, 7, 11, 11, 11, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 9, 9, 12, 12},
    {0, 0, 3, 3, 3, 7, 7, 7, 8, 8, 12, 12},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

struct ChordPattern {
    unsigned mask; // held pitch classes shifted so that the lowest is bit 0
    // Semitones from the lowest held pitch class up to the root.
    unsigned offset;
    unsigned chord;
};

// The lowest bit is the lowest pitch class counted from C, not the root, so one chord needs
// several masks. F, A and C set bits 5, 9 and 0, which is 545: offset 5, chord 0.
constexpr ChordPattern kPatterns[] = {
    {1, 0, 0},      {9, 0, 1},      {17, 0, 0},     {137, 0, 1},    {145, 0, 0},
    {265, 8, 0},    {273, 0, 2},    {289, 5, 1},    {291, 1, 4},    {297, 5, 5},
    {393, 8, 4},    {529, 9, 1},    {545, 5, 0},    {549, 2, 5},    {561, 5, 4},
    {585, 0, 3},    {657, 9, 5},    {1161, 0, 5},   {2193, 0, 4},
};

} // namespace

ChordAnalyse::ChordAnalyse()
{
    reset();
}

void ChordAnalyse::reset()
{
    heldMask = 0;
    root = kRootNone;
    chord = kChordNone;
    rootF = 12.0f;
    chordF = 11.0f;
}

void ChordAnalyse::addnote(unsigned note)
{
    heldMask = static_cast<std::uint16_t>(heldMask | (1u << (note % 12)));
    analyze();
}

void ChordAnalyse::removenote(unsigned note)
{
    heldMask = static_cast<std::uint16_t>(heldMask & ~(1u << (note % 12)));
    // analyze on an empty mask would leave root at 0, which reads as "C", so reset sets the "none"
    // values instead.
    if (heldMask == 0)
        reset();
    else
        analyze();
}

int ChordAnalyse::analyze()
{
    unsigned low = 0;
    // With no bit set the search below would never end.
    if (heldMask != 0) {
        while (((heldMask >> low) & 1u) == 0)
            ++low;
    }
    const unsigned m = heldMask >> low;
    unsigned offset = 0;
    unsigned found = kChordNone;
    for (const ChordPattern& p : kPatterns) {
        if (p.mask == m) {
            offset = p.offset;
            found = p.chord;
            break;
        }
    }
    // A set without a pattern still gets a root, its lowest pitch class, while chord becomes 11.
    root = static_cast<std::uint8_t>((offset + low) % 12);
    chord = static_cast<std::uint8_t>(found);
    rootF = static_cast<float>(root);
    chordF = static_cast<float>(chord);
    return chord;
}

const char* ChordAnalyse::getChord() const
{
    return getChordName(chord);
}

const char* ChordAnalyse::getScale() const
{
    return root <= kRootNone ? s_scale[root] : s_scale[kRootNone];
}

unsigned ChordAnalyse::fitToChord(unsigned note, unsigned root, unsigned chord)
{
    if (chord > static_cast<unsigned>(kChordNone))
        return note;
    // Adding 12 keeps the unsigned difference from wrapping when a root of 0 to 11 lies above the
    // note. Note 64, root 0, chord 1: interval 4 snaps to 3, giving 0 + 60 + 3 = 63.
    return root + 12 * (note / 12) + _scaleFit[chord][(note - root + 12) % 12];
}

unsigned ChordAnalyse::fitToChordIfPossible(unsigned note) const
{
    if (root == kRootNone || chord == kChordNone)
        return note;
    return fitToChord(note, root, chord);
}

const char* getChordName(unsigned i)
{
    return i <= static_cast<unsigned>(kChordNone) ? s_chord[i] : s_chord[kChordNone];
}

int getNumChords()
{
    return 10;
}

unsigned getScaleOffsetUp(unsigned chord, unsigned k)
{
    if (chord > static_cast<unsigned>(kChordNone) || k > 3)
        return 0;
    return _scaleInfoDown[chord][k];
}

unsigned getScaleOffsetDown(unsigned chord, unsigned k)
{
    return getScaleOffsetUp(chord, k);
}
