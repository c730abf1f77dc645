/*
 * Lists a tree of preset files as banks of named entries and answers lookups by index or name.
 * scanFolder turns the sub-folders into banks in sorted order, and scanPath fills each bank from
 * its files. listedLength and then acceptPreset decide which files count; entryFromBytes puts
 * bytes in memory through the same two tests. In lazy mode only the header is tested and only the
 * path is kept. The manager's methods share banks and bankCount under one recursive lock, while a
 * bank does no locking of its own.
 */
#include "KxChunkBankManager.h"

#include "KxNaturalOrder.h"
#include "KxPaths.h"
#include "KxPresetDescription.h"
#include "KxRegularFile.h"
#include "KxStrings.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMinLengthWords = 10;
constexpr uint32_t kMaxLengthWords = 500000;

void appendSlashIfMissing(std::string& s) {
    if (!s.empty() && s.back() != '/') s += '/';
}

// The text between the last two separators of a folder path ending in one.
std::string lastFolderName(const std::string& path) {
    const size_t end = path.find_last_of("/\\");
    if (end == std::string::npos) return path;
    // For "/presets/Bass/" end is 13 and start is 8, so the 4 characters from index 9 give "Bass".
    // The test for end == 0 keeps end - 1 from wrapping round to npos, which would search the
    // whole path again.
    const size_t start = end == 0 ? std::string::npos : path.find_last_of("/\\", end - 1);
    return path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The words a file of fileBytes bytes that starts with these header words is read
// as; 0 for a file to skip. A broken file is skipped alone: the presets after it
// stay listed.
uint32_t listedLength(const uint32_t (&header)[KxChunk::kHeaderWords], uint64_t fileBytes) {
    const uint32_t length = header[0];
    if (!KxChunk::isKnownType(header[4]) || length < kMinLengthWords || length > kMaxLengthWords) return 0;
    // A file may be longer than its length word says: with a length word of 10, a file of 39 bytes
    // is skipped, while 40 and 48 bytes both give 10.
    return static_cast<uint64_t>(length) * 4 <= fileBytes ? length : 0;
}

// Tests the body words of the preset held in the entry's chunk; false for a file to skip.
bool acceptPreset(KxChunkEntry& entry, int minBodyVersion, int productCode) {
    KxChunk& chunk = entry.chunk;
    chunk.countOnly = false;
    if (!chunk.readHeader(true)) return false;
    if (chunk.type == KxChunk::kTypeWithDescription) {
        // Reading the description into a throwaway object moves the cursor past it, on to the
        // first body word.
        KxPresetDescription stepOver;
        stepOver.getFromChunk(chunk, false);
    }
    chunk.getInt(); // the position word
    const int bodyVersion = chunk.getInt();
    const int revision = chunk.getInt();
    const int code = chunk.getInt();
    if (chunk.hasError()) return false;
    // Below revision 2 the code is not compared: revision 1 passes with any code, revision 2 only
    // with productCode.
    if (bodyVersion < minBodyVersion || (revision >= 2 && code != productCode)) return false;
    chunk.pos = 0;
    return true;
}

} // namespace

// ---- KxChunkBank ----

void KxChunkBank::clear() {
    entries.clear();
    name = "empty";
}

int KxChunkBank::checkForName(const std::string& entryName) const {
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k]->name == entryName) return static_cast<int>(k);
    return -1;
}

