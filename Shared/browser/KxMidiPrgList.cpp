/*
 * Keeps the program slots and moves them between memory, chunks and files. The chunk form is a
 * version, the list's name and then, for each slot, a 0 or a 1 followed by name, word count and
 * words; the path versions of read and write wrap a file stream around that same form. Whatever is
 * loaded is built aside and takes the old content's place only once it is complete.
 */
#include "KxMidiPrgList.h"

#include "KxPaths.h"
#include "KxRegistry.h"
#include "KxStreamChunk.h"

#include <algorithm>
#include <utility>

namespace {

// The most words one slot may claim: what one read of bytes can carry.
constexpr uint32_t kMaxSlotWords = 0x3FFFFFFFu;

// A stored length of 0 gives an empty text, also from a file-backed chunk.
void readText(KxChunk& chunk, std::string& text) {
    text.clear();
    chunk.getString(text);
}

} // namespace

uint32_t KxMidiPrgList::Slot::storedWords() const {
    return data->words != nullptr ? std::min(data->length, data->capacityWords()) : 0;
}

int KxMidiPrgList::read(KxChunk& chunk, bool) {
    // Parsed aside, so that a list cut short or lying about its sizes changes nothing.
    std::array<Slot, kSlots> parsed;
    std::string name = fileName;
    // A first number below kVersion means that no name follows; the slots come next and the list
    // keeps its present name.
    if (chunk.getInt() >= kVersion) readText(chunk, name);
    for (Slot& slot : parsed) {
        if (chunk.getInt() != 1) continue;
        readText(chunk, slot.name);
        const int n = chunk.getInt();
        // Checked before n is used, so that a count from a failed read never sizes an allocation.
        if (chunk.hasError()) return kReadBadElement;
        if (n <= 0) continue;
        const auto words = static_cast<uint32_t>(n);
        // The second limit keeps words * 4 within 32 bits: 0x3FFFFFFF words make 0xFFFFFFFC bytes,
        // and one more would wrap to 0.
        if (words > chunk.wordsRemaining() || words > kMaxSlotWords) return kReadBadElement;
        slot.data->allocateWords(words);
        chunk.readNextBytes(reinterpret_cast<char*>(slot.data->words), words * 4);
        slot.data->length = words;
    }
    if (chunk.hasError()) return kReadBadElement;
    std::swap(slots, parsed);
    fileName = std::move(name);
    return kReadOk;
}

void KxMidiPrgList::write(KxChunk& chunk) {
    chunk.addInt(kVersion);
    chunk.addString(fileName.c_str());
    for (const Slot& slot : slots) {
        const uint32_t n = slot.storedWords();
        if (n == 0) {
            chunk.addInt(0);
            continue;
        }
        chunk.addInt(1);
        chunk.addString(slot.name.c_str());
        chunk.addInt(static_cast<int>(n));
        chunk.writeBytes(slot.data->words, n * 4);
    }
}

int KxMidiPrgList::read(const char* path) {
    bool formatNoticed = false;
    return read(path, formatNoticed);
}

int KxMidiPrgList::read(const char* path, bool& formatNoticed) {
    KxStreamChunk stream;
    formatNoticed = false;
    if (!stream.LoadFromFile(path)) {
        // The stream notices a header it knows nothing of, and only that.
        formatNoticed = stream.file.isOpen() && !KxChunk::isKnownType(stream.type);
        return kReadBadElement;
    }
    const int result = read(stream, false);
    // The file's own name replaces the one stored inside it, so a renamed list file shows its new
    // name.
    if (result == kReadOk) fileName = getFileNameWithExtension(path);
    return result;
}

bool KxMidiPrgList::write(const char* path) {
    KxStreamChunk stream;
    if (!stream.WriteToFile(path, false)) return false;
    write(stream);
    if (!stream.finish()) return false;
    fileName = getFileNameWithExtension(path);
    return true;
}

void KxMidiPrgList::move(int from, int to) {
    if (!inRange(from) || !inRange(to)) return;
    std::swap(slots[static_cast<size_t>(from)], slots[static_cast<size_t>(to)]);
}

bool KxMidiPrgList::addChunk(const char* path, int slot) {
    if (loadIntoSlot(path, slot, getFileNameWithoutExtension(path))) return true;
    // Unlike loadIntoSlot, a failed load here empties the slot; an out-of-range slot is refused by
    // clearEntry too.
    clearEntry(slot);
    return false;
}

bool KxMidiPrgList::loadIntoSlot(const char* path, int slot, const std::string& name) {
    if (!inRange(slot)) return false;
    // Loaded aside: a file that fails halfway never leaves a slot half-loaded.
    auto loaded = std::make_unique<KxChunk>();
    if (!loaded->LoadFromFile(path, false)) return false;
    // storedWords takes the smaller of length and capacity, so a shorter length would cut the
    // preset when the list is written.
    loaded->length = loaded->capacityWords(); // the whole file is kept
    Slot& s = slots[static_cast<size_t>(slot)];
    s.data = std::move(loaded);
    s.name = name;
    return true;
}

bool KxMidiPrgList::hasPrg(int slot) const {
    return inRange(slot) && slots[static_cast<size_t>(slot)].data->words != nullptr;
}

bool KxMidiPrgList::clearEntry(int slot) {
    if (!inRange(slot)) return false;
    // A fresh Slot brings its own empty chunk, so data stays non-null, which hasPrg and
    // storedWords rely on.
    slots[static_cast<size_t>(slot)] = Slot{};
    return true;
}

std::string KxMidiPrgList::getMidiProgramListsFolder() {
    char content[KxRegistry::kTextCapacity] = {0};
    if (getkeyvalue("contentpath", content) != 1) content[0] = 0;
    std::string folder = content;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Midi Prg List/";
}
