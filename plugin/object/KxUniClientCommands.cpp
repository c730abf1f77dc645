/*
 * Handles the switch and button parameters that set off an action or change derived values.
 * setCommandParameter turns the value into a switch state, stores both and then updates what
 * follows from them, such as gains, gates or the stretch speed; an index it does not know goes on
 * to setLaneCommand, which looks for it among the controls of each lane. Storing comes first: the
 * global edit buttons, for one, read the stored state back to detect a release.
 */
#include "KxUniClient.h"

#include "KxInitInterface.h"
#include "KxLaneControls.h"
#include "KxParameterMath.h"
#include "KxRelaxed.h"
#include "KxTableXY.h"
#include "KxUniClientEditor.h"

using kxr::get;
using kxr::put;

namespace
{
enum : int
{
    kInitStutter = 373,
    kStretchSnap = 395,
    kEnvMode = 411,
    kRstMidi = 417,
    kBypass = 418,
    kPanel = 419,
    kPowerlaw = 420,
    kRetrigger = 421,
    kPresetNext = 422,
    kPresetPrev = 423,
    kInitAll = 430,
    kCopyAll = 431,
    kPasteAll = 432,
    kChaos = 433,
};

// What a global edit button does to every module of the effect lanes, on release.
void runEditCommand(int command, KxInitInterface& module)
{
    // These numbers are positions in the buttons array of setCommandParameter, where 3 is chaos
    // and lands in the default branch. Reordering one side means reordering the other.
    switch (command) {
    case 0: module.doDimensionalInit(); break;
    case 1: module.doDimensionalCopy(0, 0); break;
    case 2: module.doDimensionalPaste(0, 0); break;
    default: module.doDimensionalRandomize(); break;
    }
}
} // namespace

void KxUniClient::setCommandParameter(int index, float value)
{
    const int state = kxparam::switchState(value);
    // Buttons act when the editor releases them, that is on exactly 0.0.
    const bool released = value == 0.0f;
    switch (index) {
    case kInitStutter:
        kxr::putState(initStutter, value, state);
        editor()->update();
        if (released)
            stutterPanTable->defaultize();
        return;
    case kStretchSnap: {
        kxr::putState(stretchSnap, value, state);
        // Snapping chooses between two speeds that are kept side by side, so switching it off
        // returns to the value of sound 22. The same result is stored and sent, which keeps the
        // engine and stretchSpeedApplied in step.
        const float speed = state != 0 ? get(stretchSpeedSnapped) : get(sound[22].value);
        put(stretchSpeedApplied, speed);
        sendToEngine(KxLane::Stretch, 0, speed);
        return;
    }
    case kEnvMode: kxr::putState(envMode, value, state); return;
    case kRstMidi:
        kxr::putState(rstMidi, value, state);
        deriveRunSource();
        deriveGlobalGate();
        return;
    case kBypass:
        kxr::putState(bypassAll, value, state);
        deriveGlobalGate();
        return;
    case kPowerlaw: {
        kxr::putState(powerlaw, value, state);
        // Both gains are recomputed from levels already stored, so the switch takes effect without
        // the wet or dry control being moved.
        put(wetGain, state != 0 ? get(globalWetSqrt) : kxparam::unit(get(globalWet)));
        put(dryGain, state != 0 ? get(globalDrySqrt) : kxparam::unit(get(globalDry)));
        return;
    }
    case kRetrigger: kxr::putState(retrigger, value, state); return;
    case kPanel:
    case kPresetNext:
    case kPresetPrev:
        kxr::putState(index == kPanel ? panelButton : index == kPresetNext ? presetNextButton : presetPrevButton,
                      value, state);
        editor()->update();
        return;
    case kInitAll:
    case kCopyAll:
    case kPasteAll:
    case kChaos: {
        KxSwitchState* const buttons[4] = {&initAllButton, &copyAllButton, &pasteAllButton, &chaos};
        // The ids must stay consecutive and in array order: 432 - 430 picks buttons[2],
        // pasteAllButton.
        kxr::putState(*buttons[index - kInitAll], value, state);
        editor()->update();
        // All four are looked at whichever was pressed: each acts once per press, on release.
        for (int k = 0; k < 4; ++k) {
            const float now = get(buttons[k]->stateF);
            // Comparing with the last seen state makes repeats harmless. For the states 0, 1, 1,
            // 0, the first 1 is only remembered, the second is skipped, and the final 0 differs
            // from the remembered 1 and runs the command.
            if (now == get(globalEditLast[static_cast<std::size_t>(k)]))
                continue;
            put(globalEditLast[static_cast<std::size_t>(k)], now);
            if (now != 0.0f)
                continue;
            // Entries may be null, and modules whose initLayer is not 1 are left untouched.
            for (KxInitInterface* module : systemInfo.initModules)
                if (module && module->initLayer == 1)
                    runEditCommand(k, *module);
            // Raised after the loop, so a redraw that answers it finds the modules already
            // changed.
            systemInfo.redrawRequest.store(true);
        }
        return;
    }
    default: break;
    }
    setLaneCommand(index, value, state);
}

void KxUniClient::setLaneCommand(int index, float value, int state)
{
    const bool released = value == 0.0f;
    // The first match returns, so an id must belong to one control only. An index that matches no
    // lane falls out of the loop without effect.
    for (const KxLaneRow& row : KxLaneTable::rows) {
        const KxLaneControlRow& controls = KxLaneControls::of(row.lane);
        KxLaneState& l = lane(row.lane);
        if (index == controls.initId) {
            kxr::putState(l.initButton, value, state);
            editor()->update();
            if (released)
                laneZones[static_cast<std::size_t>(row.lane)]->doDimensionalInit();
            return;
        }
        if (index == row.rndA || index == row.rndB) {
            KxModSlot& slot = index == row.rndA ? l.slotA : l.slotB;
            kxr::putState(slot.rnd, value, state);
            editor()->update();
            // The slot gets its table in wireLane; until then the button state is stored but there
            // is nothing to randomize.
            if (released && slot.table)
                slot.table->randomize();
            return;
        }
        if (index == controls.recordId) {
            kxr::putState(l.recordArm, value, state);
            const float s = static_cast<float>(state);
            const float frontTable = get(switchBlockFor(controls.subPageId)->indexValue);
            const float modeA = get(l.frontA) + s;
            // Arming adds 1 to the mode, and recordSum adds the destination's touch on top. With
            // frontA 0, state 1 and touch 1, mode becomes 1 and recordSum 2. Slot B does the same
            // starting from the sub page's switch index.
            put(l.slotA.mode, modeA);
            put(l.slotA.recordSum, modeA + get(l.slotA.destTouch));
            const float modeB = s + frontTable;
            put(l.slotB.mode, modeB);
            put(l.slotB.recordSum, modeB + get(l.slotB.destTouch));
            // Called last, once both slots hold their new modes and sums.
            noteModulationEdit();
            return;
        }
        if (index == controls.prevId || index == controls.nextId) {
            kxr::putState(index == controls.prevId ? l.snapPrevButton : l.snapNextButton, value, state);
            editor()->update();
            return;
        }
    }
}
