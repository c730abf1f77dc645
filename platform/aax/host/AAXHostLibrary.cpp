/*
 * Loads a plug-in's shared library and fills the table of its entry functions. Open resolves the
 * given path to a library file, loads it and looks up the symbols one by one, giving up at the
 * first that is missing. The loaded object owns the library handle, and its destructor unloads the
 * library.
 */
#include "host/AAXHostLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

// The library is named: a bundle may hold a library other than the one its user meant.
template <typename F>
bool lookUp(void* handle, const std::string& library, const char* name, F& slot, std::string* error) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        if (error != nullptr) {
            *error = library + " does not export " + name;
        }
        return false;
    }
    slot = reinterpret_cast<F>(symbol);
    return true;
}

} // namespace

// Anything that is not a directory, a missing path included, comes back unchanged. The directory
// "Zelvatrem.aaxplugin" gives "Zelvatrem.aaxplugin/Contents/x86_64-linux/Zelvatrem.so".
std::string AAXHostLibrary::LibraryPathOf(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path given(path);
    if (!fs::is_directory(given, ec)) {
        return path;
    }
    fs::path bundle = given;
    if (!bundle.has_filename()) {
        // A path ending in a slash has an empty last part; without this step the stem, and so the
        // library's name, would be empty.
        bundle = bundle.parent_path();
    }
    return (bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so")).string();
}

std::unique_ptr<AAXHostLibrary> AAXHostLibrary::Open(const std::string& path, std::string* error) {
    const std::string library = LibraryPathOf(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(library, ec)) {
        if (error != nullptr) {
            *error = "no plug-in library at " + library;
        }
        return nullptr;
    }
    // The plug-in's symbols stay its own: nothing it defines may stand in for
    // the host's, nor another plug-in's.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) {
            const char* reason = dlerror();
            *error = "cannot load " + library + ": " + (reason != nullptr ? reason : "unknown reason");
        }
        return nullptr;
    }
    // From here the object owns the handle, so a failed lookup below unloads the library through
    // the destructor.
    std::unique_ptr<AAXHostLibrary> loaded(new AAXHostLibrary(handle, library));
    AAXHostEntryPoints& e = loaded->mEntry;
    if (!lookUp(handle, library, "ACFRegisterPlugin", e.registerPlugin, error) ||
        !lookUp(handle, library, "ACFRegisterComponent", e.registerComponent, error) ||
        !lookUp(handle, library, "ACFGetClassFactory", e.getClassFactory, error) ||
        !lookUp(handle, library, "ACFCanUnloadNow", e.canUnloadNow, error) ||
        !lookUp(handle, library, "ACFStartup", e.startup, error) ||
        !lookUp(handle, library, "ACFShutdown", e.shutdown, error) ||
        !lookUp(handle, library, "ACFGetSDKVersion", e.getSDKVersion, error)) {
        return nullptr;
    }
    return loaded;
}

// Function pointers copied from mEntry, and objects whose code lies in the library, must no longer
// be used once this has run.
AAXHostLibrary::~AAXHostLibrary() {
    if (mHandle != nullptr) {
        dlclose(mHandle);
    }
}
