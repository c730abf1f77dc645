// Root of every audio effect: the normalised parameter table with names and
// defaults, the mix gains, the engine context and the tempo-sync lists, and the
// one fixed set of virtual operations through which the engine drives an effect.
#pragma once

#include "KxShared.h"
#include "KxSyncList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

class KxSystemInfo;
class KxMemoryManager;
class KxPowerSyncList;
class KxChunk;

class KxEffect {
public:
    // Text buffers handed to the name and value-text operations hold at least
    // this many bytes; longer texts are cut.
    static constexpr size_t kTextSize = 32;
    static constexpr size_t kNameSize = 36;

    // [main thread] Allocates the three tables only for a non-zero count.
    KxEffect(int id, int parameterCount, KxSystemInfo& info, KxPowerSyncList* syncLists);
    KxEffect(const KxEffect&) = delete;
    KxEffect& operator=(const KxEffect&) = delete;

    // The virtual operations keep this order.
    virtual ~KxEffect();
    virtual KxEffect* getFX(int index);
    virtual void setName(const char* text);                          // [main thread]
    virtual void onBPMChange();                                      // [audio thread] may grow buffers
    virtual void onSRATEChange();                                    // [main thread] may allocate
    virtual void onBlockSizeChange();
    virtual void process(float* left, float* right);                 // [audio thread]
    virtual void blockprocess(float* left, float* right, int frames);    // [audio thread] no allocation
    virtual void blockprocessWet(float* left, float* right, int frames); // [audio thread] no allocation
    virtual void setParameter(unsigned index, float value);          // [any thread]
    virtual void setAttribute(int attribute, int value);
    virtual int getAttribute(int attribute) const;
    virtual void getAttributeOptions(int attribute, std::vector<std::string>& options);
    virtual float getSilenceValue(int) const;
    virtual bool hasAttribute(int attribute) const;
    virtual void setEffectAttribute(int value);
    virtual int getEffectAttribute() const;
    virtual bool hasEffectAttribute() const;
    virtual void getParameterName(unsigned index, char* out);       // [main thread]
    virtual const char* getParameterName(unsigned index);           // [main thread]
    virtual void reset();                                            // [main thread]
    virtual void clock();                                            // [audio thread] once per tick
    virtual bool prepare();
    virtual bool prepareWithTotalRunTime(double totalRunTime, bool flag);
    virtual void unprepare();
    virtual bool needsClock() const;
    virtual void setNote(unsigned, unsigned);
    virtual void setGate(unsigned);
    virtual void setdrywet(float amount);                            // [audio thread]
    virtual float getDefaultValue(int index) const;
    virtual int read(KxChunk& chunk, bool skip);
    virtual void write(KxChunk& chunk);
    virtual void setMemReset(KxMemoryManager* manager);
    virtual void getParameterValueString(unsigned index, float value, char* out);  // [main thread]
    virtual void getParameterValueStringWithMode(unsigned index, char mode, float value, char* out);
    virtual bool getBipolarDisplay(unsigned index);
    virtual void setSyncMode(KxSyncFilter mode);
    virtual void fillParamMenu(unsigned index, std::vector<std::string>& entries) const;
    virtual float getNumSteps(unsigned index, int) const;

    // The value text of the stored value of that index.
    void getParameterValueString(unsigned index, char* out);
    // Re-applies every stored value through setParameter, index 0 first.
    void resetParameter();
    // Makes every ramp and glide land on its target at the next clock().
    void bruteForceReset();

    // [any thread] What an effect derives its sound from when a value arrives: the value
    // within 0..1, and the parameter's default for a value that is no number. The raw
    // value is stored as it came; what is derived from it stays inside every buffer,
    // table and gain that the range 0..1 gives.
    float boundedValue(unsigned index, float value) const {
        if (std::isnan(value)) value = index < static_cast<unsigned>(parameterCount) ? defaults[index] : 0.0f;
        return std::clamp(value, 0.0f, 1.0f);
    }

    // [any thread] The list that the sync mode selects from the sync lists;
    // null without lists (or before the process-wide lists are built).
    const KxSyncList* currentSyncList() const;

    // Written by whichever thread sets a parameter, read by the audio thread.
    KxShared<float>* values = nullptr;
    float gain = 0.5f;
    // The mix the engine sets each tick; an effect deriving its ramps where a parameter
    // arrives reads it on that thread too.
    KxShared<float> dryGain = 0.70710677f;
    KxShared<float> wetGain = 0.70710677f;
    float dryWetAmount = 0.5f;
    int failed = 0;
    char name[kNameSize];
    char** names = nullptr;
    float* defaults = nullptr;
    int id;
    int parameterCount;
    KxSystemInfo* systemInfo;
    KxMemoryManager* memoryManager;
    KxSyncFilter syncMode = kSyncFilterFull;
    KxPowerSyncList* syncLists;

protected:
    // Sets a parameter's name (cut to 31 characters) and default.
    void describeParameter(unsigned index, const char* text, float defaultValue);
};
