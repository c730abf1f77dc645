// The preset banks: one sub-folder per bank under the preset folder, up to 128
// banks of up to 128 presets, each preset held as its whole file so that a
// program change needs no file access (a manager for "kxd" files only lists
// paths). Answers program names, the chunk of a program, the MIDI program bank
// and where a named preset lives.
//
// Threads: scans run on the main thread while the host's thread and the
// program-change worker read entries. Every operation holds the manager's lock;
// a caller that keeps an entry pointer from getChunkEntry or getMidiPrg holds
// lock() while it uses the entry, so that no rescan frees it meanwhile.
#pragma once

#include "KxChunk.h"
#include "KxFolderScan.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One preset: the whole file (or, listed lazily, only its path in chunk.path)
// and its name, the file name without extension.
class KxChunkEntry {
public:
    KxChunk chunk;
    std::string name;
};

class KxChunkBank {
public:
    static constexpr size_t kMaxEntries = 128;

    // [main thread] Fills the bank from one folder; its name becomes the
    // folder's. Files that are unreadable, foreign, of another product, shorter
    // than their length word or with a length word outside 10..500000 are
    // skipped one by one.
    // Only regular files of the folder are read (a link counts when its target
    // lies inside the folder): a named pipe, device or socket is passed over.
    void scanPath(std::string path, const std::string& extension, int minBodyVersion, int productCode, bool lazy);
    // [any thread] The scan's verdict on one file from its bytes: the entry it
    // lists for a file of that name holding them (whole file loaded, cursor at 0),
    // or null for a file it skips.
    static std::unique_ptr<KxChunkEntry> entryFromBytes(const std::string& fileName, const void* bytes, size_t size,
                                                        const std::string& extension, int minBodyVersion,
                                                        int productCode);
    void clear();
    // Index of the first entry with that name, -1 when none.
    int checkForName(const std::string& entryName) const;

    std::string name = "empty";
    std::vector<std::unique_ptr<KxChunkEntry>> entries; // in the order of the folder scan
};

class KxChunkBankManager {
public:
    static constexpr size_t kMaxBanks = 128;
    static constexpr unsigned kNotFound = 0xFFFFFFFFu;
    // Room of a program name, terminator included.
    static constexpr size_t kProgramNameSize = 65;

    KxChunkBankManager(std::string extension, int minBodyVersion, int productCode);
    ~KxChunkBankManager();
    KxChunkBankManager(const KxChunkBankManager&) = delete;
    KxChunkBankManager& operator=(const KxChunkBankManager&) = delete;

    // [any thread] Keeps every scan out while the caller uses an entry.
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock<std::recursive_mutex>(bankLock); }

    // [main thread] Scans and clears.
    void clear();
    // root ends with "/"; sub-folder names are joined to it as they are.
    void scanFolder(const char* rootFolder, bool clearFirst);
    void rescanBank(unsigned long bank);

    // [any thread] Lookups.
    unsigned getBankIndex(const std::string& bankName) const;
    unsigned getBankProgramIndex(unsigned long bank, const std::string& programName) const;
    // At most 64 characters and a terminator into out (kProgramNameSize bytes);
    // "empty" for a bank or program that does not exist.
    void getProgramName(char* out, unsigned long bank, unsigned long program) const;
    KxChunkEntry* getChunkEntry(unsigned long bank, unsigned long program) const;
    KxChunkEntry* getMidiPrg(unsigned long program) const;
    unsigned long getNextBankWithContent(unsigned long bank) const;
    unsigned long getPrevBankWithContent(unsigned long bank) const;
    // [main thread] A fresh load of the entry's file into out.
    bool getChunkEntryCopy(KxChunkEntry& out, unsigned long bank, unsigned long program) const;
    // Lazy mode only: the first bank holding an entry of that name.
    bool getCurrentFolderAndPath(const std::string& entryName, int& bank, int& program) const;
    uint32_t getByteSize() const;

    std::function<void(std::vector<KxDirHelper>&)> folderSorter;
    std::string root;
    KxChunkBank banks[kMaxBanks];
    std::string extension;
    int minBodyVersion;
    int productCode;
    int midiBank = -1;
    uint64_t bankCount = 0;
    bool lazy;

private:
    const KxChunkBank* bankWithEntry(unsigned long bank, unsigned long program) const;
    bool hasContent(unsigned long bank) const;

    mutable std::recursive_mutex bankLock;
};
