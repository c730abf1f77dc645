/*
 * Turns the engine's tables into the texts painted on the skin. Lengths held as numbers go through
 * beatsName, which looks for a matching note value; stored sync lists go through syncEntryName,
 * which only tidies their spelling; lane and parameter names go through spaced. Each list function
 * returns its texts in the order of the picture's frames. prepareLabels has to run before the
 * functions that read the default sync lists.
 */
#include "SkinLabels.h"

#include "DefSyncListCreator.h"
#include "KxBPMChangeManager.h"
#include "KxChorusQuorm2.h"
#include "KxEngineLists.h"
#include "KxLaneTable.h"
#include "KxMemoryManager.h"
#include "KxParameterTable.h"
#include "KxSyncTypes.h"
#include "KxSystemInfo.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace skin
{
namespace
{

std::vector<std::string> namesOf(const KxSyncList& list)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < list.count; ++i)
        names.push_back(syncEntryName(list.entries[i].name));
    return names;
}

// Words apart at each capital that follows a word of small letters ("FwdSlope"
// reads "Fwd Slope", "xFade" reads "XFade"), the first letter a capital.
std::string spaced(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The i > 1 test keeps s[i - 2] in range. A run of capitals stays together, since a
        // capital that follows another capital is not split off.
        if (i > 1 && std::isupper(c) && std::islower(static_cast<unsigned char>(s[i - 1])) &&
            std::islower(static_cast<unsigned char>(s[i - 2])))
            out += ' ';
        out += s[i];
    }
    if (!out.empty())
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

} // namespace

void prepareLabels()
{
    defList.build();
}

std::string beatsName(double beats)
{
    // Four beats make a bar, and the note table is compared in the same unit: 6 beats give 1.5 and
    // read "1.5 bars".
    const double whole = beats / 4.0;
    char text[32];
    // The small margin lets a length that rounding left just under one bar still count as a bar.
    if (whole >= 1.0 - 1e-6) {
        if (std::fabs(whole - 1.0) < 1e-6)
            return "bar";
        std::snprintf(text, sizeof text, "%g bars", whole);
        return text;
    }
    // The first note value within one per cent of the length wins. The margin scales with the
    // length: 0.25 beats is 0.0625 of a bar and accepts table values from 0.061875 to 0.063125.
    for (int t = kSync1_1; t < kNumSyncTypes; ++t) {
        const double v = KxSyncValues[t];
        if (std::fabs(v - whole) <= 0.01 * whole)
            return KxSyncStrings[t];
    }
    // No note value fits, so the plain number of beats is shown with three significant digits.
    std::snprintf(text, sizeof text, "%.3g", beats);
    return text;
}

std::string syncEntryName(const char* stored)
{
    std::string s;
    for (const char* p = stored; *p != 0; ++p) {
        // Drops the first slash of a pair and keeps the second. p[1] is at worst the closing zero,
        // because the loop has already ruled that out for p[0].
        if (p[0] == '/' && p[1] == '/')
            continue;
        s += *p;
    }
    return s;
}

std::vector<std::string> syncListEntries()
{
    // The Chorus effect owns its rate table; a chorus built once lends it.
    KxMemoryManager memory;
    // Locals are destroyed in reverse order, so the memory manager, listeners and info outlast the
    // chorus built on them.
    KxBPMChangeManager listeners;
    KxSystemInfo info(1, &memory, &listeners, nullptr);
    KxChorusQuorm2 chorus(0, info, nullptr);
    std::vector<std::string> names;
    for (float beats : chorus.beats)
        names.push_back(beatsName(beats));
    return names;
}

std::vector<std::string> syncListDelayEntries()
{
    return namesOf(*getDefaultPowerSyncListOneBeatNoP()->lists[0]);
}

std::vector<std::string> syncList10Entries()
{
    return namesOf(*getDefaultPowerSyncListOneQuarterNoP()->lists[0]);
}

std::vector<std::string> stutterEntries()
{
    std::vector<std::string> names;
    // Repeats per beat become a length in beats: 4 repeats give 0.25.
    for (float repeats : kxlists::kStutterRepeatsPerBeat)
        names.push_back(beatsName(1.0 / repeats));
    return names;
}

std::vector<std::string> stepRateEntries()
{
    std::vector<std::string> names;
    constexpr int count = static_cast<int>(std::size(kxlists::kStepsPerBeat));
    // Walks the table from its last entry to its first, so the texts run opposite to the table's
    // order.
    for (int i = 0; i < count; ++i)
        names.push_back(beatsName(1.0 / kxlists::kStepsPerBeat[count - 1 - i]));
    return names;
}

std::vector<std::string> filterTypeEntries()
{
    // The Filter effect's types: two- and four-pole high-, band- and low-pass, then comb.
    static const char* const kTypeNames[] = {"HP 12", "HP 24", "BP 12", "BP 24", "LP 12", "LP 24", "Comb"};
    std::vector<std::string> names;
    // Each value is an index into the seven names, held as a float, and must lie from 0 to 6.
    for (float type : kxlists::kClassicFilterTypes)
        names.push_back(kTypeNames[static_cast<int>(type)]);
    return names;
}

std::vector<std::string> vowelEntries()
{
    // The cutoff walks the vowel positions from dark to bright formants.
    return {"U", "O", "AW", "A", "E", "OE", "AE", "EH", "I"};
}

std::string laneName(int lane)
{
    // The layer rows list the whole preset first, then the lanes in lane order.
    return spaced(KxParameterTable::layerRows[static_cast<std::size_t>(lane) + 1].name);
}

std::string parameterLabel(int paramId)
{
    // An id without a table row gives an empty label.
    const int row = KxParameterTable::rowOfParamId(paramId);
    if (row < 0)
        return "";
    std::string name = KxParameterTable::rows[static_cast<std::size_t>(row)].name;
    // Blanks go first, so that a name made of a prefix and padding is as long as the prefix and is
    // not cut down to blanks.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    static const char* const kPrefixes[] = {"Xloop", "Loop",  "Scratch", "Reverse", "Revers", "Stretch",
                                            "Vinyl", "Stop",  "Tonal",   "Stutter", "Crush",  "Filter",
                                            "Phaser", "Chorus", "Delay", "Reverb"};
    std::size_t longest = 0;
    for (const char* prefix : kPrefixes) {
        const std::string p = prefix;
        // The longest match wins whatever the order of the array: a name starting with "Reverse"
        // also matches "Revers", but loses seven letters, not six. A prefix equal to the whole
        // name is passed over, so a label is never cut to nothing.
        if (p.size() > longest && name.size() > p.size() && name.compare(0, p.size(), p) == 0)
            longest = p.size();
    }
    return spaced(name.substr(longest));
}

std::vector<std::string> listEntries(int lane, int count)
{
    // The result holds count texts however many destinations the lane has. With 3 destinations and
    // a count of 6, entries 1 to 3 are labels and entries 0, 4 and 5 read "Off".
    const KxLaneRow& row = KxLaneTable::of(static_cast<KxLane>(lane));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || i > row.destinationCount)
            names.push_back("Off");
        else
            names.push_back(parameterLabel(row.destinationIds[static_cast<std::size_t>(i - 1)]));
    }
    return names;
}

} // namespace skin
