// The library's side of the host's handle on an instance's data side: owns
// the effect's AAX_IEffectParameters and forwards every call to it, turning
// whatever is thrown into a result code and texts into the host's buffers.
#pragma once

#include "AAX_IACFEffectParameters.h"
#include "AAX_IEffectParameters.h"

#include <memory>

// Stands between a host, which knows only the AAX_IACFEffectParameters interface, and the effect's
// own object, which it keeps for its whole life. The effect must not be null, as the calls use it
// without a test; the class factory turns a null one away before making the handle. The view's
// handle casts the interface back to this class to reach Effect(), so a data side of another class
// cannot be paired with it. That pointer is only lent: it is dead once Release has deleted the
// handle, and a view that keeps it must stop using it before then.
class AAX_CACFEffectParameters final : public AAX_IACFEffectParameters {
public:
    explicit AAX_CACFEffectParameters(std::unique_ptr<AAX_IEffectParameters> effect);
    ~AAX_CACFEffectParameters();
    AAX_CACFEffectParameters(const AAX_CACFEffectParameters&) = delete;
    AAX_CACFEffectParameters& operator=(const AAX_CACFEffectParameters&) = delete;

    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result Uninitialize() override;
    void Release() override;

    AAX_Result GetNumberOfParameters(std::int32_t* count) override;
    AAX_Result GetMasterBypassParameter(char* id, std::int32_t capacity) override;
    AAX_Result GetParameterIDFromIndex(std::int32_t index, char* id, std::int32_t capacity) override;
    AAX_Result GetParameterName(AAX_CParamID id, char* name, std::int32_t capacity) override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) override;
    AAX_Result GetParameterType(AAX_CParamID id, std::int32_t* type) override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) override;
    AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue, std::int32_t maxChars,
                                           char* text, std::int32_t capacity) override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result GetNumberOfChanges(std::int32_t* changes) override;
    AAX_Result GenerateCoefficients() override;
    AAX_Result GetNumberOfChunks(std::int32_t* count) override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) override;
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    AAX_Result GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data, std::uint32_t* written) override;

    // The effect, for the view of the same instance.
    AAX_IEffectParameters* Effect() const { return mEffect.get(); }

private:
    // Set once by the constructor and freed with the handle. Being a unique_ptr, it gives the
    // effect a single owner, so code that takes the pointer from Effect() must not delete it.
    std::unique_ptr<AAX_IEffectParameters> mEffect;
};
