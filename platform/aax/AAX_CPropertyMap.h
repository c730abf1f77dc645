// The library's property map: properties in the order they were first added.
#pragma once

#include "AAX_IPropertyMap.h"
#include "AAX_SDescriptionData.h"

class AAX_CPropertyMap final : public AAX_IPropertyMap {
public:
    bool AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;
    bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const override;
    const AAX_SPropertyList& Properties() const { return mProperties; }

private:
    AAX_SPropertyList mProperties;
};
