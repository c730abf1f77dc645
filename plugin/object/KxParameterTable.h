// The product's parameter table as data: one row per parameter record in construction order,
// the records reset before a whole preset is read, and the snapshot layers. The plug-in object
// builds its records, lists and layer descriptors from these rows and nothing else.
#pragma once

#include <array>
#include <cstddef>

// What a record's value lives in once the plug-in object has wired it.
enum class KxParameterBinding : unsigned char
{
    Float,          // a float member of the plug-in object
    SwitchBlock,    // the first field of a sub-page or mode switch block (value, index, key masks)
    SelectorBlock,  // the first field of the filter-type selector block
    MouseArea,      // a mouse-area object (seven bound floats)
    ZoneContainer,  // a lane's zone container
    StepTable,      // a step table
};

struct KxParameterRow
{
    int paramId;                 // parameter entry, control tag and, below 117, host index
    int snapId;                  // preset identifier; -1: never stored, so in no layer list
    const char* name;            // exactly as shown to hosts, trailing blanks included
    KxParameterBinding binding;
    float startValue;            // written into the bound float; meaningless for objects
    bool isSwitch;               // the host sees a two-state parameter
    unsigned laneLayer;          // the effect layer that also stores the record; 0: only the whole preset

    bool boundToFloat() const
    {
        return binding == KxParameterBinding::Float || binding == KxParameterBinding::SwitchBlock ||
               binding == KxParameterBinding::SelectorBlock;
    }
};

struct KxResetRow
{
    int paramId;
    float resetValue;
    int resetLayer;
};

struct KxLayerRow
{
    const char* name;      // also the layer's preset sub-folder
    unsigned layerId;
    bool userSaveFolder;
};

struct KxParameterTable
{
    static constexpr std::size_t kRecordCount = 274;
    static constexpr int kHostParameterCount = 117;
    static constexpr std::size_t kLayerCount = 15;
    static constexpr int kHighestParamId = 550;
    static constexpr const char* kLayerDescription = "Preset File";

    // Construction order; the whole-preset order is this order without the unstored rows.
    static const std::array<KxParameterRow, kRecordCount> rows;
    // In the order the reset walk visits them.
    static const std::array<KxResetRow, 3> resetRows;
    // In the order the plug-in object keeps its layer descriptors (not the layer number order).
    static const std::array<KxLayerRow, kLayerCount> layerRows;

    // Position of the row with this parameter identifier, or -1. [any thread]
    static int rowOfParamId(int paramId);
};
