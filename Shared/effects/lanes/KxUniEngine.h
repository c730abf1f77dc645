// lanes/: the fourteen lane effects of the sequencer and the stages only they use.
//
// An empty engine base: it owns its own engine context and offers block
// processing, parameters, their texts and chunk storage as virtual operations
// that do nothing until a concrete engine overrides them. A rate or tempo
// change re-runs the engine's init.
#pragma once

#include "KxSystemInfo.h"

class KxChunk;

class KxUniEngine {
public:
    // [main thread] Builds the context with a block size of 4 and no managers.
    KxUniEngine();
    virtual ~KxUniEngine() = default;
    KxUniEngine(const KxUniEngine&) = delete;
    KxUniEngine& operator=(const KxUniEngine&) = delete;

    // [audio thread] Processes in place; no allocation.
    virtual void blockprocess(float* left, float* right, int frames);
    virtual void setparameter(int index, float value);
    // [main thread] Prepares the engine for the context's rate and tempo.
    virtual void init();
    virtual void onSRateChanged();
    virtual void onBPMChanged();
    virtual void idle();
    virtual void setParameter(int index, float value);
    virtual float getParameter(int index);
    // Each leaves the text as it is unless an engine has something to say.
    virtual void getParameterLabel(int index, char* text);
    virtual void getParameterDisplay(int index, char* text);
    virtual void getParameterName(int index, char* text);
    virtual void load(KxChunk& chunk, int flags);
    virtual void save(KxChunk& chunk, int flags);

    KxSystemInfo& context() { return systemInfo; }

protected:
    KxSystemInfo systemInfo;
};
