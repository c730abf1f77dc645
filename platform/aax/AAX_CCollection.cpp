/*
 * Gathers the effects, manufacturer name and package names that AAX_CBundle later replays to the
 * host. Arguments are checked before the data is touched, and the copying runs inside
 * AAX_CallGuarded so that an exception comes back as a result code.
 */
#include "AAX_CCollection.h"

#include "AAX_CException.h"

AAX_IEffectDescriptor* AAX_CCollection::NewDescriptor() { return AAX_NewOwned(mDescriptors); }

AAX_Result AAX_CCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) {
    if (effectID == nullptr || effect == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Data() exists only on the library's own descriptor, so another implementation of the
    // interface is refused.
    const auto* ours = dynamic_cast<const AAX_CEffectDescriptor*>(effect);
    if (ours == nullptr || effectID[0] == '\0') {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    for (const auto& added : mData.effects) {
        if (added.id == effectID) {
            return AAX_ERROR_DUPLICATE_ID;
        }
    }
    return AAX_CallGuarded([&] {
        // A snapshot: changes made to the descriptor after this call do not reach the collection.
        // The id goes into the copy only.
        AAX_SEffectData data = ours->Data();
        data.id = effectID;
        mData.effects.push_back(std::move(data));
        return AAX_Result(AAX_SUCCESS);
    });
}

AAX_Result AAX_CCollection::SetManufacturerName(const char* name) {
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_CallGuarded([&] {
        mData.manufacturer = name;
        return AAX_Result(AAX_SUCCESS);
    });
}

AAX_Result AAX_CCollection::AddPackageName(const char* name) {
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_CallGuarded([&] {
        mData.packageNames.emplace_back(name);
        return AAX_Result(AAX_SUCCESS);
    });
}
