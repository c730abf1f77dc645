// Descriptor of one snapshot layer: the whole preset (layer 0) or one effect's snapshot files.
// Its name is also the layer's preset sub-folder; its description labels saved files.
#pragma once

#include <string>

class KxSnapLayerInfo
{
public:
    // A null description takes the name; a null extension leaves the extension empty.
    // The last flag is accepted for the callers' sake and changes nothing. [main thread]
    KxSnapLayerInfo(const char* name, unsigned layerId, bool extensionKeys, const char* extension,
                    bool createExtensionKeys, bool userSaveFolder, const char* description,
                    bool countsLoads, bool);

    std::string extension;
    std::string name;
    std::string description;
    unsigned layerId;          // index into the plug-in object's per-layer lists
    bool extensionKeys;        // preference keys formed from the extension instead of the number
    bool createExtensionKeys;  // consulted only together with extensionKeys
    bool userSaveFolder;       // files of the layer are saved into the "User" sub-folder
    bool countsLoads;          // each load of the layer is counted by the plug-in object
};
