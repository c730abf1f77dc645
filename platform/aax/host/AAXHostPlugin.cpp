/*
 * Starts a plug-in, gathers its description and answers lookups from it. Load hands the opened
 * library to Create, which calls the entry functions in a fixed order: startup, SDK version,
 * plug-in registration, then one component registration per effect index. A sink fills
 * mDescription along the way, and an effect's position there is the index that FindEffect returns
 * and that FindComponent and Factory take. Assertion reports come in through Services, whose mutex
 * AssertFailures shares.
 */
#include "host/AAXHostPlugin.h"

#include "host/AAXHostDescriptionSink.h"

namespace {

std::string failed(const char* call, AAX_Result result) {
    return std::string(call) + " failed (result " + std::to_string(result) + ")";
}

} // namespace

AAX_Result AAXHostPlugin::Services::HandleAssertFailure(const char* file, std::int32_t line, const char* note,
                                                       std::int32_t flags) {
    // Storing the report allocates, and an exception from that must not cross into the plug-in's
    // code, so it becomes a result code.
    try {
        std::lock_guard<std::mutex> lock(mutex);
        failures.push_back({file != nullptr ? file : "", line, note != nullptr ? note : "", flags});
        return AAX_SUCCESS;
    } catch (...) {
        return AAX_ERROR_OUT_OF_MEMORY;
    }
}

std::unique_ptr<AAXHostPlugin> AAXHostPlugin::Load(const std::string& path, std::string* error) {
    std::unique_ptr<AAXHostLibrary> library = AAXHostLibrary::Open(path, error);
    if (!library) {
        return nullptr;
    }
    const AAXHostEntryPoints entry = library->EntryPoints();
    return Create(entry, error, std::move(library));
}

std::unique_ptr<AAXHostPlugin> AAXHostPlugin::Create(const AAXHostEntryPoints& entry, std::string* error,
                                                     std::unique_ptr<AAXHostLibrary> library) {
    auto fail = [&](std::string why) -> std::unique_ptr<AAXHostPlugin> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return nullptr;
    };
    if (!entry.Complete()) {
        return fail("the plug-in lacks an entry function");
    }
    // From here on a failed return destroys plugin, which shuts down what was started and then
    // unloads the library.
    std::unique_ptr<AAXHostPlugin> plugin(new AAXHostPlugin(entry, std::move(library)));
    AAX_Result result = entry.startup(&plugin->mServices);
    if (result != AAX_SUCCESS) {
        return fail(failed("ACFStartup", result));
    }
    // Set only after startup succeeded, so the destructor does not shut down a plug-in that
    // refused to start.
    plugin->mStarted = true;
    result = entry.getSDKVersion(&plugin->mSDKVersion);
    if (result != AAX_SUCCESS) {
        return fail(failed("ACFGetSDKVersion", result));
    }
    AAXHostDescriptionSink sink(plugin->mDescription);
    std::int32_t effects = 0;
    result = entry.registerPlugin(&sink, &effects);
    if (result != AAX_SUCCESS) {
        return fail(failed("ACFRegisterPlugin", result));
    }
    for (std::int32_t i = 0; i < effects; ++i) {
        result = entry.registerComponent(i, &sink);
        if (result != AAX_SUCCESS) {
            return fail(failed("ACFRegisterComponent", result));
        }
    }
    // A negative count skips the loop above and turns huge as size_t, so it is refused here too.
    if (!sink.Good() || plugin->mDescription.effects.size() != static_cast<std::size_t>(effects)) {
        return fail("the plug-in's description is malformed");
    }
    return plugin;
}

AAXHostPlugin::~AAXHostPlugin() {
    if (mStarted) {
        // Runs before the members are destroyed, so mServices and the library's code still exist
        // during the call.
        mEntry.shutdown();
    }
}

std::optional<std::size_t> AAXHostPlugin::FindEffect(const std::string& effectID) const {
    for (std::size_t i = 0; i < mDescription.effects.size(); ++i) {
        if (mDescription.effects[i].id == effectID) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> AAXHostPlugin::FindComponent(std::size_t effect, std::int32_t stemFormat) const {
    if (effect >= mDescription.effects.size()) {
        return std::nullopt;
    }
    const auto& components = mDescription.effects[effect].components;
    for (std::size_t i = 0; i < components.size(); ++i) {
        AAX_CPropertyValue stem = 0;
        // A component without the property is passed over, and the first match wins.
        if (AAX_FindProperty(components[i].properties, AAX_eProperty_InputStemFormat, &stem) && stem == stemFormat) {
            return i;
        }
    }
    return std::nullopt;
}

AAX_IACFClassFactory* AAXHostPlugin::Factory(std::size_t effect, AAX_Result* result) const {
    AAX_IACFClassFactory* factory = nullptr;
    const AAX_Result r = effect < mDescription.effects.size()
                             ? mEntry.getClassFactory(static_cast<std::int32_t>(effect), &factory)
                             : AAX_ERROR_INVALID_ARGUMENT;
    if (result != nullptr) {
        *result = r;
    }
    return r == AAX_SUCCESS ? factory : nullptr;
}

std::vector<AAXHostAssertFailure> AAXHostPlugin::AssertFailures() const {
    // The copy is made before the lock is released, so a report arriving meanwhile cannot disturb
    // it.
    std::lock_guard<std::mutex> lock(mServices.mutex);
    return mServices.failures;
}
