/*
 * Puts a file dialog in front of the path-based save and load of a chunkable object, passing on
 * their result once a path is chosen.
 */
#include "KxChunkFileDialogs.h"

#include "KxChunkFile.h"
#include "KxFileChooser.h"

#include <string>

namespace {
std::string keyOrNotSet(const char* folderKey) { return folderKey != nullptr ? folderKey : "notset"; }
} // namespace

bool saveClass(KxChunkableClass* object, AudioEffectX* effect, const char* description, const char* extension,
               const char* folderKey) {
    KxFileChooser chooser(effect, description, extension);
    std::string path;
    if (!chooser.save(path, keyOrNotSet(folderKey), "Save File", nullptr)) return false;
    return saveClassWithPath(object, path.c_str());
}

bool loadClass(KxChunkableClass* object, AudioEffectX* effect, const char* description, const char* extension,
               const char* folderKey) {
    KxFileChooser chooser(effect, description, extension);
    std::string path;
    // Cancelling returns before the object is touched.
    if (!chooser.load(path, keyOrNotSet(folderKey))) return false;
    return loadClassWithPath(object, path.c_str());
}
