// library/: the library's further effects (amp, chorus, flanger, EQ, tone, maximiser,
// reverb, crushers, filters, mixers, oversamplers).
//
// An effect slot that holds several interchangeable effects and passes every effect
// operation on to the current one, so a host can switch between them by index
// without rebuilding its chain. It owns its children. Audio goes through
// blockprocessWet only: the owner does its own dry/wet mixing. Until a child is made
// current every forwarded operation gives a neutral result (no processing, empty
// names, zero values).
#pragma once

#include "KxEffect.h"

#include <atomic>
#include <string>
#include <vector>

class KxEffectContainer : public KxEffect {
public:
    // [main thread]
    KxEffectContainer(int id, int parameterCount, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxEffectContainer() override;

    // [main thread] Takes ownership; the current child does not change.
    void addFX(KxEffect* fx);
    // [main thread] Ignored for an index outside the list.
    void setCurrentFX(int index);
    // [main thread] Appends each child's effect name, in list order.
    void getFXNames(std::vector<std::string>& names) const;
    // [any thread] The current child's dry/wet amount; 0 without one.
    float getDryWet() const;
    // [main thread] The current child's stored value at index, as its own text.
    void getParameterValueString(unsigned index, char* out);

    // -1: the current child; 0..count-1: that child; otherwise null.
    KxEffect* getFX(int index) override;
    void blockprocessWet(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;
    void setAttribute(int attribute, int value) override;
    int getAttribute(int attribute) const override;
    void getAttributeOptions(int attribute, std::vector<std::string>& options) override;
    void getParameterName(unsigned index, char* out) override;
    const char* getParameterName(unsigned index) override;
    void reset() override;
    void clock() override;                                                 // [audio thread]
    bool prepare() override;
    bool prepareWithTotalRunTime(double totalRunTime, bool flag) override;
    void unprepare() override;
    // True as soon as one child, current or not, needs the clock.
    bool needsClock() const override;
    void setNote(unsigned note, unsigned velocity) override;
    void setGate(unsigned gate) override;
    void setdrywet(float amount) override;
    float getDefaultValue(int index) const override;
    // Every child, current or not; the container's own manager stays as it is.
    void setMemReset(KxMemoryManager* manager) override;
    void getParameterValueString(unsigned index, float value, char* out) override;
    void getParameterValueStringWithMode(unsigned index, char mode, float value, char* out) override;
    bool getBipolarDisplay(unsigned index) override;
    // Stored here and handed to the current child, which re-derives from its own values.
    void setSyncMode(KxSyncFilter mode) override;

    std::vector<KxEffect*> children;
    // Switched from the editor or host thread while the audio thread forwards.
    std::atomic<KxEffect*> current{nullptr};

private:
    KxEffect* now() const { return current.load(std::memory_order_acquire); }
};
