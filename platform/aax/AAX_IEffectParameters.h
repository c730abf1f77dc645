// The data side of one effect instance as the library drives it for the host:
// lifecycle, parameters, automation, packets and state chunks. Effects derive
// from AAX_CEffectParameters, which implements all of it.
#pragma once

#include "AAX.h"
#include "AAX_CString.h"

struct AAX_SPlugInChunk;
class AAX_IController;

class AAX_IEffectParameters {
public:
    virtual ~AAX_IEffectParameters() = default;

    // [main thread] lifecycle.
    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;

    // [main thread] parameters.
    virtual AAX_Result GetNumberOfParameters(std::int32_t* count) const = 0;
    virtual AAX_Result GetMasterBypassParameter(AAX_CString* identifier) const = 0;
    virtual AAX_Result GetParameterIDFromIndex(std::int32_t index, AAX_CString* identifier) const = 0;
    virtual AAX_Result GetParameterName(AAX_CParamID id, AAX_CString* name) const = 0;
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) const = 0;
    virtual AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const = 0;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue,
                                                   std::int32_t maxChars, AAX_CString* text) const = 0;

    // [main thread] automation: the effect's own changes go to the host, the
    // host's changes come in through the update.
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                      AAX_EUpdateSource source) = 0;
    virtual AAX_Result GetNumberOfChanges(std::int32_t* changes) const = 0;

    // [audio thread] posts the dirty packets into the context's data ports.
    virtual AAX_Result GenerateCoefficients() = 0;

    // [main thread, or any thread the host saves from] state chunks.
    virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const = 0;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;

    // [main thread] data under a type of the effect's own; see
    // AAX_IACFEffectParameters::GetCustomData.
    virtual AAX_Result GetCustomData(AAX_CTypeID /*type*/, std::uint32_t /*size*/, void* /*data*/,
                                     std::uint32_t* /*written*/) const {
        return AAX_ERROR_UNIMPLEMENTED;
    }
};
