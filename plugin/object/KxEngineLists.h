// Small lists of the engine that the editor's pictures show as well: the step
// rates the tempo strip picks, the stutter lengths and the classic filter types.
// Kept here so that the engine and the pictures read the same values.
#pragma once

namespace kxlists
{
// Steps per beat, read from the end: the tempo strip's index i picks entry 5 - i.
inline constexpr float kStepsPerBeat[6] = {1.0f, 1.3333f, 2.0f, 3.0f, 4.0f, 8.0f};
// Stutter repeats per beat of the eight stutter length entries.
inline constexpr float kStutterRepeatsPerBeat[8] = {1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f};
// The Filter effect's type (0.1 x type) behind each entry of the filter type menu.
inline constexpr float kClassicFilterTypes[4] = {1.0f, 3.0f, 5.0f, 6.0f};
} // namespace kxlists
