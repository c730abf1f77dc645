/*
 * Keeps a list of owned effects and an atomic pointer to one of them, and hands calls to that one.
 * Each forwarding method loads the pointer once through now(), tests it for null and uses that
 * same child to its end, so a switch during a call shows up only in the next call. The calls that
 * walk the whole list are the destructor, getFXNames, needsClock and setMemReset. Switching copies
 * nothing between children: a parameter, note or dry/wet amount stays with the child that was
 * current when it arrived.
 */
#include "KxEffectContainer.h"

#include "KxEffect.h"

#include <cstdio>

KxEffectContainer::KxEffectContainer(int id_, int parameterCount_, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxEffect(id_, parameterCount_, info, lists) {
    setName("Effect Container");
}

KxEffectContainer::~KxEffectContainer() {
    // Cleared before the children go, so that now() gives null instead of a deleted child.
    current.store(nullptr);
    for (KxEffect* fx : children) delete fx;
    children.clear();
}

// The pointer is later passed to delete, so it must come from new and be added only once; a second
// entry would be deleted twice. Its position in the list is the index for setCurrentFX and getFX.
void KxEffectContainer::addFX(KxEffect* fx) { children.push_back(fx); }

// The release store pairs with the acquire load in now(): a thread that sees the new pointer also
// sees what was written to the child before the switch. The child switched away from stays in the
// list, so a call still running on it keeps a valid object.
void KxEffectContainer::setCurrentFX(int index) {
    if (index >= 0 && static_cast<size_t>(index) < children.size())
        current.store(children[static_cast<size_t>(index)], std::memory_order_release);
}

void KxEffectContainer::getFXNames(std::vector<std::string>& names) const {
    for (const KxEffect* fx : children) names.emplace_back(fx->name);
}

float KxEffectContainer::getDryWet() const {
    const KxEffect* fx = now();
    return fx ? fx->dryWetAmount : 0.0f;
}

void KxEffectContainer::getParameterValueString(unsigned index, char* out) {
    KxEffect* fx = now();
    if (!fx) {
        out[0] = '\0';
        return;
    }
    // The bound is the child's own parameterCount, not the container's, since children can differ
    // in size. An index past it is still passed on, with the value 0.
    const float value = index < static_cast<unsigned>(fx->parameterCount) ? fx->values[index].load() : 0.0f;
    fx->getParameterValueString(index, value, out);
}

KxEffect* KxEffectContainer::getFX(int index) {
    if (index == -1) return now();
    if (index >= 0 && static_cast<size_t>(index) < children.size()) return children[static_cast<size_t>(index)];
    return nullptr;
}

void KxEffectContainer::blockprocessWet(float* left, float* right, int frames) {
    // Without a child the samples stay as they came in.
    if (KxEffect* fx = now()) fx->blockprocessWet(left, right, frames);
}

void KxEffectContainer::setParameter(unsigned index, float value) {
    if (KxEffect* fx = now()) fx->setParameter(index, value);
}

void KxEffectContainer::setAttribute(int attribute, int value) {
    if (KxEffect* fx = now()) fx->setAttribute(attribute, value);
}

int KxEffectContainer::getAttribute(int attribute) const {
    const KxEffect* fx = now();
    return fx ? fx->getAttribute(attribute) : 0;
}

void KxEffectContainer::getAttributeOptions(int attribute, std::vector<std::string>& options) {
    if (KxEffect* fx = now()) fx->getAttributeOptions(attribute, options);
}

void KxEffectContainer::getParameterName(unsigned index, char* out) {
    if (KxEffect* fx = now())
        fx->getParameterName(index, out);
    else
        out[0] = '\0';
}

const char* KxEffectContainer::getParameterName(unsigned index) {
    KxEffect* fx = now();
    return fx ? fx->getParameterName(index) : "";
}

void KxEffectContainer::reset() {
    if (KxEffect* fx = now()) fx->reset();
}

void KxEffectContainer::clock() {
    if (KxEffect* fx = now()) fx->clock();
}

bool KxEffectContainer::prepare() {
    KxEffect* fx = now();
    // An empty slot has nothing that could fail, so it reports success.
    return fx ? fx->prepare() : true;
}

bool KxEffectContainer::prepareWithTotalRunTime(double totalRunTime, bool flag) {
    KxEffect* fx = now();
    return fx ? fx->prepareWithTotalRunTime(totalRunTime, flag) : true;
}

void KxEffectContainer::unprepare() {
    if (KxEffect* fx = now()) fx->unprepare();
}

bool KxEffectContainer::needsClock() const {
    // Asking the whole list keeps the answer the same when the current child changes, so a switch
    // to a clocked child finds the clock already requested.
    for (const KxEffect* fx : children)
        if (fx->needsClock()) return true;
    return false;
}

void KxEffectContainer::setNote(unsigned note, unsigned velocity) {
    if (KxEffect* fx = now()) fx->setNote(note, velocity);
}

void KxEffectContainer::setGate(unsigned gate) {
    if (KxEffect* fx = now()) fx->setGate(gate);
}

void KxEffectContainer::setdrywet(float amount) {
    if (KxEffect* fx = now()) fx->setdrywet(amount);
}

float KxEffectContainer::getDefaultValue(int index) const {
    const KxEffect* fx = now();
    return fx ? fx->getDefaultValue(index) : 0.0f;
}

void KxEffectContainer::setMemReset(KxMemoryManager* manager) {
    // Children that are not current are told too, because setCurrentFX does not pass the manager
    // on later.
    for (KxEffect* fx : children) fx->setMemReset(manager);
}

void KxEffectContainer::getParameterValueString(unsigned index, float value, char* out) {
    if (KxEffect* fx = now())
        fx->getParameterValueString(index, value, out);
    else
        out[0] = '\0';
}

void KxEffectContainer::getParameterValueStringWithMode(unsigned index, char mode, float value, char* out) {
    if (KxEffect* fx = now())
        fx->getParameterValueStringWithMode(index, mode, value, out);
    else
        out[0] = '\0';
}

bool KxEffectContainer::getBipolarDisplay(unsigned index) {
    KxEffect* fx = now();
    return fx ? fx->getBipolarDisplay(index) : false;
}

void KxEffectContainer::setSyncMode(KxSyncFilter mode) {
    syncMode = mode;
    if (KxEffect* fx = now()) fx->setSyncMode(mode);
}
