// Recognises a chord and its root from the pitch classes held, and snaps notes to
// the tones of the recognised chord. Every engine context embeds one analyser;
// the chord name and chord-tone tables live here too.
#pragma once

#include <cstdint>

class ChordAnalyse {
public:
    ChordAnalyse();
    virtual ~ChordAnalyse() = default;

    // All operations: [the thread that owns the engine context], no allocation.
    void addnote(unsigned note);
    void removenote(unsigned note);
    void reset();
    // Sets root, chord and their float copies from the held pitch classes;
    // returns the chord index (11 when not recognised).
    int analyze();
    const char* getChord() const; // chord name, "?" when not recognised
    const char* getScale() const; // root name, "?" when none
    // root + the octave of note + the snap offset of the interval above the root.
    static unsigned fitToChord(unsigned note, unsigned root, unsigned chord);
    // note unchanged while no chord is recognised.
    unsigned fitToChordIfPossible(unsigned note) const;

    float rootF;
    float chordF;
    std::uint16_t heldMask;
    std::uint8_t root;
    std::uint8_t chord;
};

inline constexpr int kChordNone = 11;
inline constexpr int kRootNone = 12;

// Chord names by chord index (12 entries, the last "?").
extern const char* const s_chord[12];
// Root names by pitch class (13 entries, the last "?").
extern const char* const s_scale[13];
// Tones of each chord, in semitones above the root.
extern const unsigned char _scaleInfoDown[12][4];
// Snap offset of each chord for an interval 0..11 above the root.
extern const unsigned char _scaleFit[12][12];

const char* getChordName(unsigned i);
int getNumChords();
unsigned getScaleOffsetUp(unsigned chord, unsigned k);
unsigned getScaleOffsetDown(unsigned chord, unsigned k);
