/*
 * The data side of an effect instance, answering the host's questions about parameters, values and
 * saved state from one parameter manager. Initialize connects the controller before the effect's
 * own EffectInit runs. UpdateParameterNormalizedValue applies a value, marks the packets that
 * depend on it dirty and counts the change; GenerateCoefficients dispatches them later. Saved
 * state is a single chunk built by AAX_CControlChunk, and restoring it goes through the same
 * update method, so packets and change count follow.
 */
#include "AAX_CEffectParameters.h"

#include "AAX_CControlChunk.h"
#include "AAX_CException.h"
#include "AAX_IController.h"
#include "AAX_SPlugInChunk.h"

#include <cstring>

AAX_CEffectParameters::AAX_CEffectParameters() : mPacketDispatcher(mParameterManager) {}

AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller) {
    // A null controller is accepted; the transport and the automation delegate are then null too.
    mController = controller;
    mTransport = controller != nullptr ? controller->GetTransport() : nullptr;
    mParameterManager.SetAutomationDelegate(controller != nullptr ? controller->GetAutomationDelegate()
                                                                   : nullptr);
    // Everything is connected before EffectInit, so the effect's setup code can already use the
    // controller, transport and dispatcher.
    mPacketDispatcher.Initialize(controller);
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() { return AAX_SUCCESS; }

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* count) const {
    if (count == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_CString* identifier) const {
    if (identifier == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // A fixed identifier, answered without looking whether such a parameter was added.
    identifier->Set(kMasterBypassID);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(std::int32_t index,
                                                         AAX_CString* identifier) const {
    const AAX_IParameter* parameter = mParameterManager.GetParameter(index);
    // An unknown index and a null output share one error code here, unlike in the methods that
    // look up by identifier.
    if (parameter == nullptr || identifier == nullptr) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    identifier->Set(parameter->Identifier());
    return AAX_SUCCESS;
}

namespace {

// Runs `read` on the parameter of that identifier, or answers the id error.
template <class Read>
AAX_Result withParameter(const AAX_CParameterManager& manager, AAX_CParamID id, void* out, Read read) {
    // The identifier is checked before the output pointer, so an unknown id with a null output
    // answers the id error. A null output is caught here, which lets the callers' lambdas write
    // through it unchecked.
    const AAX_IParameter* parameter = manager.GetParameterByID(id);
    if (parameter == nullptr) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    if (out == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Reading may copy strings and so throw; the guard turns that into a result code.
    return AAX_CallGuarded([&] {
        read(*parameter);
        return AAX_Result(AAX_SUCCESS);
    });
}

} // namespace

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, AAX_CString* name) const {
    return withParameter(mParameterManager, id, name, [&](const AAX_IParameter& p) { *name = p.Name(); });
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) const {
    return withParameter(mParameterManager, id, steps, [&](const AAX_IParameter& p) {
        *steps = static_cast<std::int32_t>(p.GetNumberOfSteps());
    });
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const {
    return withParameter(mParameterManager, id, type, [&](const AAX_IParameter& p) { *type = p.GetType(); });
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const {
    return withParameter(mParameterManager, id, automatable,
                         [&](const AAX_IParameter& p) { *automatable = p.Automatable(); });
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const {
    return withParameter(mParameterManager, id, value,
                         [&](const AAX_IParameter& p) { *value = p.GetNormalizedDefaultValue(); });
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const {
    return withParameter(mParameterManager, id, value,
                         [&](const AAX_IParameter& p) { *value = p.GetNormalizedValue(); });
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double normalizedValue,
                                                             std::int32_t maxChars,
                                                             AAX_CString* text) const {
    return withParameter(mParameterManager, id, text, [&](const AAX_IParameter& p) {
        // A value that cannot be shown gives an empty text and still succeeds, so the caller never
        // sees leftover text.
        if (!p.GetStringFromNormalizedValue(normalizedValue, maxChars, text)) {
            text->Set("");
        }
    });
}

namespace {

// Runs `act` on the parameter of that identifier, or answers the id error.
template <class Act>
AAX_Result onParameter(const AAX_CParameterManager& manager, AAX_CParamID id, Act act) {
    // The writing counterpart of withParameter. There is no guard here, so an exception from the
    // action reaches the caller.
    AAX_IParameter* parameter = manager.GetParameterByID(id);
    if (parameter == nullptr) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    act(*parameter);
    return AAX_SUCCESS;
}

} // namespace

// Hands the value to the parameter only. Marking packets and counting the change are done in
// UpdateParameterNormalizedValue.
AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value) {
    return onParameter(mParameterManager, id, [&](AAX_IParameter& p) { p.SetNormalizedValue(value); });
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id) {
    return onParameter(mParameterManager, id, [](AAX_IParameter& p) { p.Touch(); });
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id) {
    return onParameter(mParameterManager, id, [](AAX_IParameter& p) { p.Release(); });
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                                AAX_EUpdateSource /*source*/) {
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    // The parameter's own value is compared before and after, not the requested one, because the
    // parameter may adjust it. If an on/off parameter maps its values with
    // AAX_CBinaryTaperDelegate, 0.7 becomes 1.0; when it was already on, nothing is marked or
    // counted.
    const double before = parameter->GetNormalizedValue();
    parameter->UpdateNormalizedValue(value);
    if (parameter->GetNormalizedValue() != before) {
        mPacketDispatcher.SetDirty(id);
        // Relaxed order is enough because the counter stands alone: it tells that something
        // changed and publishes no other data.
        mNumPlugInChanges.fetch_add(1, std::memory_order_relaxed);
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(std::int32_t* changes) const {
    if (changes == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *changes = mNumPlugInChanges.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}

// Updates only mark packets, so several updates before one call here share a single dispatch.
AAX_Result AAX_CEffectParameters::GenerateCoefficients() { return mPacketDispatcher.Dispatch(); }

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const {
    if (count == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const {
    if (id == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // There is one chunk, so 0 is the only valid index.
    if (index != 0) {
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *id = AAX_CControlChunk::kID;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const {
    if (size == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *size = 0;
    // The size is already 0 at this point, so an unknown id does not leave an old number in the
    // output.
    if (id != AAX_CControlChunk::kID) {
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    return AAX_CallGuarded([&]() -> AAX_Result {
        // Builds the whole chunk just to measure it. The length depends on the identifiers and not
        // on the values, so a value changing before GetChunk does not alter it.
        const std::size_t bytes = AAX_CControlChunk::Build(mParameterManager).size();
        // The chunk's fSize is a signed 32-bit number, so anything above its maximum could not be
        // stored there.
        if (bytes > 0x7FFFFFFFu) {
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        }
        *size = static_cast<std::uint32_t>(bytes);
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const {
    if (chunk == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (id != AAX_CControlChunk::kID) {
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    return AAX_CallGuarded([&]() -> AAX_Result {
        const std::vector<unsigned char> bytes = AAX_CControlChunk::Build(mParameterManager);
        // On entry fSize is the room in fData, on success the bytes written, so the caller must
        // set it first, for example from GetChunkSize. The negative test comes before the cast,
        // which would turn -1 into a huge capacity.
        if (chunk->fSize < 0 || bytes.size() > static_cast<std::size_t>(chunk->fSize)) {
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        }
        // The chunk is written only after the size check, so a refused call leaves it as it was.
        chunk->fChunkID = id;
        chunk->fVersion = AAX_CControlChunk::kVersion;
        chunk->fSize = static_cast<std::int32_t>(bytes.size());
        std::memcpy(chunk->fData, bytes.data(), bytes.size());
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
    if (chunk == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (id != AAX_CControlChunk::kID) {
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    // Refused before the cast to an unsigned size, where a negative number would look like an
    // enormous chunk.
    if (chunk->fSize < 0) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    return AAX_CallGuarded([&]() -> AAX_Result {
        std::vector<std::pair<std::string, double>> values;
        const AAX_Result parsed =
            AAX_CControlChunk::Parse(chunk->fData, static_cast<std::size_t>(chunk->fSize), values);
        // The chunk is parsed completely before any parameter is touched, so bad data leaves the
        // current values in place.
        if (parsed != AAX_SUCCESS) {
            return parsed;
        }
        // Values are applied in chunk order, so the last of two entries with the same identifier
        // wins. Parameters the chunk does not mention keep their current value rather than going
        // back to the default.
        for (const auto& [identifier, value] : values) {
            // Identifiers this effect does not have are passed over, so a chunk saved with a
            // different set of parameters still restores the ones in common.
            if (mParameterManager.GetParameterByID(identifier.c_str()) != nullptr) {
                UpdateParameterNormalizedValue(identifier.c_str(), value, AAX_eUpdateSource_Chunk);
            }
        }
        return AAX_SUCCESS;
    });
}
