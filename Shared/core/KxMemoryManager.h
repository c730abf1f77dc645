// Per-instance registry of audio buffers that must fall silent when the host
// suspends the plug-in or a preset is loaded. It records where the buffers are;
// it owns the records, never the buffers.
#pragma once

#include <cstddef>
#include <vector>

struct KxMemoryEntry {
    void* pointer;
    std::size_t byteCount;
    float fill; // 0.0: clear with zeros; otherwise written into every float
};

class KxMemoryManager {
public:
    // [main thread, or audio thread inside a tempo change] May allocate.
    // Appends {pointer, bytes, 0.0}; the same buffer may be registered twice.
    void addResetMemory(void* pointer, std::size_t bytes);
    // Same threads. Erases the first entry holding pointer, keeping the order of
    // the rest; nothing happens when no entry holds it.
    void removeResetMemory(void* pointer);
    // [audio or main thread] No allocation. Walks the entries in registration
    // order, clearing each buffer or filling its floats with the entry's fill.
    void resetMemory();

    std::vector<KxMemoryEntry> entries;
};
