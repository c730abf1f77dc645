// The host's handle on the data side of one effect instance, as the library
// hands it across the plug-in boundary. Texts travel as C strings in the
// caller's buffers; a text that does not fit (with its zero) fails with
// AAX_ERROR_INVALID_ARGUMENT and leaves an empty text. Nothing thrown inside
// the plug-in crosses: failures come back as result codes.
#pragma once

#include "AAX.h"

struct AAX_SPlugInChunk;
class AAX_IController;

class AAX_IACFEffectParameters {
public:
    // [main thread] lifecycle. The controller must outlive the instance.
    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // [main thread] deletes the instance; the handle is gone afterwards.
    virtual void Release() = 0;

    // [main thread] parameters.
    virtual AAX_Result GetNumberOfParameters(std::int32_t* count) = 0;
    virtual AAX_Result GetMasterBypassParameter(char* id, std::int32_t capacity) = 0;
    virtual AAX_Result GetParameterIDFromIndex(std::int32_t index, char* id, std::int32_t capacity) = 0;
    virtual AAX_Result GetParameterName(AAX_CParamID id, char* name, std::int32_t capacity) = 0;
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) = 0;
    virtual AAX_Result GetParameterType(AAX_CParamID id, std::int32_t* type) = 0;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) = 0;
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue,
                                                   std::int32_t maxChars, char* text,
                                                   std::int32_t capacity) = 0;
    // [main thread] a value change from the host (automation, the user).
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                      AAX_EUpdateSource source) = 0;
    virtual AAX_Result GetNumberOfChanges(std::int32_t* changes) = 0;

    // [audio thread] posts dirty packets through the controller; called by
    // the host before each render call.
    virtual AAX_Result GenerateCoefficients() = 0;

    // [any thread the host saves and restores from] state chunks.
    virtual AAX_Result GetNumberOfChunks(std::int32_t* count) = 0;
    virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) = 0;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;

    // [main thread] data the effect offers under a type of its own (for one,
    // AAX_SLoadStatus): at most `size` bytes into `data`, their count into
    // `written`. An effect that knows no such type answers
    // AAX_ERROR_UNIMPLEMENTED, which is also the answer of an effect built
    // before the query existed.
    virtual AAX_Result GetCustomData(AAX_CTypeID /*type*/, std::uint32_t /*size*/, void* /*data*/,
                                     std::uint32_t* /*written*/) {
        return AAX_ERROR_UNIMPLEMENTED;
    }

protected:
    ~AAX_IACFEffectParameters() = default;
};
