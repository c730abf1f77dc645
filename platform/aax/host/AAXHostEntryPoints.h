// The seven entry functions of a plug-in as a host holds them: taken from a
// shared library loaded at run time (AAXHostLibrary), or from the library
// linked into the host's own program (AAXHostLinked.h, for tests).
#pragma once

#include "AAX_Exports.h"

struct AAXHostEntryPoints {
    decltype(&ACFRegisterPlugin) registerPlugin = nullptr;
    decltype(&ACFRegisterComponent) registerComponent = nullptr;
    decltype(&ACFGetClassFactory) getClassFactory = nullptr;
    decltype(&ACFCanUnloadNow) canUnloadNow = nullptr;
    decltype(&ACFStartup) startup = nullptr;
    decltype(&ACFShutdown) shutdown = nullptr;
    decltype(&ACFGetSDKVersion) getSDKVersion = nullptr;

    bool Complete() const {
        return registerPlugin != nullptr && registerComponent != nullptr && getClassFactory != nullptr &&
               canUnloadNow != nullptr && startup != nullptr && shutdown != nullptr && getSDKVersion != nullptr;
    }
};
