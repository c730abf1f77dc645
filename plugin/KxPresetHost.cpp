/*
 * Saves one layer as a preset by copying shared state under lock and handing it to a
 * KxPresetWriter; loading goes wholly to a KxPresetReader that works on this host.
 */
#include "KxPresetHost.h"

#include "KxChunk.h"
#include "KxParameterModel.h"
#include "KxPresetReader.h"
#include "KxSystemInfo.h"

void KxPresetHost::save(KxChunk& chunk, int layer, const KxPresetDescription* description)
{
    if (layer < 0 || static_cast<std::size_t>(layer) >= KxPresetWords::kLayerCount)
        return;
    std::lock_guard<std::recursive_mutex> guard(*presetMutex);
    KxPresetExtras extras;
    // The engine is held only for these copies; the writing below runs under the preset mutex
    // alone.
    lockEngine(true);
    extras.names = model->layerPresetNames;
    // Only layer 0 carries links, program and bank; for other layers these extras keep their
    // defaults.
    if (layer == 0) {
        extras.links = *links;
        extras.program = *currentProgram;
        extras.bank = *currentBank;
    }
    unlockEngine();
    KxPresetWriter writer(model->layerParameters[static_cast<std::size_t>(layer)], extras);
    writer.save(chunk, layer, description, static_cast<float>(context->bpm), context->sampleRate);
}

bool KxPresetHost::load(KxChunk& chunk, int layer, bool recallAll, bool quiet, bool noWait, bool locateFolders,
                        std::int32_t loadedRequest)
{
    KxPresetReader reader(*this);
    return reader.load(chunk, layer, recallAll, quiet, noWait, locateFolders, loadedRequest);
}
