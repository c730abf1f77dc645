/*
 * Turns the values of the page selector and of the switches within the pages into stored state,
 * editor keys and engine parameters. setPageParameter picks the path by id; a switch is stored
 * first, because applySwitchKeys reads the stored state to show or hide the keys it controls.
 * setPage works one level above: for each page key it changes, it sends that page's switches
 * through setParameter again, so that their keys follow the page.
 */
#include "KxUniClient.h"

#include "KxLaneControls.h"
#include "KxParameterMath.h"
#include "KxRelaxed.h"
#include "KxUniClientEditor.h"

#include <cmath>

using kxr::get;
using kxr::put;

namespace
{
enum : int
{
    kPageId = 470,
    kVinylModeId = 474,
    kFilterTypeId = 477,
    kVowelModeId = 479,
    kPatternOctaveId = 480,
    // This and the next are not record ids but parameter numbers within the filter lane, as passed
    // to sendToEngine.
    kFilterTypeParameter = 2,
    kVowelModeParameter = 3,
};

// The switches that decide the keys of each page, in the order they are sent again when
// the page key changes. Index: page key 1..14.
struct PageSwitches
{
    // A 0 marks an unused place, which setPage skips.
    int ids[3];
};
const PageSwitches kPageSwitches[15] = {
    {{0, 0, 0}},
    {{471, 0, 0}},     // Loop
    {{473, 0, 0}},     // Stretch
    {{476, 0, 0}},     // Scratch
    {{472, 0, 0}},     // Reverse
    {{474, 475, 0}},   // Vinyl
    {{468, 0, 0}},     // Tonal-Delay
    {{469, 0, 0}},     // Stutter
    {{467, 0, 0}},     // Crush
    {{477, 478, 479}}, // Filter
    {{464, 0, 0}},     // Phaser
    {{465, 0, 0}},     // Chorus
    {{466, 0, 0}},     // Delay
    {{463, 0, 0}},     // Reverb
    {{481, 0, 0}},     // X-Loop
};

// Page index of a page selector value: trunc(min(14 v + 0.001, 13)). The lane selection
// sends -1/13 before any lane was chosen, which is page -1, every page at once; NaN counts
// as that lowest page too, and nothing leaves -1..13.
int pageOf(float value)
{
    // fmin would drop a NaN and return 13, the last page, so NaN has to be caught first.
    if (std::isnan(value))
        return -1;
    // For example 0.5 gives 7.001, page 7; 1 gives 14.001, capped to 13; -1/13 gives about -1.076,
    // page -1.
    const float x = std::fmin(14.0f * value + 0.001f, 13.0f);
    return x <= -1.0f ? -1 : static_cast<int>(x);
}
} // namespace

void KxUniClient::setPageParameter(int index, float value)
{
    switch (index) {
    case kPageId: setPage(value); return;
    case kFilterTypeId: {
        const int i = kxparam::pagedIndex(value, 4);
        put(filterTypeSelector.value, value);
        put(filterTypeSelector.index, i);
        put(filterTypeSelector.indexValue, static_cast<float>(i));
        editor()->update();
        // The engine gets a tenth of the table's entry, not the raw selector value: an entry of 3
        // is sent as 0.3.
        sendToEngine(KxLane::Filter, kFilterTypeParameter, 0.1f * classicFilterTypes[i]);
        return;
    }
    case kVinylModeId:
    case kVowelModeId:
    case kPatternOctaveId: {
        KxSwitchBlock& block = *switchBlockFor(index);
        storeSwitchBlock(block, value);
        applySwitchKeys(index);
        // The vowel mode reaches the engine as its state number, not as the raw value. The vinyl
        // mode needs nothing beyond its keys here.
        if (index == kVowelModeId)
            sendToEngine(KxLane::Filter, kVowelModeParameter, get(block.indexValue));
        else if (index == kPatternOctaveId)
            applyPattern();
        return;
    }
    default: setSubPageSwitch(index, value); return;
    }
}

void KxUniClient::storeSwitchBlock(KxSwitchBlock& block, float value)
{
    put(block.value, value);
    const int s = kxparam::subSwitchState(value);
    put(block.index, s);
    put(block.indexValue, static_cast<float>(s));
}

// Only keys that are 0 or above and in the block's controlledKeys are touched. While the page key
// is on they take the mask of the switch's state; while it is off they are turned off whatever the
// state, so nothing of a hidden page stays visible.
void KxUniClient::applySwitchKeys(int index)
{
    const KxSwitchKeysRow& keys = *KxSwitchBlock::keysOf(index);
    const KxSwitchBlock& block = *switchBlockFor(index);
    KxUniClientEditor& e = *editor();
    const bool pageShown = e.testKey(keys.pageKey);
    const KxKeyMask& wanted = get(block.index) != 0 ? block.keysOn : block.keysOff;
    for (const int k : {keys.keyA, keys.keyB}) {
        if (k < 0 || !block.controlledKeys.test(k))
            continue;
        if (pageShown) {
            if (e.testKey(k) != wanted.test(k))
                e.setKey(k, wanted.test(k));
        } else if (e.testKey(k)) {
            e.setKey(k, false);
        }
    }
    e.update();
}

void KxUniClient::setSubPageSwitch(int index, float value)
{
    KxSwitchBlock* block = switchBlockFor(index);
    if (!block)
        return;
    storeSwitchBlock(*block, value);
    applySwitchKeys(index);
    for (const KxLaneControlRow& controls : KxLaneControls::rows) {
        if (controls.subPageId != index)
            continue;
        // The table in front stops driving its destination while recording is armed.
        KxLaneState& l = lane(controls.lane);
        const float s = get(block->indexValue);
        const float arm = get(l.recordArm.stateF);
        // Exactly one table is in front: A at state 0, B otherwise. Arming adds to both modes, so
        // with state 0 and arm 1 slot A gets mode 2 and slot B mode 1; recordSum adds the touch
        // flag on top.
        const float frontA = s == 0.0f ? 1.0f : 0.0f;
        put(l.frontA, frontA);
        const float modeA = frontA + arm;
        put(l.slotA.mode, modeA);
        put(l.slotA.recordSum, modeA + get(l.slotA.destTouch));
        const float modeB = s + arm;
        put(l.slotB.mode, modeB);
        put(l.slotB.recordSum, modeB + get(l.slotB.destTouch));
        noteModulationEdit();
        return;
    }
}

void KxUniClient::setPage(float value)
{
    const int page = pageOf(value);
    put(pageSelector.value, value);
    put(pageSelector.page, page);
    put(pageSelector.pageValue, static_cast<float>(page));
    KxUniClientEditor& e = *editor();
    const KxKeyMask& all = pageSelector.masks[0];
    // The masks are shifted by one: entry 0 belongs to page -1, entry 1 to page 0.
    const KxKeyMask& shown = pageSelector.masks[static_cast<std::size_t>(page + 1)];
    const bool editorShown = e.testKey(0);
    for (int k = 1; k <= KxPageBlock::kPageCount; ++k) {
        if (!all.test(k))
            continue;
        const bool want = editorShown && shown.test(k);
        if (e.testKey(k) == want)
            continue;
        // The key must change before the switches are sent again, since applySwitchKeys tests the
        // page key. The filter type keeps its value in its own selector, not in a switch block.
        e.setKey(k, want);
        for (const int id : kPageSwitches[k].ids)
            if (id != 0)
                setParameter(id, id == kFilterTypeId ? get(filterTypeSelector.value) : get(switchBlockFor(id)->value));
    }
    e.update();
}
