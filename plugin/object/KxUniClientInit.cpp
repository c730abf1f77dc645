/*
 * Brings a new client into its starting state. init loads the parameter records, binds them to the
 * client's members and objects, resets them and builds the layer infos, and only then wires the
 * loop bar, stutter tables and lanes. Wiring a lane sizes its two modulation tables, writes their
 * default steps, picks each slot's destination from its list value and publishes pointers to the
 * sounds that can be modulated. These stages lean on one another, so their order matters, and the
 * pointers handed out require the client to stay at one address.
 */
#include "KxUniClient.h"

#include "KxParameterMath.h"
#include "KxPhaser.h"
#include "KxReverb2.h"
#include "KxTapeFingerX.h"
#include "KxTonalDelay.h"

#include <vector>

namespace
{
// Sound parameters whose modulation entry publishes a derived value, not the raw one.
struct DerivedEntry
{
    // Pairs a sound id with the member that replaces its raw value in publishDestinations. An id
    // that is not listed keeps its raw value.
    int paramId;
    float KxUniClient::*member;
};

// The construction flags give way to: editable with mouse and wheel (0x20000), 0x200.
constexpr unsigned kModulationTableFlags = 0x20200;

struct KxLoopBarZone
{
    // Both ends are included: 0 to 31 covers all 32 steps set in wireLoopBar, and 22 to 22 is a
    // single step.
    unsigned pattern;
    int first;
    int last;
};

// Patterns 0, 6 and 10 start with zones; the other nine stay empty.
const KxLoopBarZone kLoopBarStartZones[] = {
    {0, 0, 31}, {6, 1, 2}, {6, 16, 19}, {6, 22, 22}, {10, 17, 17}, {10, 24, 25},
};

// Steps that are not 0 in a new plug-in's modulation tables.
struct KxDefaultStep
{
    // The values go into consecutive steps of one row, beginning at firstStep. The entry for table
    // 536 fills steps 0 to 9 of row 0, and the one for 537 sets only step 5 of row 2. Row and step
    // must lie inside the table, since wireLane does not check them.
    int tableId;
    unsigned long row;
    unsigned long firstStep;
    std::vector<float> values;
};

const KxDefaultStep kDefaultSteps[] = {
    {535, 0, 0, {0.48f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.96f, 0.82f, 0.34f}},
    {536, 0, 0, {0.764706f, 0.843137f, 0.882353f, 0.980392f, 1.0f, 1.0f, 0.901961f, 0.745098f, 0.529412f, 0.529412f}},
    {537, 2, 5, {0.9149f}},
    {541, 2, 31, {0.04f}},
    {550, 4, 5, {0.02f}},
};

const DerivedEntry kDerivedEntries[] = {
    {18, &KxUniClient::reverseSizeQuantised}, {30, &KxUniClient::tonalTuneNorm},
    {31, &KxUniClient::tonalFeedNorm},        {34, &KxUniClient::tonalLevelGain},
    {36, &KxUniClient::stutterTempoNorm},     {37, &KxUniClient::stutterAttackNorm},
    {38, &KxUniClient::stutterDecayNorm},     {42, &KxUniClient::crushDistortQuantised},
    {46, &KxUniClient::filterPeakNorm},       {61, &KxUniClient::delayTimeMapped},
};
} // namespace

void KxUniClient::init()
{
    parameters.fileParameters();
    // Binding comes before the reset, so the records already point at their storage when they are
    // reset.
    bindParameters();
    parameters.fileResetParameters();
    parameters.buildLayerInfos();

    wireLoopBar();
    tapeStop->setAttribute(0, 0);
    tonal->setAttribute(-1, 1);
    wireStutterTables();
    phaser->setAttribute(0, 1);
    reverb->setParameter(1, 1.0f);

    // Lanes come after the reset because wireLane reads each slot's list value to choose the
    // starting destination.
    for (const KxLaneRow& row : KxLaneTable::rows)
        wireLane(row);

    // The areas hold pointers into arrays owned by the client, so a write to either side is seen
    // by the other.
    for (std::size_t i = 0; i < KxMouseAreaChunk::kValueCount; ++i) {
        mouseArea.values[i] = &mouseAreaValues[i];
        tempoArea.values[i] = &tempoAreaValues[i];
        patternKeysArea.values[i] = &patternKeysValues[i];
    }
}

