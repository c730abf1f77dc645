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

#include <algorithm>
#include <numeric>

namespace {

// "presetpath0" with a closing "/"; "" when the setting is missing.
std::string presetFolder() {
    char folder[KxRegistry::kTextCapacity] = {0};
    if (getkeyvalue("presetpath0", folder) != 1) folder[0] = 0;
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Calls visit(bank, bankPath, file) for every file entry of every bank folder of
// root, in directory order. Files directly in root are never visited.
template <class Visit>
void forEachBankFile(const std::string& root, Visit visit) {
    std::vector<std::string> banks;
    Kx_ScanFolder(root.c_str(), banks, kKxFolderFolders);
    for (const std::string& bank : banks) {
        std::string bankPath = root + bank;
        if (bankPath.back() != '/') bankPath += '/';
        std::vector<std::string> files;
        Kx_ScanFolder(bankPath.c_str(), files, kKxFolderFiles);
        for (const std::string& file : files) visit(bank, bankPath, file);
    }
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

// A counted text as "db.kx" stores it: the fill up to a whole word repeats the
// text's first bytes.
void addFilledText(KxChunk& chunk, const std::string& text) {
    chunk.addInt(static_cast<int>(text.size()));
    if (text.empty()) return;
    std::string filled = text;
    for (size_t k = 0; filled.size() % 4 != 0; ++k) filled += k < text.size() ? text[k] : '\0';
    chunk.writeBytes(filled.data(), static_cast<unsigned>(filled.size()));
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
    forEachBankFile(root, [&](const std::string& bank, const std::string& bankPath, const std::string& file) {
        if (allowList != nullptr && std::find(allowList->begin(), allowList->end(), file) == allowList->end())
            return;
        // The extension is tested before the file is opened: a file of another kind
        // beside the presets is neither read nor noticed. Only regular files of the
        // bank are opened: a pipe would hold the walk, a link may lead anywhere.
        if (!compareextension(file.c_str(), extension()) || !Kx_isRegularFileIn(bankPath, file)) return;
        KxPresetDescription d;
        KxStreamChunk stream;
        const uint32_t type = readPresetHeader(stream, bankPath, file);
        if (type == KxChunk::kTypePlain) {
            d.author = "NOAUTHOR";
            d.tag1 = d.tag2 = d.tag3 = d.tag4 = "UNTAGGED";
        } else if (type == KxChunk::kTypeWithDescription && !readDescription(stream, d, keepCase)) {
            d = KxPresetDescription{};
        }
        d.folder = bank;
        d.fileName = getFileNameWithoutExtension(file);
        d.displayName = d.fileName;
        if (!keepCase) kx_ToUpper(d.displayName.data());
        addPreset(&d);
    });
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
        db.addInt(static_cast<int>(kRecordMagic));
        addFilledText(db, d.displayName);
        addFilledText(db, bank);
        addFilledText(db, d.author);
        addFilledText(db, d.tag1);
        addFilledText(db, d.tag2);
        addFilledText(db, d.tag3);
        addFilledText(db, d.tag4);
        db.addInt(d.rating);
    });
    db.addInt(static_cast<int>(kEndMarker));
    return db.finish();
}

bool KxPresetStorage::readDatabaseFile() {
    KxStreamChunk db;
    bool whole = false;
    if (db.LoadFromFile((presetFolder() + kDatabaseFileName).c_str())) {
        db.getInt(); // the body version says nothing the reader needs
        for (;;) {
            const auto magic = static_cast<uint32_t>(db.getInt());
            if (db.hasError()) break;
            if (magic == kEndMarker) {
                whole = true;
                break;
            }
            KxPresetDescription d;
            readText(db, d.displayName);
            readText(db, d.folder);
            readText(db, d.author);
            readText(db, d.tag1);
            readText(db, d.tag2);
            readText(db, d.tag3);
            readText(db, d.tag4);
            d.rating = db.getInt();
            if (db.hasError()) break;
            addPreset(&d);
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
