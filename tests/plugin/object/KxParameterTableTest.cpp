#include "KxParameterModel.h"
#include "KxParameterTable.h"
#include "ParameterTableExpectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using kxtest::kCrossCheckRecords;
using kxtest::kExpectedLayers;
using kxtest::kExpectedRecords;

constexpr std::size_t kRecords = KxParameterTable::kRecordCount;

// Text without a number yields 0 and raises no error, so callers first sort out the cells that
// stand for objects ("-" or a leading "[").
float parseFloat(const char* text)
{
    return std::strtof(text, nullptr);
}

// Stricter than ==: it tells 0.0 from -0.0 and accepts no rounding difference. A NaN left in an
// unwritten float does not match a parsed number either.
bool sameFloat(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// "0, 13" -> {0, 13}; "-" -> {}; "0 (reset)" -> {0}.
std::set<unsigned> parseLayers(const char* cell)
{
    std::set<unsigned> layers;
    const char* p = cell;
    while (*p) {
        if (*p >= '0' && *p <= '9') {
            char* end = nullptr;
            layers.insert(static_cast<unsigned>(std::strtoul(p, &end, 10)));
            // strtoul leaves end just past the digits, so the scan resumes at the separator. "0,
            // 13" is read as 0, then the comma and blank are skipped, then 13.
            p = end;
        } else if (*p == '(') {
            // Whatever follows a parenthesis is a remark, and digits in it must not count as
            // layers.
            break;
        } else {
            ++p;
        }
    }
    return layers;
}

// The plain "float" cell is compared in full because it is also the beginning of two other kinds.
// The cells with further text after the kind are matched by prefix: rfind with position 0 can
// match at the start and nowhere else.
KxParameterBinding bindingOf(const std::string& boundTo)
{
    if (boundTo == "float")
        return KxParameterBinding::Float;
    if (boundTo.rfind("float (switch block", 0) == 0)
        return KxParameterBinding::SwitchBlock;
    if (boundTo.rfind("float (selector block", 0) == 0)
        return KxParameterBinding::SelectorBlock;
    if (boundTo == "mouse area")
        return KxParameterBinding::MouseArea;
    if (boundTo.rfind("zone container", 0) == 0)
        return KxParameterBinding::ZoneContainer;
    if (boundTo.rfind("step table", 0) == 0)
        return KxParameterBinding::StepTable;
    // Records a failure but still returns a value, so the caller goes on and reports its remaining
    // rows.
    ADD_FAILURE() << "unknown binding cell " << boundTo;
    return KxParameterBinding::Float;
}

// The expectation rows stand in construction order, not by identifier, hence the search. The
// result points into the static array and is null when no row has the identifier.
const kxtest::ExpectedRecord* expectedByParamId(int paramId)
{
    for (const auto& e : kExpectedRecords)
        if (e.paramId == paramId)
            return &e;
    return nullptr;
}

// A model wired the way the plug-in object will wire it: every float-held record gets a float
// of its own, every object-bound record a distinct stand-in object. Binding runs in reverse
// construction order so that nothing can depend on the order of binding.
struct WiredModel
{
    std::unique_ptr<KxParameterModel> model = std::make_unique<KxParameterModel>();
    // NaN marks a float that binding has not written. The vector gets its full size at once and
    // does not grow, so the addresses handed to the model stay valid.
    std::vector<float> floats = std::vector<float>(kRecords, std::nanf(""));
    // One byte per record is enough to give the records distinct addresses.
    std::vector<unsigned char> objectStorage = std::vector<unsigned char>(kRecords);

    KxChunkableClass* objectFor(std::size_t i)
    {
        // Only the address matters: the model never touches the object.
        return reinterpret_cast<KxChunkableClass*>(&objectStorage[i]);
    }

    WiredModel()
    {
        model->fileParameters();
        // The condition compares before it decrements, so the body sees kRecords - 1 down to 0 and
        // the unsigned index does not wrap inside the loop.
        for (std::size_t i = kRecords; i-- > 0;) {
            const KxParameterRow& row = KxParameterTable::rows[i];
            // The row decides which call is used. The model refuses a binding of the wrong kind,
            // so the expectation below also catches a row whose kind disagrees with its record.
            const bool bound = row.boundToFloat() ? model->bindValue(row.paramId, &floats[i])
                                                  : model->bindObject(row.paramId, objectFor(i));
            EXPECT_TRUE(bound) << "paramId " << row.paramId;
        }
        model->fileResetParameters();
        model->buildLayerInfos();
    }

    // Searches the lists by address rather than by name, because several records share a name. The
    // result is a set, ready to compare with parseLayers; the order within the lists is left to
    // other tests.
    std::set<unsigned> layersHolding(const KxParameterObject* record) const
    {
        std::set<unsigned> layers;
        for (unsigned l = 0; l < model->layerParameters.size(); ++l) {
            const auto& list = model->layerParameters[l];
            if (std::find(list.begin(), list.end(), record) != list.end())
                layers.insert(l);
        }
        return layers;
    }
};

TEST(KxParameterTable, TableRowsMatchTheRecordTablesRowByRow)
{
    // Stops the test on a size mismatch, since the loop indexes both tables with the same i.
    ASSERT_EQ(std::size(kExpectedRecords), kRecords);
    for (std::size_t i = 0; i < kRecords; ++i) {
        const auto& e = kExpectedRecords[i];
        const KxParameterRow& row = KxParameterTable::rows[i];
        SCOPED_TRACE("row " + std::to_string(i) + " paramId " + std::to_string(e.paramId));
        EXPECT_EQ(row.paramId, e.paramId);
        EXPECT_EQ(row.snapId, e.snapId);
        EXPECT_EQ(std::string(row.name), std::string(e.name));
        EXPECT_EQ(row.binding, bindingOf(e.boundTo));
        EXPECT_EQ(row.isSwitch, e.isSwitch);
        // A "-" cell belongs to a record without a start value, so there is no number to compare.
        if (std::strcmp(e.start, "-") != 0) {
            EXPECT_TRUE(sameFloat(row.startValue, parseFloat(e.start)))
                << row.startValue << " vs " << e.start;
        }
        // Layers are not stored as a list in the row but follow from two fields: a snapId other
        // than -1 puts it in layer 0, and a non-zero laneLayer adds that layer. A stored row with
        // laneLayer 13 gives {0, 13}; a row with neither gives the empty set.
        const std::set<unsigned> layers = parseLayers(e.layers);
        std::set<unsigned> rowLayers;
        if (row.snapId != -1)
            rowLayers.insert(0);
        if (row.laneLayer != 0)
            rowLayers.insert(row.laneLayer);
        EXPECT_EQ(rowLayers, layers);
    }
}

TEST(KxParameterTable, WiredRecordsCarryTheTablesIdentifiersNamesFlagsAndStartValues)
{
    WiredModel wired;
    const KxParameterModel& m = *wired.model;
    ASSERT_EQ(m.allParameters.size(), kRecords);
    for (std::size_t i = 0; i < kRecords; ++i) {
        const auto& e = kExpectedRecords[i];
        const KxParameterObject* record = m.allParameters[i];
        SCOPED_TRACE("record " + std::to_string(i) + " paramId " + std::to_string(e.paramId));
        // The list points into the model's own records in the same order. Copies would pass the
        // value checks below but miss later bindings.
        EXPECT_EQ(record, &m.parameterRecords[i]);
        EXPECT_EQ(record->paramId, e.paramId);
        EXPECT_EQ(record->snapId, e.snapId);
        EXPECT_EQ(record->kind, 1);
        EXPECT_EQ(record->name, std::string(e.name));
        EXPECT_EQ(record->label, "");
        EXPECT_EQ(record->flags, e.isSwitch ? 2u : 1u);
        EXPECT_EQ(record->randomRange, 0.0f);
        EXPECT_EQ(record->valueFilter, nullptr);
        EXPECT_EQ(record->lock, nullptr);
        EXPECT_EQ(record->regEntry, -1);
        EXPECT_EQ(record->registryBacked, 0);
        EXPECT_EQ(record->registryAsString, 0);
        EXPECT_EQ(record->hostCategory, 0);
        // The start cell also tells the kind of binding: "-" means an object and no float,
        // anything else a float and no object.
        if (std::strcmp(e.start, "-") == 0) {
            EXPECT_EQ(record->value, nullptr);
            EXPECT_EQ(record->object, wired.objectFor(i));
        } else {
            EXPECT_EQ(record->object, nullptr);
            // Must stop on failure, because the next check reads through the pointer.
            ASSERT_EQ(record->value, &wired.floats[i]);
            EXPECT_TRUE(sameFloat(*record->value, parseFloat(e.start)))
                << *record->value << " vs " << e.start;
        }
        EXPECT_EQ(wired.layersHolding(record), parseLayers(e.layers));

        const bool inReset = std::find(m.resetParameters.begin(), m.resetParameters.end(), record) !=
                             m.resetParameters.end();
        // Zero is what a record outside the reset list must hold. Cells that don't begin with
        // "reset" leave both variables as they are.
        float resetValue = 0.0f;
        int resetLayer = 0;
        // sscanf returns 2 when both numbers were read, so the same call decides whether the
        // record belongs in the reset list and supplies the expected values.
        EXPECT_EQ(inReset, std::sscanf(e.other, "reset (value %f, layer %d)", &resetValue, &resetLayer) == 2);
        EXPECT_EQ(record->resetValue, resetValue);
        EXPECT_EQ(record->resetLayer, resetLayer);
    }
}

// The older table agrees with the record tables on every column it shows; what it says
// differently is about fields no record uses, not about the rows.
TEST(KxParameterTable, WiredRecordsAgreeWithTheOlderSingleTable)
{
    WiredModel wired;
    const KxParameterModel& m = *wired.model;
    ASSERT_EQ(std::size(kCrossCheckRecords), kRecords);
    for (const auto& c : kCrossCheckRecords) {
        SCOPED_TRACE("position " + std::to_string(c.position));
        // Positions count from 1. A 0 would turn into a huge index once position - 1 is cast to an
        // unsigned type.
        ASSERT_GE(c.position, 1);
        const KxParameterObject* record = m.allParameters[static_cast<std::size_t>(c.position - 1)];
        EXPECT_EQ(record->paramId, c.paramId);
        EXPECT_EQ(record->snapId, c.snapId);
        EXPECT_EQ(record->name, std::string(c.name));
        EXPECT_EQ(record->isSwitch(), c.isSwitch);
        // In this table a leading "[" marks a record bound to an object.
        if (c.initial[0] == '[') {
            EXPECT_EQ(record->value, nullptr);
            EXPECT_NE(record->object, nullptr);
        } else {
            ASSERT_NE(record->value, nullptr);
            EXPECT_TRUE(sameFloat(*record->value, parseFloat(c.initial))) << c.initial;
        }
        EXPECT_EQ(wired.layersHolding(record), parseLayers(c.layers));
        const bool inReset = std::find(m.resetParameters.begin(), m.resetParameters.end(), record) !=
                             m.resetParameters.end();
        // This table notes the reset in its layers cell. parseLayers stops at that same
        // parenthesis, so "0 (reset)" still yields layer 0.
        EXPECT_EQ(inReset, std::strstr(c.layers, "(reset)") != nullptr);
    }
}

TEST(KxParameterTable, HostTableHoldsTheRecordOfEachIndexInOrder)
{
    WiredModel wired;
    const KxParameterModel& m = *wired.model;
    ASSERT_EQ(m.hostParameters.size(), 117u);
    // A host index equals the paramId of its record, so slot i is checked against the expectation
    // row with identifier i and against the model's own lookup.
    for (int i = 0; i < 117; ++i) {
        const KxParameterObject* record = m.hostParameters[static_cast<std::size_t>(i)];
        ASSERT_NE(record, nullptr) << "slot " << i;
        const auto* e = expectedByParamId(i);
        ASSERT_NE(e, nullptr) << "slot " << i;
        EXPECT_EQ(record->paramId, i);
        EXPECT_EQ(record->name, std::string(e->name)) << "slot " << i;
        EXPECT_EQ(record, m.findByParamId(i));
        // Only the pattern keys (slot 0) stand for an object; every other slot is a float.
        EXPECT_EQ(record->value == nullptr, i == 0) << "slot " << i;
    }
    // Looks from the other side: exactly 117 records have an identifier below 117, so none of them
    // is missing from the host table.
    const auto hostIds = std::count_if(m.allParameters.begin(), m.allParameters.end(),
                                       [](const KxParameterObject* r) { return r->paramId < 117; });
    EXPECT_EQ(hostIds, 117);
}

TEST(KxParameterTable, EachLayerListFollowsTheLayerTableInOrder)
{
    WiredModel wired;
    const KxParameterModel& m = *wired.model;
    ASSERT_EQ(m.layerInfos.size(), std::size(kExpectedLayers));
    for (const auto& layer : kExpectedLayers) {
        SCOPED_TRACE(layer.name);
        // position is the place in the list and layerId the number of the layer; the two can
        // differ, as with layer 1 at position 2. Mixing them up would compare the wrong entries.
        const KxSnapLayerInfo& info = m.layerInfos[static_cast<std::size_t>(layer.position)];
        EXPECT_EQ(info.name, layer.name);
        EXPECT_EQ(info.layerId, layer.layerId);
        EXPECT_EQ(info.description, layer.description);
        EXPECT_EQ(info.extension, "");
        EXPECT_FALSE(info.extensionKeys);
        EXPECT_FALSE(info.createExtensionKeys);
        EXPECT_EQ(info.userSaveFolder, layer.layerId == 0);
        EXPECT_FALSE(info.countsLoads);
        EXPECT_EQ(m.layerInfo(layer.layerId), &info);
        // The expected order of layer 0 comes from the record table and has a test of its own.
        if (layer.layerId == 0)
            continue;
        const auto& list = m.layerParameters[layer.layerId];
        // Stops here on a mismatch, which keeps list[k] in range below.
        ASSERT_EQ(list.size(), layer.records.size());
        std::size_t k = 0;
        for (const auto& [paramId, name] : layer.records) {
            EXPECT_EQ(list[k]->paramId, paramId) << "entry " << k;
            EXPECT_EQ(list[k]->name, name) << "entry " << k;
            ++k;
        }
    }
}

TEST(KxParameterTable, WholePresetListsEveryStoredRecordInConstructionOrder)
{
    WiredModel wired;
    const auto& whole = wired.model->layerParameters[0];
    // The expected order is the record table's own order with the unstored records (snapId -1)
    // left out.
    std::vector<int> expected;
    for (const auto& e : kExpectedRecords)
        if (e.snapId != -1)
            expected.push_back(e.snapId);
    std::vector<int> actual;
    for (const KxParameterObject* r : whole)
        actual.push_back(r->snapId);
    EXPECT_EQ(expected.size(), 245u);
    EXPECT_EQ(actual, expected);

    const std::vector<int> switchesAndLists(std::begin(kxtest::kSwitchAndListSnapOrder),
                                            std::end(kxtest::kSwitchAndListSnapOrder));
    ASSERT_EQ(switchesAndLists.size(), 49u);
    // Entries 130 to 178, which makes 179 - 130 = 49, must be the switches and lists in their
    // listed order. A record inserted before them shifts this window.
    EXPECT_EQ(std::vector<int>(actual.begin() + 130, actual.begin() + 179), switchesAndLists);
}

TEST(KxParameterTable, CountsAndIdentifierRangesHold)
{
    std::set<int> paramIds, snapIds;
    int stored = 0, switches = 0, objects = 0;
    for (const KxParameterRow& row : KxParameterTable::rows) {
        // insert reports false in second when the identifier was already there, which exposes
        // duplicates.
        EXPECT_TRUE(paramIds.insert(row.paramId).second) << "paramId " << row.paramId;
        EXPECT_GE(row.paramId, 0);
        EXPECT_LE(row.paramId, 550);
        if (row.snapId != -1) {
            EXPECT_TRUE(snapIds.insert(row.snapId).second) << "snapId " << row.snapId;
            EXPECT_GE(row.snapId, 1);
            EXPECT_LE(row.snapId, 246);
            ++stored;
        }
        // A bool adds 1 or 0, so these two lines count the switches and the object-bound rows.
        switches += row.isSwitch;
        objects += !row.boundToFloat();
    }
    EXPECT_EQ(stored, 245);
    // 274 records less 245 stored ones leave 29 that carry snapId -1.
    EXPECT_EQ(kRecords - static_cast<std::size_t>(stored), 29u);
    EXPECT_EQ(switches, 50);
    EXPECT_EQ(objects, 48);
    // 1 to 246 holds 246 numbers. With 239 absent and 245 distinct ones found, there can be no
    // other gap.
    EXPECT_EQ(snapIds.count(239), 0u);
    EXPECT_EQ(snapIds.size(), 245u); // 1..246 without 239
}

TEST(KxParameterTable, ResetListKeepsItsOrderWhateverTheBindingOrder)
{
    WiredModel wired; // binds GlobalWet before retrigger before powerlaw
    const auto& reset = wired.model->resetParameters;
    ASSERT_EQ(reset.size(), 3u);
    // The expected order follows neither the identifiers nor the reversed binding order, so
    // sorting or appending at bind time would fail here.
    const struct { int paramId; const char* name; float value; } expected[] = {
        {420, "powerlaw", 0.0f}, {421, "retrigger", 1.0f}, {101, "GlobalWet", 1.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reset[i]->paramId, expected[i].paramId);
        EXPECT_EQ(reset[i]->name, expected[i].name);
        EXPECT_EQ(reset[i]->resetValue, expected[i].value);
        EXPECT_EQ(reset[i]->resetLayer, 0);
    }
    // No record is registry-backed, so wiring must leave this list empty.
    EXPECT_TRUE(wired.model->registryParameters.empty());
}

TEST(KxParameterTable, RecordsSharingANameStayApartByIdentifier)
{
    WiredModel wired;
    KxParameterModel& m = *wired.model;
    // A lookup by name could not tell these records apart, so both kinds of identifier are checked
    // to lead to the same one.
    const struct { int paramA, snapA, paramB, snapB; const char* name; } pairs[] = {
        {130, 107, 37, 108, "StutterAttack"},
        {47, 201, 142, 208, "FilterAttack"},
        {520, 223, 549, 232, "xloop"},
        {460, 233, 461, 234, "List"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        KxParameterObject* a = m.findByParamId(p.paramA);
        KxParameterObject* b = m.findByParamId(p.paramB);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_EQ(a->name, p.name);
        EXPECT_EQ(b->name, p.name);
        EXPECT_EQ(m.findBySnapId(p.snapA), a);
        EXPECT_EQ(m.findBySnapId(p.snapB), b);
        // Object-bound pairs have no float to compare. For the others, writing one value and
        // rereading its partner shows that they do not share storage.
        if (a->value && b->value) {
            EXPECT_NE(a->value, b->value);
            const float before = *b->value;
            *a->value = 0.75f;
            EXPECT_EQ(*b->value, before);
        }
    }
    // Eight random buttons share one name, and thirteen sub-page switches another.
    const auto named = [&](const char* name) {
        return std::count_if(m.allParameters.begin(), m.allParameters.end(),
                             [&](const KxParameterObject* r) { return r->name == name; });
    };
    // The match is exact, so record 343, whose name lacks the two trailing blanks, is not among
    // the eight.
    EXPECT_EQ(named("rnd c c c c c c  "), 8);
    EXPECT_EQ(named("Switch c"), 13);
}

TEST(KxParameterTable, NamesKeepTheirTrailingBlanks)
{
    // Nothing is bound or filed here: names and lookups by paramId work as soon as the model is
    // built.
    KxParameterModel m;
    const struct { int paramId; const char* name; std::size_t length; } cases[] = {
        {108, "Bypass Tonaldela ", 17}, {104, "Bypass Scratchlo ", 17},
        {477, "classicfiltertyp ", 17}, {337, "rnd c c c c c c  ", 17},
        {343, "rnd c c c c c c", 15},   {102, "Bypass X Loop", 13},
    };
    for (const auto& c : cases) {
        const KxParameterObject* r = m.findByParamId(c.paramId);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->name, c.name);
        // The length makes a lost blank obvious. "Bypass Tonaldela " has 16 characters before its
        // final blank, 17 in total.
        EXPECT_EQ(r->name.size(), c.length) << c.paramId;
    }
}

// A destination list with E entries picks trunc(min(v * E, E - 1)); the stored start values
// are exactly the floats that pick the intended entries.
TEST(KxParameterTable, ListStartValuesPickTheirDestinations)
{
    KxParameterModel m;
    float floats[5] = {};
    const struct { int paramId; int entries; int picked; } cases[] = {
        {434, 6, 5}, {450, 5, 4}, {456, 7, 2}, {460, 7, 5}, {461, 7, 1}};
    // The cap keeps the top of the range on the last entry: with 6 entries, 1.0 gives min(6, 5) =
    // 5, where 6 would lie past the end. Casting to int drops the fraction.
    const auto pick = [](float v, int entries) {
        const float e = static_cast<float>(entries);
        return static_cast<int>(std::min(v * e, e - 1.0f));
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Binding writes the record's start value into the float, which is the value the next line
        // picks with.
        ASSERT_TRUE(m.bindValue(cases[i].paramId, &floats[i]));
        EXPECT_EQ(pick(floats[i], cases[i].entries), cases[i].picked) << cases[i].paramId;
    }
    // 0.833333 * 6 is about 4.999998, which truncates to 4 instead of 5.
    EXPECT_EQ(pick(0.833333f, 6), 4); // one digit short would pick the wrong destination
}

TEST(KxParameterTable, UnknownIdentifiersFindNothingAndBindNothing)
{
    KxParameterModel m;
    for (int paramId : {-1, 336, 338, 462, 470, 551, INT_MIN, INT_MAX})
        EXPECT_EQ(m.findByParamId(paramId), nullptr) << paramId;
    // -1 is the mark of the unstored records, not an identifier. Looking it up must not return one
    // of the 29 records that carry it.
    for (int snapId : {-1, 0, 239, 247, INT_MIN, INT_MAX})
        EXPECT_EQ(m.findBySnapId(snapId), nullptr) << snapId;

    float f = 0.25f;
    EXPECT_FALSE(m.bindValue(470, &f));
    EXPECT_FALSE(m.bindValue(-1, &f));
    EXPECT_FALSE(m.bindValue(67, nullptr));
    EXPECT_FALSE(m.bindValue(521, &f)); // a step table is no float
    // A successful bind would have overwritten f with a start value, so the unchanged 0.25 shows
    // that the refused calls wrote nothing.
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(m.findByParamId(521)->value, nullptr);

    auto* object = reinterpret_cast<KxChunkableClass*>(&f);
    // Kind, identifier and pointer are checked separately: a float record, an unknown identifier
    // and a null object are refused in turn. The record must come out of it unchanged, as the last
    // two checks confirm.
    EXPECT_FALSE(m.bindObject(67, object)); // a float record takes no object
    EXPECT_FALSE(m.bindObject(9999, object));
    EXPECT_FALSE(m.bindObject(0, nullptr));
    EXPECT_EQ(m.findByParamId(67)->object, nullptr);
    EXPECT_EQ(m.findByParamId(67)->flags, 1u);
}

TEST(KxParameterTable, FilingRunsOnce)
{
    WiredModel wired;
    KxParameterModel& m = *wired.model;
    // WiredModel has already made these three calls. Appending again would, for example, double
    // the 274 records to 548 and leave duplicates in the layer lists.
    m.fileParameters();
    m.fileResetParameters();
    m.buildLayerInfos();
    EXPECT_EQ(m.allParameters.size(), 274u);
    EXPECT_EQ(m.layerParameters[0].size(), 245u);
    EXPECT_EQ(m.layerParameters[7].size(), 9u);
    EXPECT_EQ(m.resetParameters.size(), 3u);
    EXPECT_EQ(m.layerInfos.size(), 15u);
    EXPECT_EQ(m.layerInfo(1), &m.layerInfos[2]); // layer 1 is "Loop", at position 2
    EXPECT_EQ(m.layerInfo(15), nullptr);
}

} // namespace
