// Two developer tools over the preset folders: one loads and saves every whole preset again,
// so that a library is stored in the current body revision; the other checks the files of the
// Loop layer's folder. Both collect a report and the file names analysed presets refer to, in
// process-wide memory that nothing shows or stores.
#pragma once

#include "KxMessageBox.h"

#include <string>
#include <vector>

class KxPresetFiles;
class KxSystemInfo;

// The report of the last tool run, shared by every plug-in object of the process.
extern std::string s_missingPerPreset;
extern std::vector<std::string> s_missing; // referred to by analysed presets, missing when loaded
extern std::vector<std::string> s_used;    // referred to by analysed presets
extern float lastBpm;                      // header tempo of the last analysed chunk

// [any thread] printf into a string of whatever length the text needs.
std::string sprintfSTD(const char* format, ...) KX_PRINTF_FORMAT(1, 2);

// [main thread] The analysis callback of the file load: takes the chunk's tempo and the file
// names its objects collected.
void chunkanalyse(void* chunk);
// Part of the tool set; nothing calls it.
void exportconsistency();

// What a tool run works on: the plug-in object's files and its context, whose tempo a resaved
// preset keeps.
struct KxPresetToolTarget
{
    KxPresetFiles& files;
    KxSystemInfo& context;
    const char* productName;
};

// [main thread] Every file of the folder of "presetpath0" and of its direct sub-folders:
// loaded into layer 0 and saved again in place, with its stored tempo. A file that does not
// load is reported ("\n LoadFail %s"), one that is no "kxe" file too ("\n Wrong Format %s"),
// and a preset the reader refuses is not saved.
void resaveAllPresets(KxPresetToolTarget& target);
// [main thread] Every file of the folder of "presetpath1" and of its direct sub-folders: read,
// and reported unless it ends with "kxde". Nothing is loaded or written.
void checkLoopLayerFiles();
