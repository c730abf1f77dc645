/*
 * Supplies the behaviour an effect has until it overrides it: audio passes through unchanged,
 * notifications do nothing and queries return fixed answers. It also owns the parameter values,
 * names and defaults, sized once at construction. Stored values reach an effect's own state
 * through the virtual setParameter(), which resetParameter() replays and which setSyncMode() and
 * bruteForceReset() build on.
 */
#include "KxEffect.h"

#include "KxPowerSyncList.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kParameterNameSize = 32;
}

KxEffect::KxEffect(int id_, int parameterCount_, KxSystemInfo& info, KxPowerSyncList* syncLists_)
    : id(id_),
      parameterCount(parameterCount_),
      systemInfo(&info),
      memoryManager(info.memoryManager),
      syncLists(syncLists_) {
    std::snprintf(name, sizeof name, "%s", "KxEffect unspecified");
    // Without parameters the three tables stay null; the index checks against the count keep the
    // other methods from touching them.
    if (parameterCount == 0) return;
    const unsigned count = static_cast<unsigned>(parameterCount);
    values = new KxShared<float>[count];
    names = new char*[count];
    defaults = new float[count];
    for (unsigned i = 0; i < count; ++i) {
        // The value starts at 0, not at the default: a derived setParameter() cannot be reached
        // from this constructor, so the derived one has to apply its defaults itself.
        values[i] = 0.0f;
        defaults[i] = 0.5f;
        names[i] = new char[kParameterNameSize];
        std::snprintf(names[i], kParameterNameSize, "%s", "no name set");
    }
}

KxEffect::~KxEffect() {
    if (parameterCount == 0) return;
    // Each name is its own allocation and must go before the array that points to it. The count
    // must still be the one used at construction.
    for (unsigned i = 0; i < static_cast<unsigned>(parameterCount); ++i) delete[] names[i];
    delete[] names;
    delete[] defaults;
    delete[] values;
}

KxEffect* KxEffect::getFX(int) { return this; }

void KxEffect::setName(const char* text) { std::snprintf(name, sizeof name, "%s", text ? text : ""); }

void KxEffect::onBPMChange() {}
void KxEffect::onSRATEChange() {}
void KxEffect::onBlockSizeChange() {}
void KxEffect::process(float*, float*) {}
void KxEffect::blockprocess(float*, float*, int) {}
void KxEffect::blockprocessWet(float*, float*, int) {}

// Stores the value as given, without limiting it to 0..1; an index past the table is ignored.
void KxEffect::setParameter(unsigned index, float value) {
    if (index < static_cast<unsigned>(parameterCount)) values[index] = value;
}

void KxEffect::setAttribute(int, int) {}
int KxEffect::getAttribute(int) const { return 0; }
void KxEffect::getAttributeOptions(int, std::vector<std::string>&) {}
float KxEffect::getSilenceValue(int) const { return -1.0f; }
bool KxEffect::hasAttribute(int) const { return false; }
void KxEffect::setEffectAttribute(int) {}
int KxEffect::getEffectAttribute() const { return 0; }
bool KxEffect::hasEffectAttribute() const { return false; }

void KxEffect::getParameterName(unsigned index, char* out) {
    std::snprintf(out, kTextSize, "%s", index < static_cast<unsigned>(parameterCount) ? names[index] : "unused");
}

const char* KxEffect::getParameterName(unsigned index) {
    return index < static_cast<unsigned>(parameterCount) ? names[index] : "fail";
}

void KxEffect::reset() {}
void KxEffect::clock() {}
bool KxEffect::prepare() { return true; }
// Forwards to the virtual prepare(), so an effect that ignores the run time overrides only that
// one.
bool KxEffect::prepareWithTotalRunTime(double, bool) { return prepare(); }
void KxEffect::unprepare() {}
bool KxEffect::needsClock() const { return false; }
void KxEffect::setNote(unsigned, unsigned) {}
void KxEffect::setGate(unsigned) {}

void KxEffect::setdrywet(float amount) {
    dryWetAmount = amount;
    // A value outside 0..1 must not turn a gain into NaN.
    wetGain = std::sqrt(std::max(amount, 0.0f));
    // Square roots keep the sum of the squared gains at 1 for amounts within 0..1: an amount of
    // 0.25 gives wet 0.5 and dry about 0.866.
    dryGain = std::sqrt(std::max(1.0f - amount, 0.0f));
}

float KxEffect::getDefaultValue(int index) const {
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
    return static_cast<unsigned>(index) < static_cast<unsigned>(parameterCount) ? defaults[index] : 0.0f;
}

int KxEffect::read(KxChunk&, bool) { return 1; }
void KxEffect::write(KxChunk&) {}
void KxEffect::setMemReset(KxMemoryManager* manager) { memoryManager = manager; }

void KxEffect::getParameterValueString(unsigned, float value, char* out) {
    std::snprintf(out, kTextSize, "%f", static_cast<double>(value));
}

void KxEffect::getParameterValueStringWithMode(unsigned index, char, float value, char* out) {
    getParameterValueString(index, value, out);
}

bool KxEffect::getBipolarDisplay(unsigned) { return false; }

void KxEffect::setSyncMode(KxSyncFilter mode) {
    syncMode = mode;
    // Replays the parameters so that whatever an effect derives from the selected sync list
    // follows the new mode.
    resetParameter();
}

void KxEffect::fillParamMenu(unsigned, std::vector<std::string>&) const {}
float KxEffect::getNumSteps(unsigned, int) const { return 0.0f; }

void KxEffect::getParameterValueString(unsigned index, char* out) {
    const float value = index < static_cast<unsigned>(parameterCount) ? values[index].load() : 0.0f;
    getParameterValueString(index, value, out);
}

void KxEffect::resetParameter() {
    for (unsigned i = 0; i < static_cast<unsigned>(parameterCount); ++i) setParameter(i, values[i]);
}

void KxEffect::bruteForceReset() {
    KxSystemInfo& info = *systemInfo;
    // A negative glide duration ends every glide at its first clock, and a
    // ramp factor of 0 puts every ramp step inside its snap window.
    info.ticksPerMs = -info.ticksPerMs;
    // Targets have to be current before clock() runs, as that call is what makes the ramps land on
    // them.
    resetParameter();
    const float ramp = info.tickRecip;
    info.tickRecip = 0.0f;
    clock();
    // The engine context is not this effect's own, so both fields are put back before returning;
    // negating twice restores the first exactly.
    info.ticksPerMs = -info.ticksPerMs;
    info.tickRecip = ramp;
}

const KxSyncList* KxEffect::currentSyncList() const {
    if (!syncLists) return nullptr;
    // A mode outside the four lists reads the full list.
    const unsigned mode = static_cast<unsigned>(syncMode) < 4u ? static_cast<unsigned>(syncMode) : 0u;
    return syncLists->lists[mode];
}

// Records the name and default only; the current value stays as it is until setParameter() is
// called.
void KxEffect::describeParameter(unsigned index, const char* text, float defaultValue) {
    if (index >= static_cast<unsigned>(parameterCount)) return;
    std::snprintf(names[index], kParameterNameSize, "%s", text);
    defaults[index] = defaultValue;
}
