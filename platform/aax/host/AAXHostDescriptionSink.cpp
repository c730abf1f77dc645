/*
 * Rebuilds a plug-in's description by appending the received items to the collection data it was
 * given. There is no separate cursor: BeginEffect and BeginComponent append an empty entry, and
 * the last entry is where the following items go. Items that need a missing entry are dropped. The
 * receiving methods work inside keep, so an exception while storing clears mGood instead of
 * reaching the plug-in.
 */
#include "host/AAXHostDescriptionSink.h"

namespace {
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }
}

// The pointer leads into the effects vector and holds only until the next effect is appended, so
// it is fetched anew for each item. An item ahead of the first BeginEffect gets null and clears
// mGood.
AAX_SEffectData* AAXHostDescriptionSink::effect() {
    if (mTarget.effects.empty()) {
        mGood = false;
        return nullptr;
    }
    return &mTarget.effects.back();
}

// After a new BeginEffect the answer is null until BeginComponent comes: an item does not fall
// back to the previous effect's component.
AAX_SComponentData* AAXHostDescriptionSink::component() {
    AAX_SEffectData* current = effect();
    if (current == nullptr || current->components.empty()) {
        mGood = false;
        return nullptr;
    }
    return &current->components.back();
}

void AAXHostDescriptionSink::SetManufacturerName(const char* name) {
    keep([&] { mTarget.manufacturer = orEmpty(name); });
}

void AAXHostDescriptionSink::AddPackageName(const char* name) {
    keep([&] { mTarget.packageNames.emplace_back(orEmpty(name)); });
}

void AAXHostDescriptionSink::BeginEffect(const char* effectID) {
    keep([&] {
        mTarget.effects.emplace_back();
        mTarget.effects.back().id = orEmpty(effectID);
    });
}

void AAXHostDescriptionSink::AddEffectName(const char* name) {
    keep([&] {
        if (AAX_SEffectData* e = effect()) {
            e->names.emplace_back(orEmpty(name));
        }
    });
}

void AAXHostDescriptionSink::AddEffectCategory(std::uint32_t category) {
    keep([&] {
        if (AAX_SEffectData* e = effect()) {
            e->categories.push_back(category);
        }
    });
}

void AAXHostDescriptionSink::AddEffectProperty(std::int32_t property, AAX_CPropertyValue value) {
    keep([&] {
        if (AAX_SEffectData* e = effect()) {
            e->properties.emplace_back(property, value);
        }
    });
}

void AAXHostDescriptionSink::AddEffectProcPtr(AAX_CProcPtrID id) {
    keep([&] {
        if (AAX_SEffectData* e = effect()) {
            e->procs.emplace_back(id, nullptr);
        }
    });
}

void AAXHostDescriptionSink::BeginComponent() {
    keep([&] {
        if (AAX_SEffectData* e = effect()) {
            e->components.emplace_back();
        }
    });
}

void AAXHostDescriptionSink::AddField(AAX_CFieldIndex index, std::int32_t kind, std::uint32_t size,
                                      std::int32_t type, const char* name, std::uint32_t channelMask) {
    keep([&] {
        if (AAX_SComponentData* c = component()) {
            // An unknown kind is kept as it came; AAXHostInstance::BuildContext turns it down when
            // an instance is made.
            c->fields.push_back({index, static_cast<AAX_EFieldKind>(kind), size, type, orEmpty(name), channelMask});
        }
    });
}

void AAXHostDescriptionSink::AddComponentProperty(std::int32_t property, AAX_CPropertyValue value) {
    keep([&] {
        if (AAX_SComponentData* c = component()) {
            c->properties.emplace_back(property, value);
        }
    });
}

void AAXHostDescriptionSink::SetProcessProc(AAX_CProcessProc process, AAX_CInstanceInitProc instanceInit,
                                            AAX_CBackgroundProc background) {
    keep([&] {
        if (AAX_SComponentData* c = component()) {
            c->process = process;
            c->instanceInit = instanceInit;
            c->background = background;
        }
    });
}
