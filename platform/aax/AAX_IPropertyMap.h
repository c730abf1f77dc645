// A set of numbered properties describing an effect or one of its render
// procedures (codes, stem formats, abilities).
#pragma once

#include "AAX.h"

class AAX_IPropertyMap {
public:
    // [main thread] adding a property again replaces its value.
    virtual bool AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
    virtual bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const = 0;

protected:
    ~AAX_IPropertyMap() = default;
};
