/*
 * Runs the preset writer and reader for the plug-in object. A save holds presetMutex while it
 * copies the extras and runs both passes, so a load cannot change the records between counting and
 * writing; the engine lock covers just the copy. Loading is handed to a new reader, which takes
 * its own locks.
 */
#include "KxPresetHost.h"

#include "KxChunk.h"
#include "KxParameterModel.h"
#include "KxPresetReader.h"
#include "KxSystemInfo.h"

KxPresetExtras KxPresetHost::takeExtras(int layer)
{
    KxPresetExtras extras;
    lockEngine(true);
    extras.names = model->layerPresetNames;
    // Snapshot extras use a layer name alone, so links, program and bank stay at their defaults.
    if (layer == 0) {
        extras.links = *links;
        extras.program = *currentProgram;
        extras.bank = *currentBank;
    }
    unlockEngine();
    return extras;
}

void KxPresetHost::save(KxChunk& chunk, int layer, const KxPresetDescription* description)
{
    write(chunk, layer, description, true);
}

void KxPresetHost::saveToChunk(KxChunk& chunk, int layer, const KxPresetDescription* description)
{
    write(chunk, layer, description, false);
}

void KxPresetHost::write(KxChunk& chunk, int layer, const KxPresetDescription* description, bool bothPasses)
{
    if (layer < 0 || static_cast<std::size_t>(layer) >= KxPresetWords::kLayerCount)
        return;
    std::lock_guard<std::recursive_mutex> guard(*presetMutex);
    const KxPresetExtras extras = takeExtras(layer);
    KxPresetWriter writer(model->layerParameters[static_cast<std::size_t>(layer)], extras);
    if (bothPasses)
        writer.save(chunk, layer, description, static_cast<float>(context->bpm), context->sampleRate);
    else
        writer.saveToChunk(chunk, layer, description);
}

bool KxPresetHost::load(KxChunk& chunk, int layer, bool recallAll, bool quiet, bool noWait, bool locateFolders,
                        std::int32_t loadedRequest)
{
    // One reader serves one load, since it collects what it parses in its members.
    KxPresetReader reader(*this);
    return reader.load(chunk, layer, recallAll, quiet, noWait, locateFolders, loadedRequest);
}
