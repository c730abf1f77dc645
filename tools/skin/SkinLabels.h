// The texts the pictures carry, taken from the project's own tables: the core's
// sync lists and note values, the engine's step rates, stutter lengths, filter
// types and modulation destinations, the parameter and layer names.
#pragma once

#include <string>
#include <vector>

namespace skin
{

// Prepares the tables the labels are read from (the core's sync lists).
void prepareLabels();

// "1/16T", "bar", "1.5 bars" for a length in beats.
std::string beatsName(double beats);
// A sync list entry as shown: "3//8" reads "3/8".
std::string syncEntryName(const char* stored);

std::vector<std::string> syncListEntries();      // "synclist.BMP": the Chorus rate's 27 lengths
std::vector<std::string> syncListDelayEntries(); // "synclist_delay.BMP": the loopers' 16 lengths
std::vector<std::string> syncList10Entries();    // "synclist10noP.BMP": 10 straight and triplet lengths
std::vector<std::string> stutterEntries();       // "stutterlist8.BMP": the 8 stutter lengths
std::vector<std::string> stepRateEntries();      // "tempo.BMP": the 6 step rates, left to right
std::vector<std::string> filterTypeEntries();    // the 4 filter type menu entries
std::vector<std::string> vowelEntries();         // the 9 vowel positions of the cutoff

// Lane k in lane order (0 X-Loop .. 13 Reverb).
constexpr int kLaneCount = 14;
std::string laneName(int lane);
// The List menu entries of lane k: "Off", then its destinations.
std::vector<std::string> listEntries(int lane, int count);
// A parameter's name without its effect's prefix, words apart: "Fwd Slope".
std::string parameterLabel(int paramId);

} // namespace skin
