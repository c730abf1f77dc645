// The VST 2 file-dialog request: what kind of dialog, which file types, the
// title, the folder to start in and the buffer that receives the chosen path.
#pragma once

#include "AEffect.h"

struct VstFileType {
    char name[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
};

enum VstFileSelectCommand : VstInt32 {
    kVstFileLoad = 0,
    kVstFileSave = 1,
    kVstDirectorySelect = 3,
};

struct VstFileSelect {
    VstInt32 command; // VstFileSelectCommand
    VstInt32 type;
    VstInt32 macCreator;
    VstInt32 nbFileTypes;
    VstFileType* fileTypes;
    char title[1024];
    char* initialPath;
    char* returnPath;
    VstInt32 sizeReturnPath;
    char** returnMultiplePaths;
    VstInt32 nbReturnPaths;
    VstIntPtr reserved;
    char future[116];
};
