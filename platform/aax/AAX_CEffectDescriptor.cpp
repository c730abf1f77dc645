/*
 * Records one effect: its names, categories, creation procedures, properties and finished
 * components. Objects handed out by the New methods are owned here but count only once they are
 * passed back through AddComponent or SetProperties, which copy their contents.
 * AAX_CCollection::AddEffect then copies the whole record, so the effect has to be complete by
 * that time.
 */
#include "AAX_CEffectDescriptor.h"

#include "AAX_CException.h"

AAX_IComponentDescriptor* AAX_CEffectDescriptor::NewComponentDescriptor() { return AAX_NewOwned(mComponents); }

AAX_Result AAX_CEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component) {
    if (component == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    const auto* ours = dynamic_cast<const AAX_CComponentDescriptor*>(component);
    if (ours == nullptr) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    const AAX_SComponentData& data = ours->Data();
    // A component without a render procedure is refused, so AddProcessProc_Native has to come
    // before this call.
    if (data.process == nullptr) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    AAX_CPropertyValue code = 0;
    // The native plug-in id must be unique among this effect's components. A component without
    // that property skips the test and is accepted next to any other.
    if (AAX_FindProperty(data.properties, AAX_eProperty_PlugInID_Native, &code)) {
        for (const auto& added : mData.components) {
            AAX_CPropertyValue other = 0;
            if (AAX_FindProperty(added.properties, AAX_eProperty_PlugInID_Native, &other) && other == code) {
                return AAX_ERROR_DUPLICATE_ID;
            }
        }
    }
    return AAX_CallGuarded([&] {
        // Stores a copy, so fields added to the component afterwards are not seen.
        mData.components.push_back(data);
        return AAX_Result(AAX_SUCCESS);
    });
}

AAX_IPropertyMap* AAX_CEffectDescriptor::NewPropertyMap() { return AAX_NewOwned(mPropertyMaps); }

AAX_Result AAX_CEffectDescriptor::AddProcPtr(void* procPtr, AAX_CProcPtrID id) {
    if (procPtr == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Only the two ids that AAX_CBundle::GetClassFactory looks up are accepted.
    if (id != kAAX_ProcPtrID_Create_EffectParameters && id != kAAX_ProcPtrID_Create_EffectGUI) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    // One procedure per id; a second is refused rather than replacing the first.
    for (const auto& [registered, proc] : mData.procs) {
        if (registered == id) {
            return AAX_ERROR_DUPLICATE_ID;
        }
    }
    return AAX_CallGuarded([&] {
        mData.procs.emplace_back(id, procPtr);
        return AAX_Result(AAX_SUCCESS);
    });
}

AAX_Result AAX_CEffectDescriptor::AddCategory(std::uint32_t category) {
    return AAX_CallGuarded([&] {
        // Categories are kept in call order, and a repeated one is stored again.
        mData.categories.push_back(category);
        return AAX_Result(AAX_SUCCESS);
    });
}

AAX_Result AAX_CEffectDescriptor::AddName(const char* name) {
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_CallGuarded([&] {
        mData.names.emplace_back(name);
        return AAX_Result(AAX_SUCCESS);
    });
}

AAX_Result AAX_CEffectDescriptor::SetProperties(AAX_IPropertyMap* properties) {
    if (properties == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    const auto* map = dynamic_cast<const AAX_CPropertyMap*>(properties);
    if (map == nullptr) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    return AAX_CallGuarded([&] {
        // Replaces the whole set: after two calls only the second map's properties remain.
        mData.properties = map->Properties();
        return AAX_Result(AAX_SUCCESS);
    });
}
