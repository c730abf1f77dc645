// The description a preset file may carry about itself (author, four tags, a
// rating and the sub-folder it belongs in), stored as a block right after the
// chunk header, and the preset's file path built from the settings store.
// A plain value, used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>

class KxChunk;

class KxPresetDescription {
public:
    static constexpr int kLayoutVersion = 11003;
    // Room of the caller's path buffers (the system's path limit).
    static constexpr size_t kPathCapacity = 1024;

    KxPresetDescription() = default;

    // [any thread] Appends the block (layout 11003); usable in the counting pass.
    void addToChunk(KxChunk& chunk) const;
    // [any thread] Reads a block of any of the four layouts at the cursor. Unless
    // keepCase is set, author and tags are upper-cased (ASCII letters only). A
    // block cut short leaves the chunk's error raised.
    void getFromChunk(KxChunk& chunk, bool keepCase);

    // [main thread] The preset's path without extension, setting/folder/fileName,
    // under the settings "presetpath0", "presetuserpath0" and "presetsavepath0".
    // The folder and the file name enter the path only as plain names: a folder
    // that is not one is left out, and a file name that is not one leaves just
    // the preset root. A path that does not fit in capacity bytes gives "".
    char* createFilePathWithoutExtension(char* out, size_t capacity = kPathCapacity) const;
    char* createFilePathWithoutExtensioniOSUser(char* out, size_t capacity = kPathCapacity) const;
    char* createFilePathWithoutExtensioniOSUserSave(char* out, size_t capacity = kPathCapacity) const;

    // [main thread] The full path with extension under "presetpath0"; true when
    // folder and file name are plain names, the path fits and the file opens for
    // reading.
    bool getFinalPath(char* out, const char* extension, size_t capacity = kPathCapacity) const;

    // [any thread] fileName and folder equal those of other (case-sensitive).
    bool matchFolderAndName(const KxPresetDescription* other) const;
    // [any thread] The record's own size plus the lengths of author, tags and folder.
    size_t getMemorySize() const;

    std::string displayName = "name";
    std::string fileName = "name";
    std::string folder = "path";
    std::string author = "author";
    std::string info = "info";
    std::string tag1;
    std::string tag2;
    std::string tag3;
    std::string tag4;
    // Stored as a signed word; databases compare ratings as unsigned.
    int rating = 0;
    // The record's position in a preset database's array (set when it is added).
    unsigned index = 0;

private:
    // The joined path for the setting key, or "" when it does not fit.
    std::string pathUnder(const char* settingKey) const;
    bool namesArePlain() const;
};
