// Where exports go. The audio export's file keeps its historic name, which names no folder
// on this platform: it is written under that name in the user's Documents folder. Other
// exports compose a name inside numbered user folders ("User1" .. "User31", at most 32 files
// each) below a folder kept in the preferences.
#pragma once

#include <string>

// The audio export's file name, as the product has always used it.
inline constexpr const char* kAudioExportName = "D:\\audiofile.wav";

// [main thread] The audio export's file: kAudioExportName in the user's Documents folder;
// empty when the home folder is unknown.
std::string audioExportPath();

// [main thread] Composes "<folder>/User<u>/<name>.<extension>" with the base folder read from
// the preference key, taking the first numbered folder that exists (created when missing)
// and holds fewer than 32 visible plain files. False, destination unchanged, when the key is
// missing, the base is no absolute folder path, name or extension is no plain component, or
// no numbered folder can be had. An existing file of that name is not looked for.
bool getDestinationPath(std::string& destination, const char* extension, std::string name, const char* key);
