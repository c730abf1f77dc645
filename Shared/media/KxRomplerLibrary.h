// The list of ROM instrument files under a root folder that a preference names,
// and shared, reference-counted instruments handed out by name: the first request
// loads the file, later ones share it, and the last release deletes it at once or
// parks it until cleanup. A rescan keeps the instruments in use reachable.
// Not guarded against concurrent calls: one thread uses a library.
#pragma once

#include "KxRompler.h"

#include <cstdint>
#include <string>
#include <vector>

class KxRomplerLibrary {
public:
    struct RompleNamePath {
        std::string name;            // file name without extension
        std::string folder;          // sub-folder of the root, "none" for the root itself
        KxRompler* instance = nullptr;
        int32_t refCount = 0;
    };

    KxRomplerLibrary() = default;
    // [main thread] Deletes the parked instances (nobody holds them); instances
    // still handed out belong to their holders.
    virtual ~KxRomplerLibrary();
    KxRomplerLibrary(const KxRomplerLibrary&) = delete;
    KxRomplerLibrary& operator=(const KxRomplerLibrary&) = delete;

    // [main thread] Rebuilds the entries from the root folder the preference
    // registryKey names; without force nothing happens while that folder is the
    // one last scanned. Loaded entries are kept at the end of the list.
    void scanLibrary(bool force);
    // [main thread] Releases current (may be null) and returns the instrument called
    // name, loading it on first use; current itself when it already is that one,
    // null when no entry has that name.
    KxRompler* exchange(KxRompler* current, const char* name, bool deleteNow);
    // [main thread] Releases one reference; the last deletes the instrument.
    void removeRef(KxRompler* instance);
    // [main thread] Deletes the parked instances.
    void cleanup();
    RompleNamePath* findRomplByName(const char* name);
    RompleNamePath* findRomplByInstance(KxRompler* instance);

    std::string registryKey;
    std::string rootPath;
    std::vector<RompleNamePath> entries;
    std::vector<KxRompler*> trash;
    std::string scannedPath;
};
