// The note an effect's 0..1 note parameter names (MIDI 0 .. 126) and its text
// ("C-2" .. "F#8"), shared by the effects whose time is the period of a note.
#pragma once

#include <cstddef>
#include <cstdio>

// [any thread] trunc(126 v + 0.5) within 0 .. 126; a value that is no number names note 0.
inline int kxNoteOfValue(float v) {
    const float k = 126.0f * v + 0.5f;
    return k > 0.0f ? (k < 126.0f ? static_cast<int>(k) : 126) : 0;
}

// [any thread] Note name and octave (note / 12 - 2), cut to size bytes.
inline void kxNoteText(int note, char* out, std::size_t size) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (note < 0) note = 0;
    std::snprintf(out, size, "%s%d", names[note % 12], note / 12 - 2);
}
