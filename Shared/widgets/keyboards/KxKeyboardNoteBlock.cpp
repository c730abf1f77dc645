/*
 * The request lists are plain vectors and rely on the two flags: appends belong between beginWrite
 * and endWrite, and take does its own check. The sounding mask is atomic and stands outside that
 * scheme, so it can be read or changed without a section.
 */
#include "KxKeyboardNoteBlock.h"

#include <algorithm>
#include <unistd.h>

bool KxKeyboardNoteBlock::isSounding(int key) const {
    if (!isKey(key)) return false;
    // Key 60 is bit 28 of word 1.
    return (soundingMask[key / 32].load(std::memory_order_acquire) >> (key % 32) & 1u) != 0;
}

void KxKeyboardNoteBlock::copySounding(std::uint32_t* out) const {
    for (int w = 0; w < 4; ++w) out[w] = soundingMask[w].load(std::memory_order_acquire);
}

bool KxKeyboardNoteBlock::soundingEquals(const std::uint32_t* shown) const {
    // The words are loaded one after another, not as one snapshot; a change that slips in between
    // is found by the next comparison.
    for (int w = 0; w < 4; ++w)
        if (soundingMask[w].load(std::memory_order_acquire) != shown[w]) return false;
    return true;
}

void KxKeyboardNoteBlock::setSounding(int key, bool on) {
    if (!isKey(key)) return;
    const std::uint32_t bit = 1u << (key % 32);
    // The atomic or/and touches one bit, so simultaneous changes to other keys of the same word
    // are not lost.
    if (on)
        soundingMask[key / 32].fetch_or(bit, std::memory_order_release);
    else
        soundingMask[key / 32].fetch_and(~bit, std::memory_order_release);
}

bool KxKeyboardNoteBlock::isPending(int key) const {
    return std::any_of(noteOns.begin(), noteOns.end(), [key](const intshort& n) {
        return n.parameter == static_cast<short>(key);
    });
}

bool KxKeyboardNoteBlock::appendNoteOn(int key, int velocity) {
    // A key pressed twice before the consumer takes it keeps its first velocity.
    if (!isKey(key) || isPending(key)) return false;
    noteOns.push_back(intshort{static_cast<short>(key), static_cast<short>(velocity)});
    return true;
}

void KxKeyboardNoteBlock::appendNoteOff(int key) {
    if (isKey(key)) noteOffs.push_back(key);
}

void KxKeyboardNoteBlock::appendAllSoundingOff() {
    // This goes by the mask alone: a note-on still waiting in the list is not withdrawn.
    for (int key = 0; key < kKeyCount; ++key)
        if (isSounding(key)) noteOffs.push_back(key);
}

void KxKeyboardNoteBlock::beginWrite() {
    // The flag must go up before readerBusy is read. In the reverse order a take could start
    // between the two steps and both sides would be in the lists.
    writerActive.store(1);
    while (readerBusy.load() != 0) usleep(1000);
}

void KxKeyboardNoteBlock::endWrite() { writerActive.store(0); }

namespace {

// Moves up to capacity items of list into out and closes the gap; capacity is kept.
template <class T>
std::size_t takeFront(std::vector<T>& list, T* out, std::size_t capacity) {
    const std::size_t n = out != nullptr ? std::min(capacity, list.size()) : 0;
    std::copy_n(list.begin(), n, out);
    // With 5 items and a capacity of 3, the first 3 leave and the other 2 move to the front in
    // their old order.
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

} // namespace

bool KxKeyboardNoteBlock::take(intshort* noteOnsOut, std::size_t onCapacity, std::size_t& onCount,
                               std::int32_t* noteOffsOut, std::size_t offCapacity, std::size_t& offCount) {
    // Zeroed before the flag check, so a caller may loop over the counts even after a false
    // answer.
    onCount = 0;
    offCount = 0;
    readerBusy.store(1);
    if (writerActive.load() != 0) {
        readerBusy.store(0);
        return false;
    }
    onCount = takeFront(noteOns, noteOnsOut, onCapacity);
    offCount = takeFront(noteOffs, noteOffsOut, offCapacity);
    readerBusy.store(0);
    return true;
}
