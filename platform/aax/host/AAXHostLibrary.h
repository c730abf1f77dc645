// A plug-in's shared library loaded at run time, and its seven entry
// functions. Given a bundle folder ("Name.aaxplugin") it loads
// Contents/x86_64-linux/Name.so inside it; given a file, that file. The
// library is unloaded when this object goes.
#pragma once

#include "host/AAXHostEntryPoints.h"

#include <memory>
#include <string>

class AAXHostLibrary {
public:
    // [main thread] null, with the reason in `error`, when the path names no
    // loadable library or an entry function is missing.
    static std::unique_ptr<AAXHostLibrary> Open(const std::string& path, std::string* error);
    // The shared library a bundle folder holds (the path itself for a file).
    static std::string LibraryPathOf(const std::string& path);

    ~AAXHostLibrary();
    AAXHostLibrary(const AAXHostLibrary&) = delete;
    AAXHostLibrary& operator=(const AAXHostLibrary&) = delete;

    const AAXHostEntryPoints& EntryPoints() const { return mEntry; }
    const std::string& Path() const { return mPath; }

private:
    AAXHostLibrary(void* handle, std::string path) : mHandle(handle), mPath(std::move(path)) {}

    void* mHandle;
    std::string mPath;
    AAXHostEntryPoints mEntry;
};
