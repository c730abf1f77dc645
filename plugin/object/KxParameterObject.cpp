/*
 * Sets up a parameter record in its neutral state and writes its current value to the settings
 * store as text.
 */
#include "KxParameterObject.h"

#include "KxChunkableClass.h"
#include "KxRegistry.h"

#include <cstdio>

// A regEntry of -1 matches neither global option, so a new record mirrors none.
KxParameterObject::KxParameterObject(int snapId_, int paramId_, int kind_, float* value_,
                                     KxChunkableClass* object_, const char* name_,
                                     const char* label_, unsigned flags_, float randomRange_)
    : snapId(snapId_), paramId(paramId_), kind(kind_), value(value_), randomRange(randomRange_),
      resetValue(0.0f), object(object_), valueFilter(nullptr), name(name_ ? name_ : ""),
      label(label_ ? label_ : ""), lock(nullptr), flags(flags_), resetLayer(0), regEntry(-1),
      registryBacked(0), registryAsString(0), hostCategory(0)
{
}

void KxParameterObject::saveToRegistry()
{
    // A text-backed record ends here even without a preset name; it never falls back to its float.
    if (registryAsString) {
        const char* text = object ? object->getPresetNamePtr() : nullptr;
        if (text)
            setkeyvalue(name.c_str(), text);
        return;
    }
    if (!value)
        return;
    // The longest float, about 3.4e38 with sign and six decimals, needs 48 characters with the
    // terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(*value));
    setkeyvalue(name.c_str(), text);
}
