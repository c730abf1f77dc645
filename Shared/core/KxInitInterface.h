// Mixed into every object that holds per-pattern data, so that the engine's
// pattern-wide commands (init, copy, paste, randomise) reach it whatever its kind.
// Objects register this part with their engine context's init-module list.
#pragma once

class KxInitInterface {
public:
    static constexpr unsigned long kNoKey = ~0UL;

    explicit KxInitInterface(unsigned long initLayer = 0, bool noInitModule = false)
        : initLayer(initLayer), noInitModule(noInitModule) {}
    virtual ~KxInitInterface() = default;

    // [main thread] The engine's commands; every default does nothing.
    virtual void doFullInit() {}
    virtual void doDimensionalInit() {}
    virtual void doDimensionalCopy(unsigned long /*start*/, unsigned long /*end*/) {}
    virtual void doDimensionalPaste(unsigned long /*start*/, unsigned long /*end*/) {}
    virtual void doDimensionalRandomize() {}
    virtual void doDimensionalLeftShift(unsigned long /*start*/, unsigned long /*end*/) {}
    virtual void doDimensionalRightShift(unsigned long /*start*/, unsigned long /*end*/) {}
    virtual void doDimensionalMutate() {}
    virtual void doDimensionalMorphReset() {}
    virtual void setInitLayer(unsigned long layer) { initLayer = layer; }
    // [main thread] A new, unregistered object with the same per-pattern data and
    // keys, owned by the caller; null when the class cannot be cloned.
    virtual KxInitInterface* createClone() { return nullptr; }

    unsigned long initLayer;
    unsigned long copyKey = kNoKey;
    unsigned long dimensionalCopyKey = kNoKey;
    unsigned long copyStart = 0;
    unsigned long copyEnd = 0;
    bool noInitModule;
};