void KxUniClient::bindParameters()
{
    // The model is given addresses, not copies, and getParameter later reads through such
    // pointers. Bound storage must therefore not move while the model is in use.
    KxParameterModel& p = parameters;
    p.bindObject(0, &patternKeysArea);
    p.bindValue(1, &masterlevel);
    for (int id = KxLaneTable::kFirstSoundId; id <= KxLaneTable::kLastSoundId; ++id)
        p.bindValue(id, &sound[static_cast<std::size_t>(id)].value);

    for (const KxLaneRow& row : KxLaneTable::rows) {
        KxLaneState& l = lane(row.lane);
        p.bindValue(row.enableId, &l.enable.value);
        p.bindValue(row.releaseId, &l.releaseValue);
        p.bindValue(row.attackId, &l.attackValue);
        p.bindValue(row.listA, &l.slotA.listValue);
        p.bindValue(row.listB, &l.slotB.listValue);
        p.bindValue(row.smoothA, &l.slotA.glideValue);
        p.bindValue(row.smoothB, &l.slotB.glideValue);
        p.bindValue(row.rndA, &l.slotA.rnd.value);
        p.bindValue(row.rndB, &l.slotB.rnd.value);
    }

    p.bindValue(101, &globalWet);
    p.bindValue(116, &swingValue);
    p.bindValue(373, &initStutter.value);
    p.bindValue(395, &stretchSnap.value);
    p.bindValue(411, &envMode.value);
    p.bindValue(417, &rstMidi.value);
    p.bindValue(418, &bypassAll.value);
    p.bindValue(420, &powerlaw.value);
    p.bindValue(421, &retrigger.value);
    p.bindValue(433, &chaos.value);

    for (std::size_t i = 0; i < switchBlocks.size(); ++i) {
        // Switch blocks and keyRows run in parallel: block i takes its id from row i, so there
        // must be at least as many rows as blocks.
        const int id = KxSwitchBlock::keyRows[i].paramId;
        switchBlocks[i].setStart(id);
        p.bindValue(id, &switchBlocks[i].value);
    }
    pageSelector.setStart();
    filterTypeSelector.setStart();
    p.bindValue(477, &filterTypeSelector.value);

    p.bindObject(500, &mouseArea);
    p.bindObject(501, &tempoArea);
    p.bindObject(519, loopBarZones.get());
    p.bindObject(533, stutterLevelTable.get());
    p.bindObject(534, stutterPanTable.get());
    // Modulation tables lie in pairs by row position, so row 3 owns tables 6 and 7, while the
    // zones are indexed by the lane's own number. wireLane relies on the same layout.
    for (std::size_t r = 0; r < KxLaneTable::rows.size(); ++r) {
        const KxLaneRow& row = KxLaneTable::rows[r];
        p.bindObject(row.zoneId, laneZones[static_cast<std::size_t>(row.lane)].get());
        p.bindObject(row.tableA, modulationTables[2 * r].get());
        p.bindObject(row.tableB, modulationTables[2 * r + 1].get());
    }
}

void KxUniClient::wireLoopBar()
{
    loopBarZones->maxSteps = 32;
    loopBarZones->dimensionalCopyKey = 49;
    // The init commands leave the loop-bar zones alone.
    loopBarZones->dimensionalEnabled = false;
    for (const KxLoopBarZone& start : kLoopBarStartZones) {
        KxFloatZoneHandler* pattern = loopBarZones->lanes[start.pattern];
        pattern->noDefaultZone = false;
        KxZone* zone = pattern->createZone(0);
        zone->setHiLoKey(start.first, start.last);
        // When addZone refuses the zone, ownership stays here and it has to be deleted; once
        // accepted it belongs to the pattern.
        if (!pattern->addZone(zone))
            delete zone;
    }
}

