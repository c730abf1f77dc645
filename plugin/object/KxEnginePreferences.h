// The engine's share of the product's preference domain: the two global options it reads at
// start (ignore program changes, keep MIDI links across preset loads) and the preset, save,
// controller-map and audio-file folders it writes below the content folder on a first start,
// after the content folder went away, or when an installer asks for it.
#pragma once

#include <functional>
#include <vector>

class KxParameterObject;
class KxSnapLayerInfo;

struct KxEngineOptions
{
    float ignoreProgramChange = 0.0f; // "ignorePrgChange"
    float isolateLinks = 0.0f;        // "CC Map Recall isolate"
};

// [main thread] Reads both options into options and into every parameter mirroring one
// (regEntry 0 and 1). A refresh runs basePreparation (which writes the default content folder
// and clears "updatePathes") and then writes "presetpath%d" and "presetsavepath%d" for every
// layer in descriptor order, "cc savepath" and "audiofilepath". Without a content folder
// after the base's preparation no folder key is written.
void prepareEnginePreferences(const char* name, const std::vector<KxSnapLayerInfo>& layerInfos,
                              const std::vector<KxParameterObject*>& mirrors, KxEngineOptions& options,
                              const std::function<void()>& basePreparation);
