/*
 * Points the output at the low or high state and keeps the three states' addresses registered for
 * the object's lifetime, so the object must stay where it was built.
 */
#include "KxBsmallfilter.h"

#include "KxMemoryManager.h"

KxBsmallfilter::KxBsmallfilter(KxMemoryManager* manager, double damping, Output tap)
    : q(damping), output(tap == highOutput ? &high : &low), memoryManager(manager) {
    if (!memoryManager) return;
    memoryManager->addResetMemory(&low, sizeof low);
    memoryManager->addResetMemory(&high, sizeof high);
    memoryManager->addResetMemory(&band, sizeof band);
}

KxBsmallfilter::~KxBsmallfilter() {
    if (!memoryManager) return;
    memoryManager->removeResetMemory(&low);
    memoryManager->removeResetMemory(&high);
    memoryManager->removeResetMemory(&band);
}
