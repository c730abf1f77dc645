// Per-instance list of effects that are told when the tempo, the sample rate or
// the block size changes. It holds the effects in registration order and owns none.
//
// The core library does not know the effect classes, so the notifications are
// templates that resolve against KxEffect where they are called: include the
// effect base class's header before calling an inform operation.
#pragma once

#include <cstddef>
#include <vector>

class KxEffect;

class KxBPMChangeManager {
public:
    // [main thread] May allocate. The same effect may be added twice.
    void addClient(KxEffect* effect);
    // [main thread] Removes the first equal entry, keeping the order of the rest.
    void removeClient(KxEffect* effect);
    // [any thread]
    bool isInside(KxEffect* effect) const;

    // [audio thread] No allocation: calls onBPMChange() of every entry in list order.
    template <class Effect = KxEffect>
    void informClientsBPM()
    {
        // By index: a handler that adds a client must not invalidate the walk.
        for (std::size_t i = 0; i < clients.size(); ++i)
            static_cast<Effect*>(clients[i])->onBPMChange();
    }
    // [main thread] Calls onSRATEChange() of every entry in list order.
    template <class Effect = KxEffect>
    void informClientsSRate()
    {
        // By index: a handler that adds a client must not invalidate the walk.
        for (std::size_t i = 0; i < clients.size(); ++i)
            static_cast<Effect*>(clients[i])->onSRATEChange();
    }
    // [main thread] Calls onBlockSizeChange() of every entry in list order.
    template <class Effect = KxEffect>
    void informClientsBlockSize()
    {
        // By index: a handler that adds a client must not invalidate the walk.
        for (std::size_t i = 0; i < clients.size(); ++i)
            static_cast<Effect*>(clients[i])->onBlockSizeChange();
    }

    std::vector<KxEffect*> clients;
};
