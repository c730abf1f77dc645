// The one link between the on-screen keyboards (GUI thread) and an audio-side
// consumer: the keyboards append note requests and read which keys sound; the
// consumer takes the requests and keeps the sounding mask. Two flags keep the
// sides apart without a lock: a writer raises writerActive and waits while
// readerBusy stands; the consumer raises readerBusy and backs off at once while
// writerActive stands, so the audio side never waits. The flags are
// sequentially consistent, which is what makes raising one and then reading
// the other exclusive.
#pragma once

#include "KxIntShort.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct KxKeyboardNoteBlock {
    static constexpr int kKeyCount = 128;

    // [any thread] Key k lies in 0..127.
    static bool isKey(int key) { return key >= 0 && key < kKeyCount; }

    // [any thread] Key k is set in the sounding mask (false for keys outside 0..127).
    bool isSounding(int key) const;
    // [any thread] The sounding mask into out (four words), and whether it equals shown.
    void copySounding(std::uint32_t* out) const;
    bool soundingEquals(const std::uint32_t* shown) const;
    // [consumer] Sets or clears key k in the sounding mask; keys outside 0..127 are skipped.
    void setSounding(int key, bool on);

    // [GUI thread] Inside a writer section: a note-on for key is already waiting.
    bool isPending(int key) const;
    // [GUI thread] Inside a writer section: appends {key, velocity} unless that key
    // already waits; keys outside 0..127 are skipped. True when appended.
    bool appendNoteOn(int key, int velocity);
    // [GUI thread] Inside a writer section: appends a note-off for key (outside 0..127 skipped).
    void appendNoteOff(int key);
    // [GUI thread] Inside a writer section: a note-off for every sounding key.
    void appendAllSoundingOff();

    // [GUI thread] Raises writerActive and waits, 1 ms at a time, until the consumer
    // is not taking; endWrite lowers it. Sections do not nest.
    void beginWrite();
    void endWrite();

    // [consumer, usually the audio thread] Takes the waiting requests: copies up to
    // onCapacity note-ons and offCapacity note-offs (null arrays take none) and
    // removes what was copied without freeing the lists; the rest waits for the
    // next take. Answers false, taking nothing, while a keyboard writes. Never
    // waits, locks or allocates.
    bool take(intshort* noteOnsOut, std::size_t onCapacity, std::size_t& onCount, std::int32_t* noteOffsOut,
              std::size_t offCapacity, std::size_t& offCount);

    std::atomic<std::uint32_t> soundingMask[4] = {};
    std::atomic<std::int8_t> frameOffsets[kKeyCount] = {};
    std::vector<std::int32_t> noteOffs;
    std::vector<intshort> noteOns; // {key, velocity 27..127}
    std::atomic<std::uint8_t> readerBusy{0};
    std::atomic<std::uint8_t> writerActive{0};
};

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  sizeof(std::atomic<std::int8_t>) == 1 && sizeof(std::atomic<std::uint8_t>) == 1,
              "the shared block keeps the plain layout");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<std::uint8_t>::is_always_lock_free,
              "the audio side may not wait for a lock");

// [GUI thread] A writer section for the lifetime of the object; nothing without a block.
class KxNoteBlockWriter {
public:
    explicit KxNoteBlockWriter(KxKeyboardNoteBlock* block) : block_(block) {
        if (block_ != nullptr) block_->beginWrite();
    }
    ~KxNoteBlockWriter() {
        if (block_ != nullptr) block_->endWrite();
    }
    KxNoteBlockWriter(const KxNoteBlockWriter&) = delete;
    KxNoteBlockWriter& operator=(const KxNoteBlockWriter&) = delete;

private:
    KxKeyboardNoteBlock* block_;
};
