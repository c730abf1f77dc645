// A plug-in as the host holds it: started, described (every effect with its
// components), and ready to make instances through its class factories.
// Reports of failed assertions in the plug-in's code are kept for the caller.
// Made from a bundle on disk (Load) or from the library linked into this
// program (Create with AAXHostLinkedEntryPoints()).
#pragma once

#include "AAX_IACFHostServices.h"
#include "AAX_SDescriptionData.h"
#include "host/AAXHostEntryPoints.h"
#include "host/AAXHostLibrary.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AAX_IACFClassFactory;

struct AAXHostAssertFailure {
    std::string file;
    std::int32_t line;
    std::string note;
    std::int32_t flags;
};

class AAXHostPlugin {
public:
    // [main thread] null, with the reason in `error`, when the plug-in cannot
    // be loaded, started or described.
    static std::unique_ptr<AAXHostPlugin> Load(const std::string& path, std::string* error);
    static std::unique_ptr<AAXHostPlugin> Create(const AAXHostEntryPoints& entry, std::string* error,
                                                 std::unique_ptr<AAXHostLibrary> library = nullptr);

    // [main thread] shuts the plug-in down (its instances must be gone), then
    // unloads its library.
    ~AAXHostPlugin();
    AAXHostPlugin(const AAXHostPlugin&) = delete;
    AAXHostPlugin& operator=(const AAXHostPlugin&) = delete;

    const AAX_SCollectionData& Description() const { return mDescription; }
    std::uint64_t SDKVersion() const { return mSDKVersion; }
    const AAXHostEntryPoints& EntryPoints() const { return mEntry; }

    // [main thread] the effect with that identifier.
    std::optional<std::size_t> FindEffect(const std::string& effectID) const;
    // [main thread] the component of an effect whose input stem format is
    // `stemFormat`.
    std::optional<std::size_t> FindComponent(std::size_t effect, std::int32_t stemFormat) const;
    // [main thread] the class factory of an effect, or null.
    AAX_IACFClassFactory* Factory(std::size_t effect, AAX_Result* result = nullptr) const;

    // [any thread]
    std::vector<AAXHostAssertFailure> AssertFailures() const;
    // [main thread] 0 when the plug-in holds no live instance handle.
    AAX_Result CanUnloadNow() const { return mEntry.canUnloadNow(); }

private:
    class Services final : public AAX_IACFHostServices {
    public:
        AAX_Result HandleAssertFailure(const char* file, std::int32_t line, const char* note,
                                       std::int32_t flags) override;
        mutable std::mutex mutex;
        std::vector<AAXHostAssertFailure> failures;
    };

    AAXHostPlugin(const AAXHostEntryPoints& entry, std::unique_ptr<AAXHostLibrary> library)
        : mLibrary(std::move(library)), mEntry(entry) {}

    std::unique_ptr<AAXHostLibrary> mLibrary; // destroyed last
    AAXHostEntryPoints mEntry;
    Services mServices;
    bool mStarted = false;
    std::uint64_t mSDKVersion = 0;
    AAX_SCollectionData mDescription;
};
