/*
 * Turns gate changes into starts and stops for effects that replay their input, and maps knob
 * values to entries of the current sync list. takeGate() may open a fade-out, which clock() then
 * ends. Without a sync list, lookups give 0 and the text is left unwritten.
 */
#include "KxBufferEffect.h"

#include "KxBPMChangeManager.h"
#include "KxSyncChoice.h"
#include "KxSyncList.h"
#include "KxSystemInfo.h"

KxBufferEffect::KxBufferEffect(int id, int parameterCount, KxSystemInfo& info, KxPowerSyncList* syncLists,
                               float wetSnapHigh, SyncKnob knob)
    : KxEffect(id, parameterCount, info, syncLists), wetSnapHigh_(wetSnapHigh), knob_(knob) {
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
}

KxBufferEffect::~KxBufferEffect() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

bool KxBufferEffect::needsClock() const { return true; }

void KxBufferEffect::setdrywet(float amount) { wetGain = amount; }

void KxBufferEffect::clock() {
    wet.clock(wetGain, systemInfo->tickRecip, -1e-7f, wetSnapHigh_);
    // After a close, the first clock() moves to lastTick if the level is still up and the target
    // still 0; the second one ends the fade.
    if (fade_ == Fade::closed)
        fade_ = fadeAhead() ? Fade::lastTick : Fade::none;
    else if (fade_ == Fade::lastTick)
        fade_ = Fade::none;
}

void KxBufferEffect::takeGate(float value) {
    const KxGateChange change = gate.change(value);
    if (change == KxGateChange::open) {
        // A new start, also within a fade-out: the effect captures afresh.
        fade_ = Fade::none;
        internalprepare();
    }
    if (change == KxGateChange::close) {
        // A close while the wet level is still wanted (an owner other than the engine)
        // stops at once.
        fade_ = fadeAhead() ? Fade::closed : Fade::none;
        // fade_ is set beforehand, so fadingOut() already gives the right answer during this call.
        unprepare();
    }
}

unsigned KxBufferEffect::syncIndex(float v) const {
    const KxSyncList* list = currentSyncList();
    if (!list) return 0;
    return knob_ == SyncKnob::longestAtOne ? kxSyncIndexReversed(*list, v) : kxSyncIndex(*list, v);
}

// Tests the list itself, because an index of 0 from syncIndex() can mean the first entry or no
// list.
int KxBufferEffect::syncSamples(float v) const {
    const KxSyncList* list = currentSyncList();
    return list ? kxSyncSamples(*list, syncIndex(v), systemInfo->samplesPerBeatD) : 0;
}

void KxBufferEffect::syncText(float v, char* out) const {
    const KxSyncList* list = currentSyncList();
    if (list) kxSyncNameText(list, syncIndex(v), out, kTextSize);
}

void KxBufferEffect::fillParamMenu(unsigned index, std::vector<std::string>& entries) const {
    if (index != 0) return;
    if (knob_ == SyncKnob::longestAtOne) kxSyncMenuLastFirst(currentSyncList(), entries);
    if (knob_ == SyncKnob::inListOrder) kxSyncMenuFirstLast(currentSyncList(), entries);
}

float KxBufferEffect::getNumSteps(unsigned index, int) const {
    return index == 0 && knob_ != SyncKnob::none ? kxSyncSteps(currentSyncList()) : 0.0f;
}

// A null registry leaves the array marked as unregistered.
void KxBufferEffect::prepareArray(KxArray<float>& array, KxMemoryManager* registry, size_t n) {
    array.memoryManager = registry;
    array.registered = registry != nullptr;
    array.aligned = true;
    array.alloc(n);
}
