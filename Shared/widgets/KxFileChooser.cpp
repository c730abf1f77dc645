/*
 * Turns a request for an open, save or folder dialog into a VstFileSelect record, runs the
 * selector on it and hands back the chosen path. All forms meet in runDialog. The string forms
 * offer the chooser's own types and can read a start folder from a preference key and store the
 * new one after a choice; the buffer forms use fixed types and let the dialog write into the
 * caller's buffer. Save dialogs also hold the editor's key grab while they run. Static
 * initialisation registers the open dialog with the media library.
 */
#include "KxFileChooser.h"

#include "AEffGUIEditor.h"
#include "AudioEffectX.h"
#include "KxMediaDialogs.h"
#include "KxPaths.h"
#include "KxRegistry.h"
#include "NewMacFileSelector.h"
#include "VstFileSelect.h"

#include <cstring>
#include <vector>

namespace {

const std::string kNotSet = "notset";
// The record's return-path size of the string forms of save and dir, and of
// the other four forms (the adapter bounds every copy by the path limit).
constexpr int kLongReturnPath = 1024;
constexpr int kShortReturnPath = 256;

const std::vector<std::pair<std::string, std::string>> kAudioLoadTypes = {
    {"Audio IFF file", "aif"}, {"Audio IFF file", "aiff"}, {"Audio file", "wav"},
    {"Audio file", "mp3"},     {"Audio file", "m4a"}};
const std::vector<std::pair<std::string, std::string>> kAudioSaveTypes = {{"Audio file", "wav"},
                                                                          {"Audio IFF file", "aif"}};

// "wav" gives five types for loading but two for saving. Any other extension, compared with case,
// becomes a single preset type; null counts as an empty extension.
std::vector<std::pair<std::string, std::string>> fixedTypes(const char* extension, bool forSave) {
    const std::string ext = extension != nullptr ? extension : "";
    if (ext == "wav") return forSave ? kAudioSaveTypes : kAudioLoadTypes;
    return {{"Preset file", ext}};
}

void withTrailingSlash(std::string& s) {
    // An empty folder stays empty; adding the slash would turn "no folder" into the root "/".
    if (!s.empty() && s.back() != '/') s += '/';
}

// The folder part of a file path, the last separator kept; "" without one.
std::string folderOf(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    // "/a/b/c.wav" has its last separator at index 4, so the first five characters, "/a/b/", are
    // returned.
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// A text copied whole into a path buffer, or false (buffer untouched).
bool copyPath(char* dst, const std::string& text) {
    // The terminating zero needs a byte too: 1023 characters fit, 1024 are refused rather than
    // cut.
    if (dst == nullptr || text.size() >= KxFileChooser::kPathCapacity) return false;
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

KxFileChooser::KxFileChooser(AudioEffectX* fx, const char* description, const char* extension) : effect(fx) {
    if (description != nullptr && extension != nullptr) addFileType(description, extension);
}

KxFileChooser::~KxFileChooser() = default;

void KxFileChooser::addFileType(std::string description, std::string extension) {
    fileTypes.emplace_back(std::move(description), std::move(extension));
}

void KxFileChooser::grabAllKeys(bool on) {
    if (effect == nullptr) return;
    // An effect without an editor, or with one of another class, gives null here and the grab is
    // skipped.
    if (auto* editor = dynamic_cast<AEffGUIEditor*>(effect->getEditor())) editor->grabAllKeys(on);
}

std::string KxFileChooser::startFolder(const std::string& path, const std::string& key) {
    std::string folder;
    if (key == kNotSet) {
        folder = path;
    } else {
        char stored[KxRegistry::kTextCapacity];
        // stored is uninitialised until the lookup returns 1, so it must not be read otherwise;
        // the start folder is then empty.
        if (getkeyvalue(key.c_str(), stored) == 1) folder = stored;
    }
    withTrailingSlash(folder);
    return folder;
}

bool KxFileChooser::runDialog(int command, const TypeList& types, const std::string& title,
                              const std::string& initialPath, char* returnPath, int sizeReturnPath,
                              const char* defaultName, bool grabKeys) {
    VstFileSelect request;
    std::memset(&request, 0, sizeof request);
    // The request keeps raw pointers to these records, to initial and to returnPath, so all of
    // them must stay alive and unmoved until run returns.
    std::vector<VstFileType> records(types.size());
    for (size_t k = 0; k < types.size(); ++k) {
        VstFileType& t = records[k];
        std::memset(&t, 0, sizeof t);
        limitedStrCpy(t.name, types[k].first.c_str(), sizeof t.name);
        // Only the Mac field carries the dot: "wav" becomes ".wav" here and stays "wav" in the DOS
        // and Unix fields. Each copy is bounded by its field's size.
        limitedStrCpy(t.macType, ("." + types[k].second).c_str(), sizeof t.macType);
        limitedStrCpy(t.dosType, types[k].second.c_str(), sizeof t.dosType);
        limitedStrCpy(t.unixType, types[k].second.c_str(), sizeof t.unixType);
    }
    // The record takes a writable char pointer, so it gets a zero-terminated copy of the start
    // path.
    std::vector<char> initial(initialPath.begin(), initialPath.end());
    initial.push_back(0);
    request.command = command;
    request.type = 0;
    request.nbFileTypes = static_cast<VstInt32>(records.size());
    request.fileTypes = records.empty() ? nullptr : records.data();
    limitedStrCpy(request.title, title.c_str(), sizeof request.title);
    request.initialPath = initial.data();
    request.returnPath = returnPath;
    request.sizeReturnPath = sizeReturnPath;

    if (grabKeys) grabAllKeys(true);
    NewMacFileSelector selector;
    const bool chosen = selector.run(&request, defaultName, nullptr) == 1;
    // The grab is released before returning whether or not a file was chosen; otherwise typed keys
    // would keep going to the editor.
    if (grabKeys) grabAllKeys(false);
    return chosen;
}

bool KxFileChooser::load(std::string& path, std::string key) {
    const std::string start = startFolder(path, key);
    char chosen[kPathCapacity] = {0};
    if (!runDialog(kVstFileLoad, fileTypes, "Choose a file to load", start, chosen, kShortReturnPath, nullptr, false))
        return false;
    // Reached only after a choice, so a cancelled dialog leaves both path and the stored folder as
    // they were.
    path = chosen;
    if (key != kNotSet) setkeyvalue(key.c_str(), folderOf(path).c_str());
    return true;
}

bool KxFileChooser::save(std::string& path, std::string key, std::string title, const char* defaultName) {
    const std::string start = startFolder(path, key);
    char buffer[kPathCapacity] = {0};
    // The return buffer starts out holding the start folder. If that is too long, copyPath refuses
    // it and the buffer stays empty.
    copyPath(buffer, start);
    const bool chosen =
        runDialog(kVstFileSave, fileTypes, title, start, buffer, kLongReturnPath, defaultName, true);
    std::string result = buffer;
    if (!fileTypes.empty()) {
        // The first type's extension replaces whatever the name carries.
        std::vector<char> repaired(result.size() + fileTypes.front().second.size() + 2, 0);
        // The extra bytes leave room for a dot, the extension and the final zero, as the extension
        // is edited in place: "song" with "wav" gets 4 + 3 + 2 = 9 bytes, just enough for
        // "song.wav".
        std::memcpy(repaired.data(), result.c_str(), result.size());
        stripAndRepairExtension(repaired.data(), fileTypes.front().second);
        result = repaired.data();
    }
    path = result;
    if (chosen && key != kNotSet) setkeyvalue(key.c_str(), folderOf(path).c_str());
    return chosen;
}

bool KxFileChooser::dir(std::string& path, std::string key, std::string title, unsigned char**, unsigned long*) {
    std::string start;
    if (key != kNotSet) {
        char stored[KxRegistry::kTextCapacity];
        if (getkeyvalue(key.c_str(), stored) == 1) start = stored;
    }
    char buffer[kPathCapacity] = {0};
    copyPath(buffer, path);
    if (!runDialog(kVstDirectorySelect, fileTypes, title, start, buffer, kLongReturnPath, nullptr, false))
        return false;
    path = buffer;
    if (key != kNotSet) {
        std::string folder = path;
        withTrailingSlash(folder);
        setkeyvalue(key.c_str(), folder.c_str());
    }
    return true;
}

bool KxFileChooser::load(char* path, const char* extension, unsigned char**, unsigned long*) {
    if (path == nullptr) return false;
    // path is also the return buffer, so the start folder is copied before the dialog can write
    // over it.
    const std::string start = path;
    return runDialog(kVstFileLoad, fixedTypes(extension, false), "Choose a file to load", start, path,
                     kShortReturnPath, nullptr, false);
}

bool KxFileChooser::save(char* path, const char* extension, char* startFolderText, const char* defaultName) {
    if (path == nullptr) return false;
    // Without a start folder, the text already in path is used, so path must be zero-terminated on
    // entry.
    const std::string start = startFolderText != nullptr ? startFolderText : path;
    return runDialog(kVstFileSave, fixedTypes(extension, true), "Choose a file to save", start, path,
                     kShortReturnPath, defaultName, true);
}

bool KxFileChooser::dir(char* path, const char* title) {
    if (path == nullptr) return false;
    const std::string start = path;
    return runDialog(kVstDirectorySelect, {{"Brambleshot file", "wav"}}, title != nullptr ? title : "Select Directory",
                     start, path, kShortReturnPath, nullptr, false);
}

bool kxChooseMediaFile(AudioEffectX* owner, char* path, const char* extension, unsigned char** data,
                       unsigned long* size) {
    // The media library's buffer is passed on as path, which load treats as kPathCapacity bytes;
    // differing limits could overrun it.
    static_assert(kMediaPathCapacity == KxFileChooser::kPathCapacity);
    KxFileChooser chooser(owner, nullptr, nullptr);
    return chooser.load(path, extension, data, size);
}

namespace {
// The comma expression makes the registration call and yields true. The constant exists only so
// that its initialiser runs.
[[maybe_unused]] const bool mediaDialogRegistered = (kxSetMediaOpenDialog(&kxChooseMediaFile), true);
} // namespace
