/*
 * Builds a name list from two folder levels and turns names into counted KxRompler pointers.
 * scanLibrary() fills entries without loading an instrument; exchange() loads on demand, and
 * removeRef() gives a reference back. The find methods return pointers into the entries vector,
 * which the next completed scan makes invalid.
 */
#include "KxRomplerLibrary.h"

#include "KxFolderScan.h"
#include "KxPaths.h"
#include "KxRegistry.h"

#include <algorithm>
#include <cstring>

namespace {

// A ROM file: at least three characters, ending in the last two letters of "kxr".
bool isRomFileName(const std::string& fileName) {
    // The length test comes first because size() - 2 would wrap around on a one-letter name and
    // make compare() throw.
    return fileName.size() >= 3 && fileName.compare(fileName.size() - 2, 2, "xr") == 0;
}

} // namespace

KxRomplerLibrary::~KxRomplerLibrary() { cleanup(); }

void KxRomplerLibrary::scanLibrary(bool force) {
    // Copies the entries with a live count before the clear below, because they hold the pointers
    // that a later release must find.
    std::vector<RompleNamePath> inUse;
    for (const RompleNamePath& e : entries)
        if (e.refCount != 0) inUse.push_back(e);

    char value[KxRegistry::kTextCapacity] = {0};
    std::string root;
    if (getkeyvalue(registryKey.c_str(), value) == 1) root = value;
    if (!root.empty() && root.back() != '/') root += '/';
    // Before the first scan scannedPath is empty, so with no preference set an unforced call ends
    // here too.
    if (!force && root == scannedPath) return;

    entries.clear();
    rootPath = root;
    std::vector<std::string> folders;
    Kx_ScanFolder(root.c_str(), folders, kKxFolderFolders);
    for (const std::string& folder : folders) {
        if (folder.empty() || folder[0] == '.') continue;
        std::vector<std::string> files;
        Kx_ScanFolder((root + folder).c_str(), files, kKxFolderFiles);
        for (const std::string& f : files)
            if (isRomFileName(f)) entries.push_back({getFileNameWithoutExtension(f), folder, nullptr, 0});
    }
    std::vector<std::string> files;
    Kx_ScanFolder(root.c_str(), files, kKxFolderFiles);
    for (const std::string& f : files)
        if (isRomFileName(f)) entries.push_back({getFileNameWithoutExtension(f), "none", nullptr, 0});
    scannedPath = root;
    entries.insert(entries.end(), inUse.begin(), inUse.end());
}

KxRomplerLibrary::RompleNamePath* KxRomplerLibrary::findRomplByName(const char* name) {
    if (name == nullptr) return nullptr;
    for (RompleNamePath& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// A null instance would match the first entry that is not loaded, so exchange() and removeRef()
// test for null before they call this.
KxRomplerLibrary::RompleNamePath* KxRomplerLibrary::findRomplByInstance(KxRompler* instance) {
    for (RompleNamePath& e : entries)
        if (e.instance == instance) return &e;
    return nullptr;
}

KxRompler* KxRomplerLibrary::exchange(KxRompler* current, const char* name, bool deleteNow) {
    RompleNamePath* old = current != nullptr ? findRomplByInstance(current) : nullptr;
    RompleNamePath* wanted = findRomplByName(name);
    if (old == wanted) return current;
    if (old != nullptr) {
        if (--old->refCount <= 0) {
            old->refCount = 0;
            if (deleteNow) delete old->instance;
            else trash.push_back(old->instance);
            // Cleared so the next request through this entry loads the file again instead of
            // sharing a pointer that is deleted or parked.
            old->instance = nullptr;
        }
    }
    if (wanted == nullptr) return nullptr;
    if (wanted->instance != nullptr) {
        ++wanted->refCount;
        return wanted->instance;
    }
    // With rootPath "/r/" and name "x", folder "Bass" gives "/r/Bass/x.kxr" and "none" gives
    // "/r/x.kxr".
    std::string path = rootPath;
    if (wanted->folder != "none") path += wanted->folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += wanted->name + ".kxr";
    auto* instrument = new KxRompler;
    // A file that does not load still gives the (empty) instrument, after the notice.
    instrument->loadKxRom(path.c_str());
    wanted->instance = instrument;
    wanted->refCount = 1;
    return instrument;
}

void KxRomplerLibrary::removeRef(KxRompler* instance) {
    if (instance == nullptr) return;
    RompleNamePath* e = findRomplByInstance(instance);
    if (e == nullptr) return;
    if (--e->refCount <= 0) {
        e->refCount = 0;
        delete e->instance;
        e->instance = nullptr;
    }
}

void KxRomplerLibrary::cleanup() {
    for (KxRompler* r : trash) delete r;
    trash.clear();
}
