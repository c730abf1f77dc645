/*
 * Takes the plug-in's description once, replays it to the host's sink and hands out one class
 * factory per effect. RegisterPlugin has to succeed first, because it fills the collection that
 * RegisterComponent and GetClassFactory index into. One State object holds everything: its mutex
 * serialises the entry functions apart from CanUnloadNow, while the count of live objects is
 * atomic and changes without the lock. Shutdown empties the state again, so a later RegisterPlugin
 * makes a new description.
 */
#include "AAX_CBundle.h"

#include "AAX_CACFClassFactory.h"
#include "AAX_CCollection.h"
#include "AAX_CHostServices.h"
#include "AAX_Exports.h"
#include "AAX_IACFDescriptionSink.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct State {
    std::mutex mutex;
    std::unique_ptr<AAX_CCollection> collection; // null until registered
    // Slot i belongs to effect i of the collection. The vector is sized together with the
    // collection, so one bounds check covers both.
    std::vector<std::unique_ptr<AAX_CACFClassFactory>> factories; // per effect, made on demand
    std::atomic<int> liveObjects{0};
};

// The state is built on first use, and the language makes that happen once even if several threads
// arrive together.
State& state() {
    static State s;
    return s;
}

// The description is made once per startup; later registrations answer it.
AAX_Result ensureRegistered(State& s) {
    if (s.collection) {
        return AAX_SUCCESS;
    }
    // Filled as a local and stored only on success, so a failed description leaves s.collection
    // null and the next registration tries again.
    auto collection = std::make_unique<AAX_CCollection>();
    const AAX_Result result = GetEffectDescriptions(collection.get());
    if (result != AAX_SUCCESS) {
        return result;
    }
    s.factories.clear();
    s.factories.resize(collection->Data().effects.size());
    s.collection = std::move(collection);
    return AAX_SUCCESS;
}

// Null means the effect registered no procedure under that id; GetClassFactory passes this null on
// to the factory.
void* findProc(const AAX_SEffectData& effect, AAX_CProcPtrID id) {
    for (const auto& [registered, proc] : effect.procs) {
        if (registered == id) {
            return proc;
        }
    }
    return nullptr;
}

// Replays one recorded effect in a fixed order. Each component's calls are nested between
// BeginComponent and EndComponent, and all of them lie between BeginEffect and EndEffect.
void describeEffect(const AAX_SEffectData& effect, AAX_IACFDescriptionSink& sink) {
    sink.BeginEffect(effect.id.c_str());
    for (const auto& name : effect.names) {
        sink.AddEffectName(name.c_str());
    }
    for (std::uint32_t category : effect.categories) {
        sink.AddEffectCategory(category);
    }
    for (const auto& [property, value] : effect.properties) {
        sink.AddEffectProperty(property, value);
    }
    // The sink gets only the id; the pointer stays here for GetClassFactory.
    for (const auto& [id, proc] : effect.procs) {
        sink.AddEffectProcPtr(id);
    }
    for (const auto& component : effect.components) {
        sink.BeginComponent();
        for (const auto& field : component.fields) {
            sink.AddField(field.index, static_cast<std::int32_t>(field.kind), field.size, field.type,
                          field.name.c_str(), field.channelMask);
        }
        for (const auto& [property, value] : component.properties) {
            sink.AddComponentProperty(property, value);
        }
        sink.SetProcessProc(component.process, component.instanceInit, component.background);
        sink.EndComponent();
    }
    sink.EndEffect();
}

} // namespace

AAX_Result AAX_CBundle::Startup(AAX_IACFHostServices* host) {
    std::lock_guard<std::mutex> lock(state().mutex);
    AAX_CHostServices::Set(host);
    return AAX_SUCCESS;
}

AAX_Result AAX_CBundle::Shutdown() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Nothing has been torn down at this point, so a refused Shutdown leaves the bundle working
    // and can be repeated once the last object is gone.
    if (s.liveObjects.load() != 0) {
        return AAX_ERROR_OBJECTS_ALIVE;
    }
    s.factories.clear();
    s.collection.reset();
    AAX_CHostServices::Set(nullptr);
    return AAX_SUCCESS;
}

AAX_Result AAX_CBundle::RegisterPlugin(AAX_IACFDescriptionSink* sink, std::int32_t* effectCount) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const AAX_Result result = ensureRegistered(s);
    if (result != AAX_SUCCESS) {
        return result;
    }
    const AAX_SCollectionData& data = s.collection->Data();
    // Both outputs are optional: a null sink still makes the description and can be used to ask
    // for the count alone.
    if (sink != nullptr) {
        sink->SetManufacturerName(data.manufacturer.c_str());
        for (const auto& name : data.packageNames) {
            sink->AddPackageName(name.c_str());
        }
    }
    if (effectCount != nullptr) {
        *effectCount = static_cast<std::int32_t>(data.effects.size());
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CBundle::RegisterComponent(std::int32_t effectIndex, AAX_IACFDescriptionSink* sink) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.collection) {
        return AAX_ERROR_NOT_INITIALIZED;
    }
    const auto& effects = s.collection->Data().effects;
    if (sink == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // With two effects, indices 0 and 1 pass, while -1 and 2 are refused.
    if (effectIndex < 0 || static_cast<std::size_t>(effectIndex) >= effects.size()) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    describeEffect(effects[static_cast<std::size_t>(effectIndex)], *sink);
    return AAX_SUCCESS;
}

AAX_Result AAX_CBundle::GetClassFactory(std::int32_t effectIndex, AAX_IACFClassFactory** factory) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (factory == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *factory = nullptr;
    if (!s.collection) {
        return AAX_ERROR_NOT_INITIALIZED;
    }
    const auto& effects = s.collection->Data().effects;
    if (effectIndex < 0 || static_cast<std::size_t>(effectIndex) >= effects.size()) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    auto& slot = s.factories[static_cast<std::size_t>(effectIndex)];
    // The factory is made on the first request and reused afterwards. The bundle keeps ownership,
    // so the pointer handed out is valid until a successful Shutdown.
    if (!slot) {
        const AAX_SEffectData& effect = effects[static_cast<std::size_t>(effectIndex)];
        // The procedures were registered with exactly these types.
        slot = std::make_unique<AAX_CACFClassFactory>(
            reinterpret_cast<AAX_CCreateEffectParametersProc>(findProc(effect, kAAX_ProcPtrID_Create_EffectParameters)),
            reinterpret_cast<AAX_CCreateEffectGUIProc>(findProc(effect, kAAX_ProcPtrID_Create_EffectGUI)));
    }
    *factory = slot.get();
    return AAX_SUCCESS;
}

// Reads the counter without the mutex, so the answer is a snapshot that another thread's
// ObjectCreated can outdate.
AAX_Result AAX_CBundle::CanUnloadNow() {
    return state().liveObjects.load() == 0 ? AAX_SUCCESS : AAX_ERROR_OBJECTS_ALIVE;
}

void AAX_CBundle::ObjectCreated() { state().liveObjects.fetch_add(1); }

void AAX_CBundle::ObjectDestroyed() { state().liveObjects.fetch_sub(1); }
