// The base class of an effect's data side: a parameter manager, a packet
// dispatcher, the host's controller and transport, automation through the
// host, the master-bypass identifier and the library's own state chunk
// ('elck'). Effects override EffectInit and whatever else they need.
#pragma once

#include "AAX_CPacketDispatcher.h"
#include "AAX_CParameterManager.h"
#include "AAX_IEffectParameters.h"

#include <atomic>

class AAX_ITransport;

class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
    // The identifier of the master-bypass parameter this library answers.
    static constexpr const char* kMasterBypassID = "MasterBypassID";

    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // [main thread] keeps the controller, hands the parameters the host's
    // automation delegate, then runs EffectInit and answers its result.
    AAX_Result Initialize(AAX_IController* controller) override;
    // [main thread] does nothing here; answers 0.
    AAX_Result Uninitialize() override;
    // [main thread] the effect's own set-up; does nothing here.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    AAX_Result GetNumberOfParameters(std::int32_t* count) const override;
    AAX_Result GetMasterBypassParameter(AAX_CString* identifier) const override;
    AAX_Result GetParameterIDFromIndex(std::int32_t index, AAX_CString* identifier) const override;
    AAX_Result GetParameterName(AAX_CParamID id, AAX_CString* name) const override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) const override;
    AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue,
                                           std::int32_t maxChars, AAX_CString* text) const override;

    // Ask the host (through the parameter) to set, touch or release; unknown
    // identifiers answer AAX_ERROR_INVALID_PARAMETER_ID.
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
    AAX_Result TouchParameter(AAX_CParamID id) override;
    AAX_Result ReleaseParameter(AAX_CParamID id) override;
    // Stores the value; when it changed, marks the parameter's packet dirty
    // and counts the change. Unknown identifiers answer
    // AAX_ERROR_INVALID_PARAMETER_ID.
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                              AAX_EUpdateSource source) override;
    AAX_Result GetNumberOfChanges(std::int32_t* changes) const override;

    AAX_Result GenerateCoefficients() override;

    // One chunk, 'elck'. Other identifiers: AAX_ERROR_INVALID_CHUNK_ID (and a
    // size of 0).
    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;

    // [any thread] null before Initialize, or when the host has none.
    AAX_IController* Controller() const { return mController; }
    AAX_ITransport* Transport() const { return mTransport; }

protected:
    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;

private:
    AAX_IController* mController = nullptr;
    AAX_ITransport* mTransport = nullptr;
    std::atomic<std::int32_t> mNumPlugInChanges{0};
};
