// The library's front end to the system's open, save and folder dialogs.
// Callers name the file types they accept and, optionally, a preference key
// under which the folder last used is remembered ("notset" for none), and get
// back the chosen path. Paths are bounded by the system's path limit of 1024
// bytes: a chosen path that does not fit counts as no choice.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class AudioEffectX;
struct VstFileSelect;

// The media library's open dialog (KxMediaDialogs.h) as this chooser runs it: the buffer
// form of load. Registered with the media library when this file is linked.
bool kxChooseMediaFile(AudioEffectX* owner, char* path, const char* extension, unsigned char** data,
                       unsigned long* size);

class KxFileChooser {
public:
    static constexpr size_t kPathCapacity = 1024;

    // [main thread] With both texts, the chooser starts with that one type.
    KxFileChooser(AudioEffectX* effect, const char* description, const char* extension);
    virtual ~KxFileChooser();

    // [main thread] Appends a type; the extension has no dot.
    void addFileType(std::string description, std::string extension);

    // All dialogs: [main thread]; true when something was chosen.
    // Open dialog over the chooser's types. The folder of the chosen file is
    // remembered under key.
    bool load(std::string& path, std::string key);
    // Save dialog titled title; path receives the chosen file with the first
    // type's extension. The effect's editor grabs all keys during the dialog.
    bool save(std::string& path, std::string key, std::string title, const char* defaultName);
    // Folder dialog titled title; the chosen folder is remembered under key
    // with a "/" at its end. data and size are left as they are.
    bool dir(std::string& path, std::string key, std::string title, unsigned char** data, unsigned long* size);
    // Buffer forms over fixed type lists (audio types for "wav"); path holds
    // kPathCapacity bytes and receives the choice. No preference is used.
    bool load(char* path, const char* extension, unsigned char** data, unsigned long* size);
    bool save(char* path, const char* extension, char* startFolder, const char* defaultName);
    bool dir(char* path, const char* title);

    AudioEffectX* effect;
    std::vector<std::pair<std::string, std::string>> fileTypes; // description, extension

private:
    using TypeList = std::vector<std::pair<std::string, std::string>>;
    // Runs one dialog; returnPath holds kPathCapacity bytes.
    bool runDialog(int command, const TypeList& types, const std::string& title, const std::string& initialPath,
                   char* returnPath, int sizeReturnPath, const char* defaultName, bool grabKeys);
    // The start folder of the string forms: path itself with "notset", else
    // the folder stored under key; a "/" is added to a non-empty one.
    static std::string startFolder(const std::string& path, const std::string& key);
    void grabAllKeys(bool on);
};
