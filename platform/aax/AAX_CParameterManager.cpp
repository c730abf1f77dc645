/*
 * Holds the parameters in a vector of owning pointers and finds them by a linear search over their
 * identifiers. Adding, removing and looking up by identifier all rely on GetParameterIndex, where
 * -1 means not found.
 */
#include "AAX_CParameterManager.h"

#include "AAX_CException.h"

#include <cstring>

AAX_Result AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
    // Ownership is taken before any check, so a refusal or an exception also deletes the object.
    // The caller must not use its pointer after a failed call.
    std::unique_ptr<AAX_IParameter> owned(parameter);
    return AAX_CallGuarded([&]() -> AAX_Result {
        if (!owned) {
            return AAX_ERROR_NULL_OBJECT;
        }
        if (GetParameterIndex(owned->Identifier()) >= 0) {
            return AAX_ERROR_DUPLICATE_ID;
        }
        owned->SetAutomationDelegate(mDelegate);
        mParameters.push_back(std::move(owned));
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CParameterManager::RemoveParameterByID(AAX_CParamID identifier) {
    const std::int32_t index = GetParameterIndex(identifier);
    if (index < 0) {
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    // Later parameters move down by one: after removing index 1 of three, the former index 2 is 1.
    // Indexes kept from before must be looked up again.
    mParameters.erase(mParameters.begin() + index);
    return AAX_SUCCESS;
}

void AAX_CParameterManager::RemoveAllParameters() { mParameters.clear(); }

AAX_IParameter* AAX_CParameterManager::GetParameter(std::int32_t index) const {
    if (index < 0 || index >= NumParameters()) {
        return nullptr;
    }
    return mParameters[static_cast<std::size_t>(index)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID identifier) const {
    // An unknown or null identifier gives -1, which GetParameter answers with null.
    return GetParameter(GetParameterIndex(identifier));
}

std::int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID identifier) const {
    if (identifier == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < mParameters.size(); ++i) {
        // Compares the characters, not the pointers, so a caller may pass its own copy of the
        // identifier; case matters.
        if (std::strcmp(mParameters[i]->Identifier(), identifier) == 0) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void AAX_CParameterManager::SetAutomationDelegate(AAX_IAutomationDelegate* delegate) {
    mDelegate = delegate;
    for (auto& parameter : mParameters) {
        parameter->SetAutomationDelegate(delegate);
    }
}
