// The preset browser's in-memory database: one description per preset file of
// the bank folders, the tag and author indexes that map every name to the
// presets carrying it, the listed result with its selection, and the MIDI
// program list. Whoever owns the browser creates it, sets the owner's fields,
// fills it (readDirect or readDatabaseFile) and lets the browser's controls read
// its fields directly. Everything runs on the main (editor) thread, unlocked.
#pragma once

#include "KxMidiPrgList.h"
#include "KxPresetDescription.h"

#include <memory>
#include <string>
#include <vector>

class KxUndoManager;

// One tag or one author: its name, the presets that carry it and the views'
// selection mark.
struct KxTagEntry {
    std::string name = "empty";
    std::vector<unsigned> presets;
    bool selected = false;
};

class KxPresetStorage {
public:
    static constexpr const char* kDatabaseFileName = "db.kx";
    static constexpr int kDatabaseVersion = 1;
    static constexpr unsigned kRecordMagic = 54398725u;
    static constexpr unsigned kEndMarker = 646464353u;

    KxPresetStorage() = default;
    // The current description may point at the embedded placeholder.
    KxPresetStorage(const KxPresetStorage&) = delete;
    KxPresetStorage& operator=(const KxPresetStorage&) = delete;

    // --- preset array [main thread] ---
    // Appends a copy of d, whose index field becomes the new record's position.
    void addPreset(KxPresetDescription* d);
    // Capacity 128, then doubled; the records in use are kept.
    void alloc();

    // --- tag and author indexes [main thread] ---
    // Enters preset under tag (once); true when the tag is new.
    bool addTagToList(unsigned preset, const char* tag, bool sortIndices);
    void allocMoreTaglist();
    // Takes d out of the tag's presets; true when that removed the tag itself.
    bool removeTagPreset(KxPresetDescription* d, std::string& tag);
    // Enters preset under author (no duplicate test); true when the author is new.
    bool addTagToAuthorList(unsigned preset, const char* author);
    void allocMoreAuthorTaglist();
    // Takes d out of its author's presets; true when that removed the author.
    bool removeAuthorPreset(KxPresetDescription* d);
    // Enters every preset into both indexes; meant for indexes still empty.
    void buildTagLists();

    // --- files [main thread] (KxPresetStorageFiles.cpp) ---
    // Writes d's description block into d's preset file, keeping its body. True
    // when the rewritten file is in place; false, with the file untouched, when
    // d names no plain path to an existing file, the file does not load or is
    // compressed, or the save fails.
    bool updatePreset(KxPresetDescription* d);
    // Appends every preset file of the bank folders (header and description
    // block), builds the indexes and lists all presets by display name. False
    // when the preset folder does not open.
    bool readDirect();
    // Appends every record of "db.kx", then builds the indexes. True when the
    // file was read to its end marker; a record cut short is not taken.
    bool readDatabaseFile();
    // Rewrites "db.kx" from the bank folders; the database is not changed. True
    // when the new file is in place; a failed save keeps the old one.
    bool createDatabaseFile();
    // Loads the file of the preset at index whole into a slot of the program
    // list, named after the preset's display name. With undo given, one step of
    // the whole program list is taken first, once the file is found. False, the
    // slot as it was, when index names no preset, its file has no plain path or
    // is missing, or the file does not load.
    bool loadPresetIntoSlot(unsigned index, int slot, KxUndoManager* undo = nullptr);

    // --- fields, in the order the views know them ---
    KxPresetDescription placeholder; // stands for no preset
    KxPresetDescription* current = &placeholder; // set by the owner
    std::unique_ptr<KxPresetDescription[]> presets; // presetCapacity long
    std::unique_ptr<KxTagEntry[]> tagList; // no spare room
    std::unique_ptr<KxTagEntry[]> authorList; // authorCapacity long
    KxMidiPrgList midiPrgList;
    std::vector<unsigned> result; // preset indices in display order
    std::vector<std::string>* allowList = nullptr; // set by the owner: file names readDirect takes
    const char* presetExtension = nullptr; // set by the owner, without the dot
    unsigned authorCount = 0;
    unsigned authorCapacity = 0;
    unsigned tagCount = 0;
    unsigned presetCapacity = 0;
    unsigned presetCount = 0;
    int selection = -1; // a position in result
    bool resultChanged = false;
    bool keepCase = false; // set by the owner: names as stored, else upper-cased

private:
    // addPreset for a description the caller gives up: its texts move into the record.
    void appendRecord(KxPresetDescription&& d);
    // The capacity the doublings of alloc() would reach for count records, taken
    // in one step when the count is known before the records are added.
    void allocFor(unsigned count);
    void growTo(unsigned capacity);
    const char* extension() const { return presetExtension != nullptr ? presetExtension : ""; }
};

// The databases the sort comparators read (they receive only preset indices):
// g__storage set by readDirect, g_presetStorage by the result list.
extern KxPresetStorage* g__storage;
extern KxPresetStorage* g_presetStorage;
// [main thread] Forgets both (tests start each case without a database).
void resetPresetStorageGlobals();

// [any thread] Appends the values present in both ascending lists.
void resultInBoth(std::vector<unsigned>& a, std::vector<unsigned>& b, std::vector<unsigned>& out);
// [any thread] True when a sorts after b with ASCII letters taken as upper case.
bool alphasortupper(std::string& a, std::string& b);
// [main thread] True when preset a's display name sorts before preset b's in g__storage.
bool sortAlphaUp_(unsigned a, unsigned b);
