/*
 * Keeps a list with one entry per property: adding a property again replaces its value in place,
 * and lookups go through AAX_FindProperty.
 */
#include "AAX_CPropertyMap.h"

bool AAX_CPropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value) {
    for (auto& entry : mProperties) {
        if (entry.first == property) {
            entry.second = value;
            return true;
        }
    }
    mProperties.emplace_back(property, value);
    return true;
}

bool AAX_CPropertyMap::GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const {
    return AAX_FindProperty(mProperties, property, value);
}
