// The parameters of one effect, in the order they were added. The manager owns
// them: a removed parameter is deleted. Identifiers are unique.
#pragma once

#include "AAX.h"
#include "AAX_IParameter.h"

#include <memory>
#include <vector>

class AAX_IAutomationDelegate;

class AAX_CParameterManager {
public:
    AAX_CParameterManager() = default;
    AAX_CParameterManager(const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

    // [main thread] takes ownership. A null parameter, or one whose identifier
    // is already held, is refused (and deleted).
    AAX_Result AddParameter(AAX_IParameter* parameter);
    // [main thread] deletes the parameter; unknown identifiers change nothing.
    AAX_Result RemoveParameterByID(AAX_CParamID identifier);
    void RemoveAllParameters();

    // [main thread]
    std::int32_t NumParameters() const { return static_cast<std::int32_t>(mParameters.size()); }
    // Null when the index is out of range.
    AAX_IParameter* GetParameter(std::int32_t index) const;
    // Null when no parameter has that identifier.
    AAX_IParameter* GetParameterByID(AAX_CParamID identifier) const;
    std::int32_t GetParameterIndex(AAX_CParamID identifier) const;

    // [main thread] given to every parameter held now and added later.
    void SetAutomationDelegate(AAX_IAutomationDelegate* delegate);

private:
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
    AAX_IAutomationDelegate* mDelegate = nullptr;
};
