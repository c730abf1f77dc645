/*
 * Builds the parameter records from the constant table and files pointers to them in the lists
 * that the rest of the object uses. Record i always belongs to table row i, and both binding and
 * lookup by parameter identifier rely on that shared position. The filing methods and the layer
 * builder use their own filled list as the sign that they have run. Binding works on the records
 * directly, so it does not depend on the lists being filled.
 */
#include "KxParameterModel.h"

#include <utility>

namespace
{
// Records can be neither copied nor moved, so the pack expansion constructs each one in its final
// array slot.
template <std::size_t... I>
std::array<KxParameterObject, sizeof...(I)> makeRecords(std::index_sequence<I...>)
{
    // Every record starts the same way; only the identifiers and the name differ.
    return {{KxParameterObject(KxParameterTable::rows[I].snapId, KxParameterTable::rows[I].paramId,
                               1, nullptr, nullptr, KxParameterTable::rows[I].name, nullptr, 1,
                               0.0f)...}};
}
} // namespace

KxParameterModel::KxParameterModel()
    : parameterRecords(makeRecords(std::make_index_sequence<KxParameterTable::kRecordCount>{}))
{
}

// The stored pointers stay valid because the records sit in a fixed array inside a model that
// cannot be copied.
void KxParameterModel::fileParameters()
{
    if (!allParameters.empty())
        return;
    allParameters.reserve(parameterRecords.size());
    for (std::size_t i = 0; i < parameterRecords.size(); ++i) {
        KxParameterObject* record = &parameterRecords[i];
        const KxParameterRow& row = KxParameterTable::rows[i];
        allParameters.push_back(record);
        // A record with snapId -1 stays in allParameters but enters no layer list.
        if (row.snapId != -1) {
            layerParameters[0].push_back(record);
            // Layer 0 already holds the record, so a laneLayer of 0 must not file it a second
            // time.
            if (row.laneLayer != 0 && row.laneLayer < layerParameters.size())
                layerParameters[row.laneLayer].push_back(record);
        }
        // The host table is indexed by paramId, not by row; a slot whose number no row has stays
        // null.
        if (row.paramId >= 0 && row.paramId < KxParameterTable::kHostParameterCount)
            hostParameters[static_cast<std::size_t>(row.paramId)] = record;
    }
}

// All checks come before the first write, which is what leaves the record unchanged on failure. On
// success the start value overwrites whatever the float held.
bool KxParameterModel::bindValue(int paramId, float* value)
{
    const int position = KxParameterTable::rowOfParamId(paramId);
    if (position < 0 || !value)
        return false;
    const KxParameterRow& row = KxParameterTable::rows[static_cast<std::size_t>(position)];
    if (!row.boundToFloat())
        return false;
    KxParameterObject& record = parameterRecords[static_cast<std::size_t>(position)];
    record.kind = 1;
    record.value = value;
    // Replaces the flags instead of adding a bit: 1 from construction becomes 2.
    if (row.isSwitch)
        record.flags = KxParameterObject::kSwitchFlag;
    *value = row.startValue;
    return true;
}

bool KxParameterModel::bindObject(int paramId, KxChunkableClass* object)
{
    const int position = KxParameterTable::rowOfParamId(paramId);
    if (position < 0 || !object)
        return false;
    if (KxParameterTable::rows[static_cast<std::size_t>(position)].boundToFloat())
        return false;
    KxParameterObject& record = parameterRecords[static_cast<std::size_t>(position)];
    record.kind = 1;
    record.object = object;
    return true;
}

// Each reset row must name a paramId that the table has, because the record found is written to
// directly.
void KxParameterModel::fileResetParameters()
{
    if (!resetParameters.empty())
        return;
    for (const KxResetRow& reset : KxParameterTable::resetRows) {
        KxParameterObject* record = findByParamId(reset.paramId);
        record->resetValue = reset.resetValue;
        record->resetLayer = reset.resetLayer;
        resetParameters.push_back(record);
    }
}

void KxParameterModel::buildLayerInfos()
{
    if (!layerInfos.empty())
        return;
    layerInfos.reserve(KxParameterTable::layerRows.size());
    for (const KxLayerRow& layer : KxParameterTable::layerRows) {
        KxSnapLayerInfo info(layer.name, layer.layerId, false, nullptr, false, layer.userSaveFolder,
                             KxParameterTable::kLayerDescription, false, true);
        layerInfos.push_back(std::move(info));
    }
}

KxParameterObject* KxParameterModel::findByParamId(int paramId)
{
    const int position = KxParameterTable::rowOfParamId(paramId);
    return position < 0 ? nullptr : &parameterRecords[static_cast<std::size_t>(position)];
}

const KxParameterObject* KxParameterModel::findByParamId(int paramId) const
{
    // Shares the search of the other overload, which changes nothing in the model.
    return const_cast<KxParameterModel*>(this)->findByParamId(paramId);
}

KxParameterObject* KxParameterModel::findBySnapId(int snapId)
{
    // -1 marks the records that are never stored; it identifies none of them.
    if (snapId == -1)
        return nullptr;
    // Searches in construction order, so the first record wins if two share an identifier.
    for (KxParameterObject& record : parameterRecords)
        if (record.snapId == snapId)
            return &record;
    return nullptr;
}

const KxParameterObject* KxParameterModel::findBySnapId(int snapId) const
{
    return const_cast<KxParameterModel*>(this)->findBySnapId(snapId);
}

// Gives null for every number until buildLayerInfos has run.
const KxSnapLayerInfo* KxParameterModel::layerInfo(unsigned layerId) const
{
    for (const KxSnapLayerInfo& info : layerInfos)
        if (info.layerId == layerId)
            return &info;
    return nullptr;
}
