// The 128 MIDI program slots of the preset browser: each slot holds a preset's
// name and a whole copy of its file's words, so that a program can be recalled
// without the file. A list stores itself as a chunk (undo snapshots) and as a
// ".kxmp" file in the content folder's "Midi Prg List" folder. Lists are
// outside input: a list that does not read whole changes nothing.
#pragma once

#include "KxChunk.h"
#include "KxChunkableClass.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class KxMidiPrgList : public KxChunkableClass {
public:
    static constexpr int kSlots = 128;
    static constexpr int kVersion = 1010101;

    struct Slot {
        std::string name = "empty";
        // The preset file's words, header included; no words for an empty slot.
        std::unique_ptr<KxChunk> data = std::make_unique<KxChunk>();
        // The words a slot stores: its length, never beyond what it holds.
        uint32_t storedWords() const;
    };

    ~KxMidiPrgList() override = default;

    // [main thread] Reads a list chunk from the cursor on: 1 with every slot
    // replaced, or 3 with the list unchanged when the chunk ends too soon or a
    // slot claims more words than remain. The second argument is not used.
    int read(KxChunk& chunk, bool skip) override;
    // [main thread] Appends the list chunk; usable in the counting pass.
    void write(KxChunk& chunk) override;
    // [main thread] Reads a list file (header type 26101977 only); 1 when it was
    // read whole and the list now bears the file's name, else 3 and the list
    // unchanged.
    virtual int read(const char* path);
    // As read(path); formatNoticed tells whether the chunk layer has already
    // told the user that the file is of no known format.
    int read(const char* path, bool& formatNoticed);
    // [main thread] Saves the list through a file beside path; true when the file
    // now stands at path and the list bears its name. A failed save keeps the
    // previous file.
    virtual bool write(const char* path);

    // [main thread] Exchanges two slots; nothing unless both are 0 to 127.
    void move(int from, int to);
    // [main thread] Fills a slot with a whole preset file, named after it; a file
    // that does not load leaves the slot empty. False for a slot out of range or
    // a file that does not load.
    bool addChunk(const char* path, int slot);
    // [main thread] Loads a whole preset file aside and, when it loaded, puts it
    // into the slot under name. False, with the slot as it was, for a slot out
    // of range or a file that does not load.
    bool loadIntoSlot(const char* path, int slot, const std::string& name);
    // [main thread] Whether the slot (0 to 127) holds a preset.
    bool hasPrg(int slot) const;
    // [main thread] Empties the slot; false (and nothing changed) out of range.
    bool clearEntry(int slot);
    // [main thread] "contentpath" + "/Midi Prg List/" (from "" when unset).
    static std::string getMidiProgramListsFolder();

    std::array<Slot, kSlots> slots;
    // The list's name: after a file read or write, that file's name.
    std::string fileName;

private:
    static bool inRange(int slot) { return slot >= 0 && slot < kSlots; }
};
