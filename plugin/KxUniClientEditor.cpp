#include "KxUniClientEditor.h"

#include "KxUniClient.h"

KxUniClientEditor::KxUniClientEditor(AudioEffect* effect, bool ownTimer)
    : AEffGUIEditor(effect), plugin(dynamic_cast<KxUniClient*>(effect)), ownTimer(ownTimer)
{
    visibleKeys[0].store(1u);
}

KxUniClientEditor::~KxUniClientEditor() = default;

bool KxUniClientEditor::testKey(int key) const
{
    if (key < 0 || key >= kKeyCount)
        return false;
    return (visibleKeys[static_cast<unsigned>(key / 32)].load(std::memory_order_relaxed) >> (key % 32)) & 1u;
}

void KxUniClientEditor::setKey(int key, bool on)
{
    if (key < 0 || key >= kKeyCount)
        return;
    const std::uint32_t bit = 1u << (key % 32);
    std::atomic<std::uint32_t>& word = visibleKeys[static_cast<unsigned>(key / 32)];
    if (on)
        word.fetch_or(bit, std::memory_order_relaxed);
    else
        word.fetch_and(~bit, std::memory_order_relaxed);
}

std::uint32_t KxUniClientEditor::maskWord(int word) const
{
    if (word < 0 || word >= 4)
        return 0;
    return visibleKeys[static_cast<unsigned>(word)].load(std::memory_order_relaxed);
}

void KxUniClientEditor::setMaskWord(int word, std::uint32_t value)
{
    if (word < 0 || word >= 4)
        return;
    visibleKeys[static_cast<unsigned>(word)].store(value, std::memory_order_relaxed);
}

void KxUniClientEditor::update()
{
    if (isOpen())
        frameDirty.store(true, std::memory_order_relaxed);
}

void KxUniClientEditor::idle()
{
    if (!plugin || plugin->lifeState.load() != KxUniClient::kLifeRunning)
        return;
    if (plugin->systemInfo.redrawRequest.exchange(false) && isOpen())
        frameDirty.store(true, std::memory_order_relaxed);
}

void KxUniClientEditor::openHelp() {}
