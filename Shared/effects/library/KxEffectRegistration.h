// What an effect with fixed buffers does when it is built and destroyed: its buffers
// join the instance's memory registry (so a reset silences them) and the effect
// joins the tempo listeners, each only where the context has one. [main thread]
#pragma once

#include <cstddef>
#include <initializer_list>

class KxEffect;

struct KxEffectBuffer {
    void* pointer;
    std::size_t bytes;
};

// May allocate.
void kxRegisterEffect(KxEffect& effect, std::initializer_list<KxEffectBuffer> buffers);
// Removes the first registry entry of each buffer and the effect's first listener entry.
void kxUnregisterEffect(KxEffect& effect, std::initializer_list<void*> buffers);
