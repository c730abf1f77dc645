/*
 * Passes the host's calls on to the owned effect inside AAX_CallGuarded, so the effect's own
 * result code comes back unless something is thrown. Numbers and chunks go straight through: the
 * effect writes to the host's own pointers. Texts take a longer way, because the effect answers
 * with an AAX_CString while the host reads a char buffer: textQuery collects the answer, then
 * copyText checks its length and copies it. The class factory makes the object with new, and it
 * lives until Release.
 */
#include "AAX_CACFEffectParameters.h"

#include "AAX_CBundle.h"
#include "AAX_CException.h"

#include <cstring>

namespace {

// A text into the host's buffer; fails, leaving an empty text, when it does
// not fit.
AAX_Result copyText(const AAX_CString& text, char* buffer, std::int32_t capacity) {
    // Must come before the length test: a negative capacity cast to size_t would turn into a huge
    // one and let any text pass.
    if (buffer == nullptr || capacity <= 0) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // The terminating zero counts too: a text of 7 characters needs a capacity of 8, and with 7 it
    // is refused whole, not cut short.
    if (text.Length() + 1 > static_cast<std::size_t>(capacity)) {
        buffer[0] = '\0';
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    std::memcpy(buffer, text.Get(), text.Length() + 1);
    return AAX_SUCCESS;
}

// Runs a text query and copies its answer out.
template <class Query>
AAX_Result textQuery(char* buffer, std::int32_t capacity, Query query) {
    return AAX_CallGuarded([&]() -> AAX_Result {
        // The effect writes into this local text, so the host's buffer is touched only once the
        // query has returned.
        AAX_CString text;
        const AAX_Result result = query(&text);
        if (result != AAX_SUCCESS) {
            // The effect's own code is returned even when the buffer is unusable; copyText reports
            // a bad buffer only after a query that succeeded.
            if (buffer != nullptr && capacity > 0) {
                buffer[0] = '\0';
            }
            return result;
        }
        return copyText(text, buffer, capacity);
    });
}

} // namespace

AAX_CACFEffectParameters::AAX_CACFEffectParameters(std::unique_ptr<AAX_IEffectParameters> effect)
    : mEffect(std::move(effect)) {
    // Counted once per handle; the destructor makes the matching call, so the two must stay
    // paired.
    AAX_CBundle::ObjectCreated();
}

AAX_CACFEffectParameters::~AAX_CACFEffectParameters() { AAX_CBundle::ObjectDestroyed(); }

AAX_Result AAX_CACFEffectParameters::Initialize(AAX_IController* controller) {
    return AAX_CallGuarded([&] { return mEffect->Initialize(controller); });
}

AAX_Result AAX_CACFEffectParameters::Uninitialize() {
    return AAX_CallGuarded([&] { return mEffect->Uninitialize(); });
}

void AAX_CACFEffectParameters::Release() {
    // The object must have come from new, and nothing may touch a member after the delete. The
    // guard's result is dropped, since Release has none to give.
    AAX_CallGuarded([&] {
        delete this;
        return AAX_Result(AAX_SUCCESS);
    });
}

AAX_Result AAX_CACFEffectParameters::GetNumberOfParameters(std::int32_t* count) {
    return AAX_CallGuarded([&] { return mEffect->GetNumberOfParameters(count); });
}

AAX_Result AAX_CACFEffectParameters::GetMasterBypassParameter(char* id, std::int32_t capacity) {
    return textQuery(id, capacity, [&](AAX_CString* text) { return mEffect->GetMasterBypassParameter(text); });
}

AAX_Result AAX_CACFEffectParameters::GetParameterIDFromIndex(std::int32_t index, char* id, std::int32_t capacity) {
    return textQuery(id, capacity,
                     [&](AAX_CString* text) { return mEffect->GetParameterIDFromIndex(index, text); });
}

AAX_Result AAX_CACFEffectParameters::GetParameterName(AAX_CParamID id, char* name, std::int32_t capacity) {
    return textQuery(name, capacity, [&](AAX_CString* text) { return mEffect->GetParameterName(id, text); });
}

AAX_Result AAX_CACFEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) {
    return AAX_CallGuarded([&] { return mEffect->GetParameterNumberOfSteps(id, steps); });
}

AAX_Result AAX_CACFEffectParameters::GetParameterType(AAX_CParamID id, std::int32_t* type) {
    return AAX_CallGuarded([&]() -> AAX_Result {
        if (type == nullptr) {
            return AAX_ERROR_NULL_OBJECT;
        }
        // The effect fills an AAX_EParameterType while the host's pointer is to a plain int32,
        // hence the local; the host's value is written only on success.
        AAX_EParameterType value = AAX_eParameterType_Continuous;
        const AAX_Result result = mEffect->GetParameterType(id, &value);
        if (result == AAX_SUCCESS) {
            *type = value;
        }
        return result;
    });
}

AAX_Result AAX_CACFEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) {
    return AAX_CallGuarded([&] { return mEffect->GetParameterIsAutomatable(id, automatable); });
}

AAX_Result AAX_CACFEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) {
    return AAX_CallGuarded([&] { return mEffect->GetParameterDefaultNormalizedValue(id, value); });
}

AAX_Result AAX_CACFEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) {
    return AAX_CallGuarded([&] { return mEffect->GetParameterNormalizedValue(id, value); });
}

// Two separate limits: maxChars goes to the effect, capacity is checked here against what the
// effect answered. With both at 8, an answer of 8 characters fails, as it needs 9 bytes.
AAX_Result AAX_CACFEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double normalizedValue,
                                                                std::int32_t maxChars, char* text,
                                                                std::int32_t capacity) {
    return textQuery(text, capacity, [&](AAX_CString* out) {
        return mEffect->GetParameterStringFromValue(id, normalizedValue, maxChars, out);
    });
}

// The source is handed on unchanged, so telling a chunk's update from a parameter's is left to the
// effect.
AAX_Result AAX_CACFEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                                   AAX_EUpdateSource source) {
    return AAX_CallGuarded([&] { return mEffect->UpdateParameterNormalizedValue(id, value, source); });
}

AAX_Result AAX_CACFEffectParameters::GetNumberOfChanges(std::int32_t* changes) {
    return AAX_CallGuarded([&] { return mEffect->GetNumberOfChanges(changes); });
}

AAX_Result AAX_CACFEffectParameters::GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data,
                                                  std::uint32_t* written) {
    return AAX_CallGuarded([&] { return mEffect->GetCustomData(type, size, data, written); });
}

AAX_Result AAX_CACFEffectParameters::GenerateCoefficients() {
    return AAX_CallGuarded([&] { return mEffect->GenerateCoefficients(); });
}

AAX_Result AAX_CACFEffectParameters::GetNumberOfChunks(std::int32_t* count) {
    return AAX_CallGuarded([&] { return mEffect->GetNumberOfChunks(count); });
}

AAX_Result AAX_CACFEffectParameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) {
    return AAX_CallGuarded([&] { return mEffect->GetChunkIDFromIndex(index, id); });
}

AAX_Result AAX_CACFEffectParameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) {
    return AAX_CallGuarded([&] { return mEffect->GetChunkSize(id, size); });
}

// The chunk is neither copied nor checked here; its identifier and size are the effect's to judge,
// as in SetChunk.
AAX_Result AAX_CACFEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) {
    return AAX_CallGuarded([&] { return mEffect->GetChunk(id, chunk); });
}

AAX_Result AAX_CACFEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
    return AAX_CallGuarded([&] { return mEffect->SetChunk(id, chunk); });
}
