// Filling the database from the bank folders or from "db.kx", writing "db.kx",
// and rewriting a preset file's description block. Preset files and "db.kx"
// are outside input: every read is bounded by the file, and only whole records
// are taken.
#include "KxPresetStorage.h"

#include "KxChunk.h"
#include "KxFolderScan.h"
#include "KxPaths.h"
#include "KxRandStart.h"
#include "KxRegistry.h"
#include "KxRegularFile.h"
#include "KxStreamChunk.h"
#include "KxStrings.h"
#include "KxUndoManager.h"

#include <algorithm>
#include <limits>
#include <new>
#include <numeric>
#include <utility>

namespace {

// "presetpath0" with a closing "/"; "" when the setting is missing.
std::string presetFolder() {
    char folder[KxRegistry::kTextCapacity] = {0};
    if (getkeyvalue("presetpath0", folder) != 1) folder[0] = 0;
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// One bank folder of the preset folder: its name, its path with a closing "/"
// and its file entries in directory order.
struct Bank {
    std::string name;
    std::string path;
    std::vector<std::string> files;
};

// The bank folders of root, in directory order. Files directly in root are
// never listed.
std::vector<Bank> scanBanks(const std::string& root) {
    std::vector<std::string> names;
    Kx_ScanFolder(root.c_str(), names, kKxFolderFolders);
    std::vector<Bank> banks(names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        Bank& bank = banks[k];
        bank.name = std::move(names[k]);
        bank.path = root + bank.name;
        if (bank.path.back() != '/') bank.path += '/';
        Kx_ScanFolder(bank.path.c_str(), bank.files, kKxFolderFiles);
    }
    return banks;
}

// Calls visit(bank, bankPath, file) for every file entry of every bank folder of
// root, in directory order.
template <class Visit>
void forEachBankFile(const std::string& root, Visit visit) {
    for (const Bank& bank : scanBanks(root))
        for (const std::string& file : bank.files) visit(bank.name, bank.path, file);
}

// Opens a bank file and reads its header, leaving the stream after it; 0 for a
// file that does not open or is too short for a header.
uint32_t readPresetHeader(KxStreamChunk& stream, const std::string& bankPath, const std::string& file) {
    stream.LoadFromFile((bankPath + file).c_str());
    return stream.file.isOpen() && !stream.hasError() ? stream.type : 0;
}

// Reads a description block whose texts all come from the file: a stored empty
// text stays empty. False for a block cut short.
bool readDescription(KxStreamChunk& stream, KxPresetDescription& d, bool keepCase) {
    d.author.clear();
    d.tag1.clear();
    d.tag2.clear();
    d.tag3.clear();
    d.tag4.clear();
    d.folder.clear();
    d.getFromChunk(stream, keepCase);
    return !stream.hasError();
}

void readText(KxChunk& chunk, std::string& text) {
    text.clear();
    chunk.getString(text);
}

// The whole words left in the stream, as a chunk in memory: the records are
// read twice, and a word at a time from a file is slow. False when the words
// cannot be had.
bool loadRest(KxStreamChunk& stream, KxChunk& out) {
    const size_t bytes = stream.file.remaining() / 4 * 4;
    if (bytes == 0 || bytes / 4 >= std::numeric_limits<uint32_t>::max()) return false;
    auto* words = new (std::nothrow) uint32_t[bytes / 4];
    if (words == nullptr) return false;
    out.setBuffer(words, static_cast<uint32_t>(bytes / 4), false);
    constexpr size_t kPiece = size_t{1} << 30; // a byte count the stream takes
    for (size_t at = 0; at < bytes && !stream.hasError(); at += kPiece)
        stream.readNextBytes(reinterpret_cast<char*>(words) + at, static_cast<unsigned>(std::min(kPiece, bytes - at)));
    return !stream.hasError();
}

// Reads the record at the cursor of "db.kx"'s body into d. False at the end
// marker (atEnd set) and for a record cut short, which is not taken.
bool readRecord(KxChunk& body, KxPresetDescription& d, bool& atEnd) {
    const auto magic = static_cast<uint32_t>(body.getInt());
    if (body.hasError()) return false;
    if (magic == KxPresetStorage::kEndMarker) {
        atEnd = true;
        return false;
    }
    readText(body, d.displayName);
    readText(body, d.folder);
    readText(body, d.author);
    readText(body, d.tag1);
    readText(body, d.tag2);
    readText(body, d.tag3);
    readText(body, d.tag4);
    d.rating = body.getInt();
    return !body.hasError();
}

void addWord(std::string& record, uint32_t word) { record.append(reinterpret_cast<const char*>(&word), 4); }

// Appends a counted text as "db.kx" stores it to a record being put together
// (which always ends on a whole word): the fill up to a whole word repeats the
// text's first bytes.
void addFilledText(std::string& record, const std::string& text) {
    addWord(record, static_cast<uint32_t>(text.size()));
    if (text.empty()) return;
    record += text;
    for (size_t k = 0; record.size() % 4 != 0; ++k) record += k < text.size() ? text[k] : '\0';
}

// The word a plain preset gets as its third tag, drawn from the shared generator.
const char* drawnWord() {
    static const char* const kWords[] = {"Grob", "Nice", "Komisch", "Fett"};
    const float unit = static_cast<float>(kxAdvanceRandStart()) * 2.3283064e-10f + 0.5f;
    const int k = static_cast<int>(static_cast<double>(unit) * 3.3);
    return kWords[std::clamp(k, 0, 3)];
}

bool isCompressed(uint32_t type) {
    return type == KxChunk::kTypeCompressed || type == KxChunk::kTypeCompressedWithDescription;
}

} // namespace

bool KxPresetStorage::readDirect() {
    const std::string root = presetFolder();
    // The files taken are chosen first, so that the preset array is made once at
    // the size they need instead of passing through every smaller one.
    const std::vector<Bank> banks = scanBanks(root);
    std::vector<std::pair<const Bank*, const std::string*>> taken;
    for (const Bank& bank : banks) {
        for (const std::string& file : bank.files) {
            if (allowList != nullptr && std::find(allowList->begin(), allowList->end(), file) == allowList->end())
                continue;
            // The extension is tested before the file is opened: a file of another kind
            // beside the presets is neither read nor noticed. Only regular files of the
            // bank are opened: a pipe would hold the walk, a link may lead anywhere.
            if (!compareextension(file.c_str(), extension()) || !Kx_isRegularFileIn(bank.path, file)) continue;
            taken.emplace_back(&bank, &file);
        }
    }
    allocFor(presetCount + static_cast<unsigned>(taken.size()));
    for (const auto& [bank, file] : taken) {
        KxPresetDescription d;
        KxStreamChunk stream;
        const uint32_t type = readPresetHeader(stream, bank->path, *file);
        if (type == KxChunk::kTypePlain) {
            d.author = "NOAUTHOR";
            d.tag1 = d.tag2 = d.tag3 = d.tag4 = "UNTAGGED";
        } else if (type == KxChunk::kTypeWithDescription && !readDescription(stream, d, keepCase)) {
            d = KxPresetDescription{};
        }
        d.folder = bank->name;
        d.fileName = getFileNameWithoutExtension(*file);
        d.displayName = d.fileName;
        if (!keepCase) kx_ToUpper(d.displayName.data());
        appendRecord(std::move(d));
    }
    buildTagLists();
    g__storage = this;
    result.resize(presetCount);
    std::iota(result.begin(), result.end(), 0u);
    std::stable_sort(result.begin(), result.end(), sortAlphaUp_);
    return !root.empty() && Kx_folderExists(root.c_str());
}

bool KxPresetStorage::createDatabaseFile() {
    const std::string root = presetFolder();
    // Without a preset folder there is no place for the file.
    if (root.empty()) return false;
    KxStreamChunk db;
    if (!db.WriteToFile((root + kDatabaseFileName).c_str(), false)) return false;
    db.addInt(kDatabaseVersion);
    std::string record;
    forEachBankFile(root, [&](const std::string& bank, const std::string& bankPath, const std::string& file) {
        if (!Kx_isRegularFileIn(bankPath, file)) return;
        KxStreamChunk stream;
        // Types outside the four are noticed by the chunk layer as it reads the header.
        const uint32_t type = readPresetHeader(stream, bankPath, file);
        KxPresetDescription d;
        d.displayName = file; // an older block stores its own
        if (type == KxChunk::kTypeWithDescription) {
            if (!readDescription(stream, d, keepCase)) return;
        } else if (type == KxChunk::kTypePlain) {
            d.author = "Quintavelle";
            d.tag1 = bank;
            d.tag3 = drawnWord();
            d.rating = 0;
        } else {
            return;
        }
        // One write per record: the stream writes each piece it is given on its own.
        record.clear();
        addWord(record, kRecordMagic);
        addFilledText(record, d.displayName);
        addFilledText(record, bank);
        addFilledText(record, d.author);
        addFilledText(record, d.tag1);
        addFilledText(record, d.tag2);
        addFilledText(record, d.tag3);
        addFilledText(record, d.tag4);
        addWord(record, static_cast<uint32_t>(d.rating));
        db.writeBytes(record.data(), static_cast<unsigned>(record.size()));
    });
    db.addInt(static_cast<int>(kEndMarker));
    return db.finish();
}

bool KxPresetStorage::readDatabaseFile() {
    KxStreamChunk db;
    bool whole = false;
    if (db.LoadFromFile((presetFolder() + kDatabaseFileName).c_str())) {
        db.getInt(); // the body version says nothing the reader needs
        KxChunk body;
        if (loadRest(db, body)) {
            // Counted first, so that the preset array is made once at the size the
            // records need instead of passing through every smaller one.
            KxPresetDescription scratch;
            unsigned records = 0;
            bool counted = false;
            while (readRecord(body, scratch, counted)) ++records;
            allocFor(presetCount + records);
            body.pos = 0;
            body.clearError();
            for (;;) {
                KxPresetDescription d;
                if (!readRecord(body, d, whole)) break;
                appendRecord(std::move(d));
            }
        }
    }
    buildTagLists();
    return whole;
}

bool KxPresetStorage::updatePreset(KxPresetDescription* d) {
    if (d == nullptr) return false;
    char path[KxPresetDescription::kPathCapacity];
    if (!d->getFinalPath(path, extension(), sizeof path)) return false;
    KxChunk old;
    if (!old.LoadFromFile(path, false) || isCompressed(old.type)) return false;
    if (old.type == KxChunk::kTypeWithDescription) {
        KxPresetDescription scratch;
        scratch.getFromChunk(old, keepCase);
        if (old.hasError()) return false;
    }
    // The body ends at the header's length word, never beyond the words loaded.
    const uint32_t end = std::min(old.length, old.capacityWords());
    if (end < old.pos) return false;
    KxStreamChunk file;
    if (!file.WriteToFile(path, true)) return false;
    d->addToChunk(file);
    constexpr uint32_t kPiece = 1u << 20;
    for (uint32_t at = old.pos; at < end; at += std::min(kPiece, end - at))
        file.writeBytes(old.words + at, std::min(kPiece, end - at) * 4);
    return file.finish();
}

bool KxPresetStorage::loadPresetIntoSlot(unsigned index, int slot, KxUndoManager* undo) {
    if (index >= presetCount) return false;
    const KxPresetDescription& preset = presets[index];
    char path[KxPresetDescription::kPathCapacity];
    if (!preset.getFinalPath(path, extension(), sizeof path)) return false;
    if (undo != nullptr) undo->createUndo(&midiPrgList);
    // A file that does not load leaves the slot as it was.
    return midiPrgList.loadIntoSlot(path, slot, preset.displayName);
}
