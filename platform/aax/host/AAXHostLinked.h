// The entry functions of the AAX library linked into this program, with the
// program's own GetEffectDescriptions: how tests drive an effect in-process.
// Only a program that defines GetEffectDescriptions may include this.
#pragma once

#include "host/AAXHostEntryPoints.h"

inline AAXHostEntryPoints AAXHostLinkedEntryPoints() {
    AAXHostEntryPoints entry;
    entry.registerPlugin = &ACFRegisterPlugin;
    entry.registerComponent = &ACFRegisterComponent;
    entry.getClassFactory = &ACFGetClassFactory;
    entry.canUnloadNow = &ACFCanUnloadNow;
    entry.startup = &ACFStartup;
    entry.shutdown = &ACFShutdown;
    entry.getSDKVersion = &ACFGetSDKVersion;
    return entry;
}
