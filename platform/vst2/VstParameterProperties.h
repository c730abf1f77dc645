// The VST 2 descriptions of one parameter and of one input or output pin,
// which a plug-in fills in when a host asks.
#pragma once

#include "AEffect.h"

enum VstParameterFlags : VstInt32 {
    kVstParameterIsSwitch = 1 << 0,
};

struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    VstInt32 flags;
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[8];
    VstInt16 displayIndex;
    VstInt16 category;
    VstInt16 numParametersInCategory;
    VstInt16 reserved; // the maker's embedding host reads a host category here
    char categoryLabel[24];
    char future[16];
};

enum VstPinPropertiesFlags : VstInt32 {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
};

struct VstPinProperties {
    char label[64];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[8];
    char future[48];
};

static_assert(sizeof(VstParameterProperties) == 152, "parameter properties are 152 bytes");
static_assert(offsetof(VstParameterProperties, reserved) == 110, "reserved short follows the category count");
static_assert(sizeof(VstPinProperties) == 128, "pin properties are 128 bytes");
