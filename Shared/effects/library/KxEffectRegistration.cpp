/*
 * Enters an effect's buffers and the effect itself in the context's registries, and takes them out
 * again on destruction.
 */
#include "KxEffectRegistration.h"

#include "KxBPMChangeManager.h"
#include "KxEffect.h"
#include "KxMemoryManager.h"
#include "KxSystemInfo.h"

void kxRegisterEffect(KxEffect& effect, std::initializer_list<KxEffectBuffer> buffers) {
    if (effect.memoryManager)
        for (const KxEffectBuffer& b : buffers) effect.memoryManager->addResetMemory(b.pointer, b.bytes);
    if (effect.systemInfo->bpmChangeManager) effect.systemInfo->bpmChangeManager->addClient(&effect);
}

// Call it while the buffers still exist, as from a destructor body; otherwise the registries would
// keep addresses of freed memory.
void kxUnregisterEffect(KxEffect& effect, std::initializer_list<void*> buffers) {
    if (effect.memoryManager)
        for (void* p : buffers) effect.memoryManager->removeResetMemory(p);
    if (effect.systemInfo->bpmChangeManager) effect.systemInfo->bpmChangeManager->removeClient(&effect);
}
