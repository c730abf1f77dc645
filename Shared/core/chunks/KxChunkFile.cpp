/*
 * Moves chunks between memory, files and objects. An object is written twice, first to count its
 * words and then into a buffer of that size, and the finished words go to disk in one replacing
 * write; loading runs the other way, header first, then the object's own read. A stream chunk
 * instead writes its header straight to an open file, and finish must follow to put the final word
 * count into the first word.
 */
#include "KxChunkFile.h"

#include "KxChunk.h"
#include "KxChunkableClass.h"
#include "KxLIB.h"
#include "KxMessageBox.h"
#include "KxPaths.h"
#include "KxRegularFile.h"
#include "KxRegistry.h"
#include "KxReplaceFile.h"
#include "KxStreamChunk.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr const char* kNoValidFormat = "\t This is no valid %s format!";

void noticeInvalidFormat() { KxMSGBOX(kNoValidFormat, KxLIB::getApplicationName()); }

// The header words in their order, through the chunk's own get operations.
void readHeaderWords(KxChunk& chunk) {
    chunk.length = static_cast<uint32_t>(chunk.getInt());
    chunk.presetVersion = chunk.getInt();
    chunk.tempo = chunk.getFloat();
    chunk.sampleRate = chunk.getFloat();
    chunk.type = static_cast<uint32_t>(chunk.getInt());
}

} // namespace

// ---- KxChunk ----

bool KxChunk::readHeader(bool quiet) {
    if (words == nullptr && isStream == 0) return false;
    clearError();
    limitTo(std::numeric_limits<uint32_t>::max()); // a second reading starts over the whole buffer
    pos = 0;
    readHeaderWords(*this);
    // The limit can be set only now, since length has just been read. A stream has no buffer to
    // bound.
    if (isStream == 0) limitTo(length);
    if (KxChunk::isKnownType(type)) return true;
    if (!quiet) noticeInvalidFormat();
    return false;
}

bool KxChunk::LoadFromFile(const char* path, bool quiet) {
    if (path == nullptr || std::strlen(path) < 2) return false;
    // Only a regular file: a named pipe given as a preset must not hold the caller.
    KxRegularFile file;
    if (!file.open(path)) return false;
    const uint64_t size = file.size();
    // Shorter than the header, or more words than a length word can count.
    if (size < kHeaderWords * 4 || size / 4 >= std::numeric_limits<uint32_t>::max()) return false;

    // Rounds up to whole words: 21 bytes give 6 words, and the zeroed allocation pads the last 3
    // bytes.
    const uint32_t nWords = static_cast<uint32_t>((size + 3) / 4);
    auto* buffer = new (std::nothrow) uint32_t[nWords]();
    if (buffer == nullptr || !file.readAt(0, buffer, static_cast<size_t>(size))) {
        delete[] buffer;
        return false;
    }
    // The chunk owns buffer from here on. Earlier failures leave its previous contents alone;
    // later ones leave the new file's words in it.
    setBuffer(buffer, nWords, false);
    if (!readHeader(quiet)) return false;
    // A length word that claims more than the file holds.
    return static_cast<uint64_t>(length) * 4 <= size;
}

// ---- KxStreamChunk ----

bool KxStreamChunk::finish() {
    if (!writing || !file.isOpen() || hasError()) {
        closeFile();
        return false;
    }
    writing = false;
    // The count covers the whole file, header included: 100 bytes give 25.
    const uint32_t count = static_cast<uint32_t>(static_cast<unsigned long>(file.getSize()) / 4);
    file.rewind();
    if (!file.write(&count, 4)) {
        file.discard();
        return false;
    }
    return file.close();
}

void KxStreamChunk::closeFile() {
    writing = false;
    file.discard();
    file.close();
}

bool KxStreamChunk::WriteToFile(const char* path, bool withDescription) {
    closeFile();
    if (path == nullptr || std::strlen(path) < 2) return false;
    clearError();
    if (!file.openForWrite(path)) return false;
    // finish overwrites this word with the real count.
    addInt(static_cast<int>(pos));
    addInt(KxLIB::getPresetVersion());
    addFloat(tempo);
    addFloat(sampleRate);
    addInt(static_cast<int>(withDescription ? kTypeWithDescription : kTypePlain));
    // Set only once the header is out, because finish gives the file up while this is false.
    writing = true;
    return true;
}

// Only the plain type gives true; the other three known types return false without a notice. The
// file stays open for the reads that follow.
bool KxStreamChunk::LoadFromFile(const char* path) {
    closeFile();
    if (path == nullptr || std::strlen(path) < 2) return false;
    if (!file.openForRead(path)) return false;
    clearError();
    readHeaderWords(*this);
    if (!KxChunk::isKnownType(type)) noticeInvalidFormat();
    return type == kTypePlain;
}

// ---- objects and files ----

bool saveClass(KxChunkableClass* object, KxChunk& chunk) {
    if (object == nullptr) return false;
    chunk.countOnly = true;
    chunk.pos = 0;
    chunk.presetVersion = KxLIB::getPresetVersion();
    chunk.pos += KxChunk::kHeaderWords;
    // Nothing is stored in this pass: an object of 12 words leaves pos at 17, header included. The
    // object must write the same number of words both times.
    object->write(chunk);

    chunk.countOnly = false;
    const uint32_t n = chunk.pos;
    chunk.allocateWords(n);
    chunk.pos = 0;
    chunk.addInt(static_cast<int>(n));
    chunk.addInt(KxLIB::getPresetVersion());
    chunk.addFloat(chunk.tempo);
    chunk.addFloat(chunk.sampleRate);
    chunk.addInt(static_cast<int>(KxChunk::kTypePlain));
    object->write(chunk);
    // Too many words raise the error at the buffer's end, too few leave pos short of n, hence both
    // tests.
    return !chunk.hasError() && chunk.pos == n;
}

bool loadClass(KxChunkableClass* object, KxChunk& chunk, bool takenBack) {
    if (object == nullptr || (chunk.words == nullptr && chunk.isStream == 0)) return false;
    // An unaccepted type does not stop the read here, whereas loadClassWithPath gives up on it.
    chunk.readHeader(false);
    return (takenBack ? object->readTakenBack(chunk) : object->read(chunk, false)) == 1;
}

bool saveClassWithPath(KxChunkableClass* object, const char* path) {
    KxChunk chunk;
    const bool built = object != nullptr && path != nullptr && saveClass(object, chunk);
    if (!built || !writeFileReplacing(path, chunk.words, static_cast<size_t>(chunk.pos) * 4)) {
        // Where the file was refused for whose it is, the notice says so.
        KxMSGBOX("saving preset to %s failed%s", path != nullptr ? path : "", built ? replacementRefusal().c_str() : "");
        return false;
    }
    object->setPresetName(getFileNameWithoutExtension(path).c_str());
    return true;
}

bool loadClassWithPath(KxChunkableClass* object, const char* path) {
    if (object == nullptr) return false;
    KxChunk chunk;
    // LoadFromFile refuses a null path, so the name below is taken from a real one. The chunk ends
    // with this function, so the object must not keep pointers into it.
    if (!chunk.LoadFromFile(path, false) || object->read(chunk, false) != 1) return false;
    object->setPresetName(getFileNameWithoutExtension(path).c_str());
    return true;
}

std::string regkeyToPath(const char* key) {
    char value[KxRegistry::kTextCapacity];
    if (key == nullptr || getkeyvalue(key, value) != 1) return "error";
    return value;
}
