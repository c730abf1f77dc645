#include "KxUniClient.h"

#include "KxFileChooser.h"
#include "KxPresetSide.h"

#include <string>

// The audio thread follows the link lists, and appends learned links to them, only inside
// the engine; every change from another thread is made while the engine lock keeps it out.

namespace
{
// Link edits give up when the audio thread has not left the engine after this many polls.
constexpr int kLinkEditPolls = 499;
constexpr const char* kMapFolderKey = "cc savepath";

// The controller lists as they stand between two audio blocks.
KxLinkLists controllerLinksNow(KxUniClient& client)
{
    KxLinkLists links;
    client.lockEngine();
    for (std::size_t c = 0; c < kControllerCount; ++c)
        links[c] = client.controllerLinks[c];
    client.unlockEngine();
    return links;
}

// Puts fresh's controller lists in place between two audio blocks; fresh gets the old ones,
// which are then freed on this thread.
void replaceControllerLinks(KxUniClient& client, KxLinkLists& fresh)
{
    client.lockEngine();
    client.midiMapEditing.store(true);
    for (std::size_t c = 0; c < kControllerCount; ++c)
        client.controllerLinks[c].swap(fresh[c]);
    client.midiMapEditing.store(false);
    client.unlockEngine();
}

} // namespace

bool KxUniClient::clearRemote(long parameter, long subIndex, bool testOnly)
{
    if (!lockEngine(kLinkEditPolls))
        return false;
    if (!testOnly) {
        midiMapEditing.store(true);
        KxMidiLinks::removeLinks(controllerLinks, parameter, subIndex);
        midiMapEditing.store(false);
    }
    unlockEngine();
    return true;
}

bool KxUniClient::learnRemote(long parameter, long subIndex)
{
    if (!lockEngine(kLinkEditPolls))
        return false;
    midiMapEditing.store(true);
    const int removed = KxMidiLinks::removeControllerLinks(controllerLinks, parameter, subIndex);
    midiMapEditing.store(false);
    unlockEngine();
    if (removed > 0)
        presetSide->linkChanges.fetch_add(removed);
    // Armed last: the next controller finds the old links already gone.
    learnSubIndex.store(static_cast<std::int32_t>(subIndex));
    learnParameter.store(parameter);
    return true;
}

int KxUniClient::firstLinkedController(long parameter, long subIndex)
{
    if (!lockEngine(kLinkEditPolls))
        return -1;
    const int controller = KxMidiLinks::firstController(controllerLinks, parameter, subIndex);
    unlockEngine();
    return controller;
}

// Remote tags belong to records of the whole-preset layer with a snapshot id of 10000 or
// more; the product's parameter table has none, so no tag is ever kept.
void KxUniClient::addMonsterRemote(unsigned, unsigned long)
{
    if (lockEngine(kLinkEditPolls))
        unlockEngine();
}

bool KxUniClient::hasMonsterConnection(unsigned, unsigned long) const
{
    return false;
}

void KxUniClient::exportMidiCCMap(KxChunk& chunk)
{
    // From a copy, so that a link learned meanwhile cannot end up in only part of the block.
    KxMidiLinks::writeMap(chunk, controllerLinksNow(*this));
}

void KxUniClient::importMidiCCMap(KxChunk& chunk)
{
    KxLinkLists fresh;
    if (KxMidiLinks::readMap(chunk, fresh) == KxMidiLinks::kReadOk)
        replaceControllerLinks(*this, fresh);
}

void KxUniClient::exportMidiCCMap(char* path)
{
    std::string target = path ? path : "";
    if (!path) {
        KxFileChooser chooser(this, KxMidiLinks::kMapFileLabel, KxMidiLinks::kMapExtension);
        if (!chooser.save(target, kMapFolderKey, "Save File", nullptr) || target == "EMPTY" ||
            target.size() < 2)
            return;
    }
    KxMidiLinks::saveMapFile(target.c_str(), controllerLinksNow(*this));
}

void KxUniClient::importMidiCCMap(char* path)
{
    std::string source = path ? path : "";
    if (!path) {
        KxFileChooser chooser(this, KxMidiLinks::kMapFileLabel, KxMidiLinks::kMapExtension);
        if (!chooser.load(source, kMapFolderKey) || source == "EMPTY")
            return;
    }
    KxLinkLists fresh;
    if (KxMidiLinks::loadMapFile(source.c_str(), fresh) == KxMidiLinks::kReadOk)
        replaceControllerLinks(*this, fresh);
}
