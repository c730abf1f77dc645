/*
 * Gives controls lock-free access to the visible-key mask and passes the plug-in object's context
 * on to them. Single keys are read or changed by one atomic operation on their word, while whole
 * words can be loaded or replaced. setBit builds on testKey and setKey and tells the host
 * afterwards.
 */
#include "KxEditorBase.h"

#include "KxLIB.h"
#include "KxPluginBase.h"
#include "KxRegistry.h"

KxEditorBase::KxEditorBase(KxPluginBase* p) : AEffGUIEditor(p), plugin(p) {
    ownTimerSwitch = KxLIB::needsOwnTimer();
    VSTGUI::setKxPreferenceDomain(KxRegistry(KxLIB::getApplicationName()).getDomain());
}

const std::atomic<std::int32_t>* KxEditorBase::programLoaderFlag() const {
    return plugin != nullptr ? &plugin->programLoaderRunning : nullptr;
}

KxEditorBase::~KxEditorBase() = default;

KxSystemInfo* KxEditorBase::getSystemInfo() { return plugin != nullptr ? plugin->getSysInfo() : nullptr; }

bool KxEditorBase::testKey(int key) const {
    if (key < 0 || key > 127) return false;
    return (maskWord(key / 32) >> (key % 32)) & 1u;
}

void KxEditorBase::setKey(int key, bool on) {
    if (key < 0 || key > 127) return;
    // Key 40 is bit 8 of word 1. The atomic or/and leaves the other 31 keys alone, so their
    // concurrent changes are not lost.
    std::atomic_ref<std::uint32_t> word(visibleKeyMask[key / 32]);
    const std::uint32_t bit = 1u << (key % 32);
    if (on) word.fetch_or(bit, std::memory_order_relaxed);
    else word.fetch_and(~bit, std::memory_order_relaxed);
}

std::uint32_t KxEditorBase::maskWord(int word) const {
    if (word < 0 || word > 3) return 0;
    // atomic_ref needs a non-const object, hence the cast; the mask is only read.
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(visibleKeyMask[word])).load(std::memory_order_relaxed);
}

void KxEditorBase::setMaskWord(int word, std::uint32_t value) {
    if (word < 0 || word > 3) return;
    std::atomic_ref<std::uint32_t>(visibleKeyMask[word]).store(value, std::memory_order_relaxed);
}

void KxEditorBase::setBit(int bit, bool on) {
    // Setting a key to the state it already has ends here, so the host gets no repeated report.
    if (bit < 0 || bit > 127 || testKey(bit) == on) return;
    setKey(bit, on);
    if (plugin == nullptr) return;
    if (audioMasterCallback host = plugin->getAudioMaster())
        host(plugin->getAeffect(), 51, bit, on ? 1 : 0, nullptr, 0.0f);
}

void KxEditorBase::unsetbit(int bit) { setBit(bit, false); }