void KxChunkBank::scanPath(std::string path, const std::string& extension, int minBodyVersion, int productCode,
                           bool lazy) {
    appendSlashIfMissing(path);
    // clear also resets name to "empty", so the folder's name has to be set after it.
    clear();
    name = lastFolderName(path);

    std::vector<std::string> files;
    Kx_ScanFolder(path.c_str(), files, kKxFolderFiles);
    // Sorting first decides which files survive the limit: the first 128 accepted ones in this
    // order. Skipped files do not count towards it.
    sortCaseInsensitive(files);

    for (const std::string& file : files) {
        if (entries.size() >= kMaxEntries) break;
        if (!endsWith(file, extension)) continue;
        // Only a regular file of this folder is read: a pipe or device named like a
        // preset would hold the scan (and the plug-in's construction) for good.
        KxRegularFile f;
        if (!f.openIn(path, file)) continue;
        uint32_t header[KxChunk::kHeaderWords];
        if (!f.readAt(0, header, sizeof header)) continue;
        const uint32_t length = listedLength(header, f.size());
        if (length == 0) continue;

        auto entry = std::make_unique<KxChunkEntry>();
        if (lazy) {
            // A lazy entry has passed only the header tests: its body version and product code
            // stay unchecked, and its chunk holds no words.
            entry->chunk.path = path + file;
        } else {
            entry->chunk.allocateWords(length);
            // Only length words are read, so trailing bytes of a longer file stay out of the
            // chunk.
            if (!f.readAt(0, entry->chunk.words, static_cast<size_t>(length) * 4) ||
                !acceptPreset(*entry, minBodyVersion, productCode))
                continue;
        }
        entry->chunk.pos = 0;
        entry->name = getFileNameWithoutExtension(file);
        entries.push_back(std::move(entry));
    }
}

std::unique_ptr<KxChunkEntry> KxChunkBank::entryFromBytes(const std::string& fileName, const void* bytes, size_t size,
                                                          const std::string& extension, int minBodyVersion,
                                                          int productCode) {
    uint32_t header[KxChunk::kHeaderWords];
    if (!endsWith(fileName, extension) || bytes == nullptr || size < sizeof header) return nullptr;
    std::memcpy(header, bytes, sizeof header);
    const uint32_t length = listedLength(header, size);
    if (length == 0) return nullptr;
    auto entry = std::make_unique<KxChunkEntry>();
    entry->chunk.setBytes(bytes, static_cast<size_t>(length) * 4);
    if (!acceptPreset(*entry, minBodyVersion, productCode)) return nullptr;
    entry->name = getFileNameWithoutExtension(fileName);
    return entry;
}

// ---- KxChunkBankManager ----

KxChunkBankManager::KxChunkBankManager(std::string ext, int minVersion, int code)
    : folderSorter(static_cast<void (*)(std::vector<KxDirHelper>&)>(sortCaseInsensitiveFolders)),
      extension(std::move(ext)), minBodyVersion(minVersion), productCode(code), lazy(extension == "kxd") {}

KxChunkBankManager::~KxChunkBankManager() = default;

// Clears every slot, not only those below bankCount, because bankWithEntry relies on unused slots
// having no entries.
void KxChunkBankManager::clear() {
    auto guard = lock();
    for (KxChunkBank& bank : banks) bank.clear();
    bankCount = 0;
}

void KxChunkBankManager::scanFolder(const char* rootFolder, bool clearFirst) {
    auto guard = lock();
    root = rootFolder != nullptr ? rootFolder : "";
    // Without clearFirst the new banks are appended after the existing ones.
    if (clearFirst) clear();

    std::vector<KxDirHelper> folders;
    Kx_ScanFolder(root.c_str(), folders, kKxFolderFolders);
    if (folderSorter) folderSorter(folders);
    for (const KxDirHelper& folder : folders) {
        if (bankCount >= kMaxBanks) break;
        KxChunkBank& bank = banks[bankCount];
        bank.scanPath(root + folder.name, extension, minBodyVersion, productCode, lazy);
        bank.name = folder.name;
        if (kx_ToUpper(folder.name) == "MIDI PROGRAMS") midiBank = static_cast<int>(bankCount);
        // A folder without accepted files still takes a slot, which is why the searches for a bank
        // with content exist.
        bankCount += 1;
    }
}

void KxChunkBankManager::rescanBank(unsigned long bank) {
    auto guard = lock();
    if (bank >= bankCount) return;
    std::string path = root;
    appendSlashIfMissing(path);
    // The path is complete before scanPath clears the bank's name. The bank keeps its index, but
    // pointers to its old entries become invalid.
    path += banks[bank].name;
    banks[bank].scanPath(path, extension, minBodyVersion, productCode, lazy);
}

unsigned KxChunkBankManager::getBankIndex(const std::string& bankName) const {
    auto guard = lock();
    for (uint64_t k = 0; k < bankCount; ++k)
        if (banks[k].name == bankName) return static_cast<unsigned>(k);
    return kNotFound;
}

