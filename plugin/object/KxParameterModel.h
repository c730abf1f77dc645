// The plug-in object's parameter records and the lists over them: every record, the host
// table, one list per snapshot layer, the records reset before a whole preset is read, and
// the layer descriptors. Records and lists are built from KxParameterTable alone; the plug-in
// object's start-up wiring only supplies the floats and objects the records are bound to.
// Filled once during construction, read-only afterwards (from any thread, without locks).
#pragma once

#include "KxParameterObject.h"
#include "KxParameterTable.h"
#include "KxSnapLayerInfo.h"

#include <array>
#include <string>
#include <vector>

class KxChunkableClass;

class KxParameterModel
{
public:
    // Builds the records unbound: kind 1, flags 1, no label, random range 0. Lists stay empty.
    KxParameterModel(); // [main thread]

    KxParameterModel(const KxParameterModel&) = delete;
    KxParameterModel& operator=(const KxParameterModel&) = delete;

    // Files every record in construction order into allParameters, the whole-preset layer,
    // its effect layer and, below 117, the host table. Runs once; later calls do nothing. [main thread]
    void fileParameters();

    // Binds a float-held record (plain float or the first field of a switch or selector block)
    // and writes its start value into the float; switches get the switch flag. False, and
    // nothing changed, for an unknown identifier, an object-bound record or a null float. [main thread]
    bool bindValue(int paramId, float* value);

    // Binds a record that stands for a zone container, step table or mouse area. False, and
    // nothing changed, for an unknown identifier, a float-held record or a null object. [main thread]
    bool bindObject(int paramId, KxChunkableClass* object);

    // Gives the reset records their reset value and layer and lists them in reset order,
    // whatever order they were bound in. Runs once. [main thread]
    void fileResetParameters();

    // Appends the fifteen layer descriptors in their fixed order. Runs once. [main thread]
    void buildLayerInfos();

    // Records are told apart by identifier only (names repeat). Null when no record has it,
    // including every identifier outside the table's range. [any thread]
    KxParameterObject* findByParamId(int paramId);
    const KxParameterObject* findByParamId(int paramId) const;
    KxParameterObject* findBySnapId(int snapId);
    const KxParameterObject* findBySnapId(int snapId) const;

    // Descriptor of layer number layerId (not position), or null. [any thread]
    const KxSnapLayerInfo* layerInfo(unsigned layerId) const;

    std::array<KxParameterObject, KxParameterTable::kRecordCount> parameterRecords;

    std::vector<KxParameterObject*> allParameters;
    std::vector<KxParameterObject*> resetParameters;
    std::array<std::vector<KxParameterObject*>, KxParameterTable::kLayerCount> layerParameters;
    std::array<KxParameterObject*, KxParameterTable::kHostParameterCount> hostParameters{};
    std::vector<KxParameterObject*> registryParameters; // global-setting mirrors; none in this product
    std::vector<KxSnapLayerInfo> layerInfos;
    std::array<std::string, KxParameterTable::kLayerCount> layerPresetNames;

    float ignoreProgramChange = 1.0f; // mirror of the global setting "ignorePrgChange"
    float ccMapRecallIsolate = 0.0f;  // mirror of the global setting "CC Map Recall isolate"
};
