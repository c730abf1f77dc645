// A stereo feedback delay whose repeats can be shifted in pitch by up to an octave
// down or up. Each side has its own time (straight sync, straight/triplet/dotted sync
// or free); the pitched output is fed back; one of 18 filters colours what enters the
// line, its cutoff following the pitch control or replacing the shift; a gate can chop
// the input in tempo. Two read heads per side drift against the write head and are
// cross-faded by a 2048-sample triangle; a fast limiter keeps the pitched output under
// full scale; a time change fades its side out and in again. An embedded dry/wet
// mixer mixes the result with the input.
#pragma once

#include "KxAligned.h"
#include "KxArray.h"
#include "KxDSPWindow.h"
#include "KxDirectFilter.h"
#include "KxDryWetMixer.h"
#include "KxEffect.h"

#include <cstdint>
#include <string>
#include <vector>

class KxSystemInfo;

// A value moved per sample by a fixed step that clock() derives from the context's
// ramp factor; a step under 1e-8 lands it on the target.
struct KxPitchDelaySmoother {
    explicit KxPitchDelaySmoother(KxSystemInfo& info) : context(&info) {}
    void clock();
    void jump(double value) {
        target = current = value;
        step = 0.0;
    }

    KxSystemInfo* context;
    double target = 0.0;
    double current = 0.0;
    double step = 0.0;
};

class KxPitchDelayGyrelle : public KxEffect, public KxAligned {
public:
    enum Attribute { kLeftSync = 0, kRightSync = 1, kGate = 2, kFilterType = 3 };
    enum SyncMode { kSync = 0, kSyncTP = 1, kFree = 2 };
    static constexpr int kFilterTypes = 19;
    static constexpr double kHeadSpan = 2048.0;
    static constexpr float kHeadOffset = 1024.0f;

    // [main thread] Allocates the block buffers and the four-beat delay lines; joins the
    // tempo listeners when the context has them.
    KxPitchDelayGyrelle(long id, KxSystemInfo& info, KxPowerSyncList* syncList);
    ~KxPitchDelayGyrelle() override;

    void onBPMChange() override;                                        // [audio thread] may grow the lines
    void onSRATEChange() override;                                      // [main thread] may allocate
    void blockprocess(float* left, float* right, int n) override;      // [audio thread] no allocation
    void setParameter(unsigned int index, float value) override;      // [any thread]
    void setAttribute(int attribute, int value) override;              // [any thread]
    int getAttribute(int attribute) const override;                    // [any thread]
    void getAttributeOptions(int attribute, std::vector<std::string>& options) override;  // [main thread]
    void reset() override;                                              // does nothing
    void clock() override;                                              // [audio thread] once per tick
    bool prepare() override;                                            // [audio thread] no allocation
    void unprepare() override;                                          // does nothing
    void setdrywet(float amount) override;                              // [any thread] to the mixer
    using KxEffect::getParameterValueString;
    void getParameterValueString(unsigned int index, float value, char* text) override;  // [any thread]

    // [any thread] Samples of a side's time for the mirrored knob value w = 1 - v,
    // without the 1024 the read heads need; 0 for modes above 2.
    static uint32_t getSamplesForSyncMode(unsigned int mode, const KxSystemInfo& context, float w);
    // [any thread] The text of a side's time for w = 1 - v. Free times are written into
    // a buffer of the calling thread that its next call overwrites; "." for other modes.
    const char* getTextForSyncMode(unsigned int mode, float w);

    // [any thread] The option name of a filter type ("Pitch" for 0).
    static const char* filterTypeName(int type);
    // [any thread] The direct filter's mode that a filter type drives.
    static int filterModeForType(int type);
    // [any thread] Speed of the read heads against the write head, minus 1: 0.5 down
    // to an octave below, 1 up to an octave above; 0 for the types that do not shift.
    static double pitchSpeed(int type, float pitch);

    KxShared<int> leftSyncMode = 0;
    KxShared<int> rightSyncMode = 0;
    KxShared<int> gateMode = 0;
    KxShared<int> filterType = 0;
    KxShared<int> filterMode = 0;
    KxDSPWindow window{32};
    KxDryWetMixer mixer;
    float* blockLeft = nullptr;
    float* blockRight = nullptr;
    int blockCapacity = 0;
    KxArray<float> lineLeft;
    KxArray<float> lineRight;
    int32_t lineLength = 0;
    int32_t writePosition = 0;
    int32_t gateCounter = 0;
    KxPitchDelaySmoother leftFade;
    KxPitchDelaySmoother rightFade;
    KxPitchDelaySmoother feedback;
    float leftDelay = 0.0f;
    float rightDelay = 0.0f;
    float gateFadeIn = 1.0f;
    double leftEnvelope = 0.0, leftAttack = 0.0, leftRelease = 0.0;
    double rightEnvelope = 0.0, rightAttack = 0.0, rightRelease = 0.0;
    KxDirectFilter filter;
    double phase[2] = {0.0, 0.0};

private:
    // A side's time in samples (mapped time plus 1024) from its knob and sync mode.
    float delayFor(unsigned int index) const;
    // The cutoff knob value and the resonance of the current filter type.
    float cutoffValue(int type) const;
    static float resonanceForType(int type) { return type % 2 == 1 ? 0.74f : 0.99f; }
    void run(float* left, float* right, int n);
};