unsigned KxChunkBankManager::getBankProgramIndex(unsigned long bank, const std::string& programName) const {
    auto guard = lock();
    if (bank >= bankCount) return kNotFound;
    const int k = banks[bank].checkForName(programName);
    return k < 0 ? kNotFound : static_cast<unsigned>(k);
}

// The comparison with kMaxBanks only keeps the index inside the array; slots from bankCount on
// have no entries, so the program test refuses them.
const KxChunkBank* KxChunkBankManager::bankWithEntry(unsigned long bank, unsigned long program) const {
    if (bank >= kMaxBanks || program >= banks[bank].entries.size()) return nullptr;
    return &banks[bank];
}

void KxChunkBankManager::getProgramName(char* out, unsigned long bank, unsigned long program) const {
    if (out == nullptr) return;
    auto guard = lock();
    const KxChunkBank* b = bankWithEntry(bank, program);
    const std::string& text = b != nullptr ? b->entries[program]->name : std::string("empty");
    const size_t n = std::min(text.size(), kProgramNameSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// The lock taken here ends with the return, so a caller that uses the entry must already hold
// lock() when calling; the recursive mutex allows that.
KxChunkEntry* KxChunkBankManager::getChunkEntry(unsigned long bank, unsigned long program) const {
    auto guard = lock();
    const KxChunkBank* b = bankWithEntry(bank, program);
    return b != nullptr ? b->entries[program].get() : nullptr;
}

KxChunkEntry* KxChunkBankManager::getMidiPrg(unsigned long program) const {
    auto guard = lock();
    if (midiBank < 0) return nullptr;
    return getChunkEntry(static_cast<unsigned long>(midiBank), program);
}

// Checks no bounds and takes no lock: callers keep bank below bankCount and hold the lock.
bool KxChunkBankManager::hasContent(unsigned long bank) const { return !banks[bank].entries.empty(); }

// The search includes bank itself and does not wrap round. With 4 banks and content only in bank
// 1, starting at 0 gives 1 and starting at 2 gives 0.
unsigned long KxChunkBankManager::getNextBankWithContent(unsigned long bank) const {
    auto guard = lock();
    for (unsigned long k = bank; k < bankCount; ++k)
        if (hasContent(k)) return k;
    return 0;
}

unsigned long KxChunkBankManager::getPrevBankWithContent(unsigned long bank) const {
    auto guard = lock();
    if (bank >= bankCount) return 0;
    // The test comes before the decrement, so bank 2 visits 2, 1 and 0, and the body never sees a
    // wrapped counter.
    for (unsigned long k = bank + 1; k-- > 0;)
        if (hasContent(k)) return k;
    return 0;
}

// Reads the file again instead of copying the entry in memory, so it works in lazy mode too; the
// body tests of acceptPreset are not repeated. out.name is set even when loading then fails.
bool KxChunkBankManager::getChunkEntryCopy(KxChunkEntry& out, unsigned long bank, unsigned long program) const {
    auto guard = lock();
    const KxChunkBank* b = bankWithEntry(bank, program);
    if (b == nullptr) return false;
    out.name = b->entries[program]->name;
    std::string path = root;
    appendSlashIfMissing(path);
    path += b->name + "/" + out.name + "." + extension;
    return out.chunk.LoadFromFile(path.c_str(), false);
}

bool KxChunkBankManager::getCurrentFolderAndPath(const std::string& entryName, int& bank, int& program) const {
    auto guard = lock();
    if (!lazy) return false;
    for (uint64_t k = 0; k < bankCount; ++k) {
        const int found = banks[k].checkForName(entryName);
        if (found >= 0) {
            bank = static_cast<int>(k);
            program = found;
            return true;
        }
    }
    return false;
}

uint32_t KxChunkBankManager::getByteSize() const {
    auto guard = lock();
    if (lazy) return 0;
    uint32_t bytes = 0;
    // length was filled in when acceptPreset read the header, so it matches the words loaded.
    for (uint64_t k = 0; k < bankCount; ++k)
        for (const auto& entry : banks[k].entries) bytes += entry->chunk.length * 4;
    return bytes;
}
