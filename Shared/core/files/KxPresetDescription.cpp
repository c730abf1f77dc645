/*
 * Moves a preset's description to and from a chunk and turns its folder and file name into a path.
 * The version number written first decides which fields getFromChunk expects. The path functions
 * share pathUnder, which joins a root from the settings store with the names that pass
 * isPlainPathComponent; getFinalPath adds the extension and tries to open the result.
 */
#include "KxPresetDescription.h"

#include "KxChunk.h"
#include "KxPlainName.h"
#include "KxRegistry.h"
#include "KxRegularFile.h"

#include <cstdio>
#include <cstring>

namespace {

void upperAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// An empty root must not gain a slash, which would make the path absolute.
void appendSlashUnlessEmptyOrEnding(std::string& s) {
    if (!s.empty() && s.back() != '/') s += '/';
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Copies s into out (capacity bytes) whole, or leaves "" when it does not fit.
bool copyWhole(const std::string& s, char* out, size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    // Equal sizes are refused too, because the terminator needs a byte: 1024 bytes hold at most
    // 1023 characters.
    if (s.size() >= capacity) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

} // namespace

void KxPresetDescription::addToChunk(KxChunk& chunk) const {
    // getFromChunk reads the fields in this same order; a changed order or a new field needs a new
    // version number and a branch there.
    chunk.addInt(kLayoutVersion);
    chunk.addString(author.c_str());
    chunk.addString(tag1.c_str());
    chunk.addString(tag2.c_str());
    chunk.addString(tag3.c_str());
    chunk.addString(tag4.c_str());
    chunk.addInt(rating);
    chunk.addString(folder.c_str());
}

void KxPresetDescription::getFromChunk(KxChunk& chunk, bool keepCase) {
    const int version = chunk.getInt();
    // Fields came and went by version: 11001 added tag4, 11002 dropped displayName and 11003 added
    // folder. A field the block lacks keeps its present value, except tag4. Each test must match
    // its layout, or all later reads are shifted.
    if (version < 11002) chunk.getString(displayName);
    chunk.getString(author);
    chunk.getString(tag1);
    chunk.getString(tag2);
    chunk.getString(tag3);
    if (version < 11001)
        tag4 = "Untagged";
    else
        chunk.getString(tag4);
    rating = chunk.getInt();
    if (version >= 11003) chunk.getString(folder);
    // The folder keeps its case, as matchFolderAndName and the path depend on it.
    if (!keepCase) {
        upperAscii(author);
        upperAscii(tag1);
        upperAscii(tag2);
        upperAscii(tag3);
        upperAscii(tag4);
    }
}

bool KxPresetDescription::namesArePlain() const {
    return isPlainPathComponent(fileName) && (folder.empty() || isPlainPathComponent(folder));
}

std::string KxPresetDescription::pathUnder(const char* settingKey) const {
    // This getkeyvalue is not told the buffer's size and may fill kTextCapacity bytes.
    char root[KxRegistry::kTextCapacity] = {0};
    if (getkeyvalue(settingKey, root) != 1) root[0] = 0;
    std::string path = root;
    appendSlashUnlessEmptyOrEnding(path);
    // A name that could climb out of the preset root is never joined.
    if (!isPlainPathComponent(fileName)) return path;
    if (isPlainPathComponent(folder)) path += folder;
    // Root "/p", folder "Bass" and file "Sub" give "/p/Bass/Sub"; with an empty folder the path
    // already ends in "/" and becomes "/p/Sub".
    appendSlashUnlessEmptyOrEnding(path);
    path += fileName;
    return path;
}

char* KxPresetDescription::createFilePathWithoutExtension(char* out, size_t capacity) const {
    copyWhole(pathUnder("presetpath0"), out, capacity);
    return out;
}

char* KxPresetDescription::createFilePathWithoutExtensioniOSUser(char* out, size_t capacity) const {
    copyWhole(pathUnder("presetuserpath0"), out, capacity);
    return out;
}

char* KxPresetDescription::createFilePathWithoutExtensioniOSUserSave(char* out, size_t capacity) const {
    copyWhole(pathUnder("presetsavepath0"), out, capacity);
    return out;
}

bool KxPresetDescription::getFinalPath(char* out, const char* extension, size_t capacity) const {
    std::string path = pathUnder("presetpath0");
    const std::string ext = extension != nullptr ? extension : "";
    // A null or empty extension counts as already present, so no dot is added.
    if (!endsWith(path, ext)) path += "." + ext;
    // The copy comes first, so out holds the path even when the names are then refused.
    if (!copyWhole(path, out, capacity) || !namesArePlain() || path.size() < 2) return false;
    KxRegularFile f;
    return f.open(path.c_str());
}

bool KxPresetDescription::matchFolderAndName(const KxPresetDescription* other) const {
    return other != nullptr && fileName == other->fileName && folder == other->folder;
}

size_t KxPresetDescription::getMemorySize() const {
    return sizeof(KxPresetDescription) + author.size() + tag1.size() + tag2.size() + tag3.size() + tag4.size() +
           folder.size();
}
