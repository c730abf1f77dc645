/*
 * Records buffer addresses and sizes and overwrites those buffers in place on reset. A buffer must
 * be removed before it is freed, or the next reset writes through a dangling pointer.
 */
#include "KxMemoryManager.h"

#include <algorithm>
#include <cstring>

void KxMemoryManager::addResetMemory(void* pointer, std::size_t bytes)
{
    entries.push_back({pointer, bytes, 0.0f});
}

void KxMemoryManager::removeResetMemory(void* pointer)
{
    auto it = std::find_if(entries.begin(), entries.end(),
                           [pointer](const KxMemoryEntry& e) { return e.pointer == pointer; });
    if (it != entries.end())
        entries.erase(it);
}

void KxMemoryManager::resetMemory()
{
    for (const KxMemoryEntry& e : entries) {
        if (!e.pointer)
            continue;
        if (e.fill == 0.0f) {
            std::memset(e.pointer, 0, e.byteCount);
        } else if (e.byteCount >= sizeof(float)) {
            // Writes whole floats only: 10 bytes get 2 floats and the last 2 bytes keep their
            // content.
            std::fill_n(static_cast<float*>(e.pointer), e.byteCount / sizeof(float), e.fill);
        }
    }
}