void KxUniClient::wireStutterTables()
{
    const struct
    {
        KxTableXY* table;
        unsigned long dimensionId;
        unsigned flags;
        float steps[8];
    } tables[] = {
        {stutterPanTable.get(), 1698, 0x60700, {1.0f, 0.59375f, 0.5f, 0.4375f, 0.0f, 0.5f, 0.75f, 0.625f}},
        {stutterLevelTable.get(), 1702, 0x60300, {1.0f, 1.0f, 0.5625f, 0.5625f, 0.5625f, 0.5625f, 0.0f, 0.0f}},
    };
    for (const auto& t : tables) {
        KxTableXY& table = *t.table;
        KxTable& row = *table.rows[0];
        // Range, default and flags go to the table and to its row 0 alike, because each is a
        // KxTable with its own copy of these fields.
        for (KxTable* part : {static_cast<KxTable*>(&table), &row}) {
            part->max = 1.0f;
            part->min = 0.0f;
            part->defaultValue = 0.5f;
            part->flags.store(t.flags);
        }
        table.defaultProbability = 0.0f;
        table.copyKey = 1;
        table.stripHeight = 10;
        table.minLoopLength = 1;
        table.dimensionalCopyKey = t.dimensionId;
        // Exactly eight steps are written, matching the size of the steps array above; later steps
        // of the row are left as they were.
        for (unsigned long s = 0; s < 8; ++s)
            row.values[s] = t.steps[s];
        table.setPosY(0ul);
    }
}

void KxUniClient::wireModulationTable(KxTableXY& table, unsigned long dimensionId)
{
    for (KxTable* part : {static_cast<KxTable*>(&table), table.rows[0]}) {
        part->max = 1.0f;
        part->min = 0.0f;
        part->flags.store(kModulationTableFlags);
    }
    table.copyKey = 1;
    table.dimensionalCopyKey = dimensionId;
    table.stripHeight = 10;
    table.minLoopLength = 1;
    // The row count has to be set before wireLane writes default steps, which reach as far as row
    // 4.
    table.setSizeY(12);
}

void KxUniClient::wireLane(const KxLaneRow& row)
{
    KxLaneState& l = lane(row.lane);
    // The position comes from pointer subtraction, so row must refer to an element of
    // KxLaneTable::rows itself. A copy would give a meaningless index and the wrong tables.
    const std::size_t r = static_cast<std::size_t>(&row - KxLaneTable::rows.data());
    KxTableXY& tableA = *modulationTables[2 * r];
    KxTableXY& tableB = *modulationTables[2 * r + 1];
    l.slotA.table = &tableA;
    l.slotB.table = &tableB;
    KxLaneZones& zones = *laneZones[static_cast<std::size_t>(row.lane)];
    zones.maxSteps = 32;
    zones.dimensionalCopyKey = row.zoneDimensionId;
    wireModulationTable(tableA, row.tableDimensionA);
    wireModulationTable(tableB, row.tableDimensionB);
    for (const KxDefaultStep& step : kDefaultSteps)
        if (step.tableId == row.tableA || step.tableId == row.tableB) {
            // An entry matches at most one of the lane's two tables here, A being tested first;
            // entries for other lanes are passed over.
            KxTableXY& table = step.tableId == row.tableA ? tableA : tableB;
            for (std::size_t k = 0; k < step.values.size(); ++k)
                table.rows[step.row]->values[step.firstStep + k] = step.values[k];
        }
    tableA.setPosY(0ul);
    tableB.setPosY(0ul);
    const float recordStep = row.lane == KxLane::Stutter ? -1.0f : 0.0f;
    for (KxModSlot* slot : {&l.slotA, &l.slotB}) {
        const int entry = kxparam::selectorIndex(slot->listValue, row.selectorSize);
        // Two forms are kept: destIndex is the destination the row maps the entry to, while
        // destIndexF is the list entry itself as a float. They need not be equal.
        slot->destIndex = row.destinationOf(entry);
        slot->destIndexF = static_cast<float>(entry);
        slot->recordStep = recordStep;
        for (std::size_t i = 0; i < slot->slotValues.size(); ++i)
            slot->slotValuePtrs[i] = &slot->slotValues[i];
    }
    publishDestinations(row.lane);
}

void KxUniClient::publishDestinations(KxLane which)
{
    const KxLaneRow& row = KxLaneTable::of(which);
    KxLaneState& l = lane(which);
    // Only the first destinationCount entries are filled; the rest of the array is not touched.
    for (int k = 0; k < row.destinationCount; ++k) {
        const int id = row.destinationIds[static_cast<std::size_t>(k)];
        KxDestination& entry = l.destinations[static_cast<std::size_t>(k)];
        entry.value = &sound[static_cast<std::size_t>(id)].value;
        entry.touch = &sound[static_cast<std::size_t>(id)].touch;
        // A match redirects the value alone. For id 18 the entry reads reverseSizeQuantised, but
        // its touch still points at sound[18].
        for (const DerivedEntry& derived : kDerivedEntries)
            if (derived.paramId == id)
                entry.value = &(this->*derived.member);
    }
}
