/*
 * Packs the sound description and controller pages as msgpack, writes them with the plug-in
 * identifier and the state block as four RIFF chunks, and reads the description and state block
 * back. Writing packs everything in memory first, so all sizes are known before the file is
 * created. Reading walks the chunks in file order and skips those it does not decode, NICA and
 * PLID among them. A description passes a structural scan before the msgpack decoder sees it. The
 * state block is borrowed from the caller or owned here; ownsState decides whether it is deleted.
 */
#include "KxChunkNKS.h"

#include "KxReplaceFile.h"
#include "KxSampleCodec.h"

#include <msgpack.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Growable buffers of msgpack output, released with their owner.
struct Buffer {
    msgpack_sbuffer sbuf;
    msgpack_packer pk;
    Buffer()
    {
        msgpack_sbuffer_init(&sbuf);
        // The packer keeps the address of sbuf and appends through it, so sbuf is initialised
        // first. A copied object would still write into the other's buffer and free the same
        // memory twice, hence the deleted copies.
        msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
    }
    ~Buffer() { msgpack_sbuffer_destroy(&sbuf); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void str(const std::string& s)
    {
        msgpack_pack_str(&pk, s.size());
        msgpack_pack_str_body(&pk, s.data(), s.size());
    }
    void strings(const std::vector<std::string>& list)
    {
        msgpack_pack_array(&pk, list.size());
        for (const auto& s : list)
            str(s);
    }
    void boolean(bool b) { b ? msgpack_pack_true(&pk) : msgpack_pack_false(&pk); }
};

void packSoundInfo(Buffer& b, const kxnks::SoundInfoChunk& info)
{
    // A msgpack map states its pair count before the pairs, so this sum must mirror the conditions
    // below exactly. Four pairs are unconditional: name, vendor, deviceType and bankchain. With
    // author and modes also set the count is 6.
    const std::size_t entries = 4 + (info.author.empty() ? 0 : 1) + (info.comment.empty() ? 0 : 1) +
                                (info.uuid.empty() ? 0 : 1) + (info.types.empty() ? 0 : 1) +
                                (info.modes.empty() ? 0 : 1);
    msgpack_pack_map(&b.pk, entries);
    if (!info.author.empty()) {
        b.str("author");
        b.str(info.author);
    }
    b.str("name");
    b.str(info.name);
    if (!info.comment.empty()) {
        b.str("comment");
        b.str(info.comment);
    }
    b.str("vendor");
    b.str(info.vendor);
    b.str("deviceType");
    b.str(info.deviceType);
    if (!info.uuid.empty()) {
        b.str("UUID");
        b.str(info.uuid);
    }
    b.str("bankchain");
    b.strings(info.bankchain);
    if (!info.types.empty()) {
        // Types are flattened into one array per type plus one per subtype: type "Bass" with
        // subtypes "Sub" and "Acid" becomes ["Bass"], ["Bass", "Sub"], ["Bass", "Acid"], so it
        // counts 3.
        std::size_t count = 0;
        for (const auto& t : info.types)
            count += 1 + t.subtypes.size();
        b.str("types");
        msgpack_pack_array(&b.pk, count);
        for (const auto& t : info.types) {
            b.strings({t.type});
            for (const auto& sub : t.subtypes)
                b.strings({t.type, sub});
        }
    }
    if (!info.modes.empty()) {
        b.str("modes");
        b.strings(info.modes);
    }
}

void packAssignments(Buffer& b, const std::vector<kxnks::ParameterAssignment>& list)
{
    constexpr std::size_t kPage = 8;
    msgpack_pack_map(&b.pk, 1);
    b.str("ni8");
    // Rounds up to whole pages: 10 assignments give (10 + 7) / 8 = 2 pages, and an empty list
    // gives an empty array.
    const std::size_t pages = (list.size() + kPage - 1) / kPage;
    msgpack_pack_array(&b.pk, pages);
    for (std::size_t page = 0; page < pages; ++page) {
        msgpack_pack_array(&b.pk, kPage);
        for (std::size_t slot = page * kPage; slot < (page + 1) * kPage; ++slot) {
            // Each page announces eight slots, so the last one is filled up with unassigned
            // entries; with 10 assignments these are slots 10 to 15.
            if (slot >= list.size()) {
                msgpack_pack_map(&b.pk, 2);
                b.str("autoname");
                b.boolean(true);
                b.str("vflag");
                b.boolean(false);
                continue;
            }
            const auto& a = list[slot];
            msgpack_pack_map(&b.pk, a.section.empty() ? 4 : 5);
            b.str("autoname");
            b.boolean(a.autoname);
            b.str("id");
            msgpack_pack_uint32(&b.pk, a.id);
            b.str("name");
            b.str(a.name);
            if (!a.section.empty()) {
                b.str("section");
                b.str(a.section);
            }
            b.str("vflag");
            b.boolean(a.vflag);
        }
    }
}

// The caller's array has to be a copy because the buffer dies with its owner. A null out yields 0
// and allocates nothing.
int copyOut(const Buffer& b, unsigned char** out)
{
    if (!out)
        return 0;
    *out = new unsigned char[b.sbuf.size > 0 ? b.sbuf.size : 1];
    std::memcpy(*out, b.sbuf.data, b.sbuf.size);
    return static_cast<int>(b.sbuf.size);
}

// Shifting writes the low byte first whatever the byte order of the host.
void putLE(unsigned char* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// True when the bytes hold one whole msgpack object whose every container counts
// no more elements than bytes remain: the decoder then allocates in proportion
// to the payload, never to what a count claims.
class Scan {
public:
    Scan(const unsigned char* p, std::size_t n) : p(p), n(n) {}
    bool one() { return object(0) && at == n; }

private:
    // Bounds the recursion between object() and items(), so nested containers in a file cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 32;

    // at never exceeds n, so n - at cannot wrap, while at + k could for a huge k.
    bool take(std::size_t k)
    {
        if (k > n - at)
            return false;
        at += k;
        return true;
    }
    bool number(int bytes, std::uint64_t& v)
    {
        if (static_cast<std::size_t>(bytes) > n - at)
            return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | p[at + static_cast<std::size_t>(i)];
        at += static_cast<std::size_t>(bytes);
        return true;
    }
    // Handles a length field, then extra bytes (the type byte of an extension), then the body. The
    // length is compared in 64 bits before it is narrowed to size_t.
    bool sized(int lengthBytes, std::size_t extra)
    {
        std::uint64_t len = 0;
        return number(lengthBytes, len) && take(extra) && len <= n - at && take(static_cast<std::size_t>(len));
    }
    // Each element takes at least one byte, so a count above the remaining bytes cannot be true
    // and is refused before the loop starts.
    bool items(std::uint64_t count, int depth)
    {
        if (depth >= kMaxDepth || count > n - at)
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!object(depth + 1))
                return false;
        }
        return true;
    }
    // perEntry is 2 for maps, whose keys and values are separate objects. A 32-bit count doubled
    // still fits the 64-bit product.
    bool counted(int countBytes, int perEntry, int depth)
    {
        std::uint64_t count = 0;
        return number(countBytes, count) && items(count * static_cast<std::uint64_t>(perEntry), depth);
    }
    // Consumes one object, choosing by its lead byte. The first group, small integers, nil and
    // booleans, is complete in that byte.
    bool object(int depth)
    {
        if (at >= n)
            return false;
        const unsigned char c = p[at++];
        if (c <= 0x7F || c >= 0xE0 || c == 0xC0 || c == 0xC2 || c == 0xC3)
            return true;
        // The short forms keep their count in the lead byte: 0x82 is a map of 2 pairs and so 4
        // objects, 0x93 an array of 3, 0xA5 a string of 5 bytes.
        if (c >= 0x80 && c <= 0x8F)
            return items(2u * (c & 0x0Fu), depth);
        if (c >= 0x90 && c <= 0x9F)
            return items(c & 0x0Fu, depth);
        if (c >= 0xA0 && c <= 0xBF)
            return take(c & 0x1Fu);
        switch (c) {
        case 0xC4: return sized(1, 0);
        case 0xC5: return sized(2, 0);
        case 0xC6: return sized(4, 0);
        case 0xC7: return sized(1, 1);
        case 0xC8: return sized(2, 1);
        case 0xC9: return sized(4, 1);
        case 0xCA: return take(4);
        case 0xCB: return take(8);
        case 0xCC: case 0xD0: return take(1);
        case 0xCD: case 0xD1: return take(2);
        case 0xCE: case 0xD2: return take(4);
        case 0xCF: case 0xD3: return take(8);
        // Fixed-size extensions carry a type byte before their data, so 1, 2, 4, 8 and 16 data
        // bytes take one more each.
        case 0xD4: return take(2);
        case 0xD5: return take(3);
        case 0xD6: return take(5);
        case 0xD7: return take(9);
        case 0xD8: return take(17);
        case 0xD9: return sized(1, 0);
        case 0xDA: return sized(2, 0);
        case 0xDB: return sized(4, 0);
        case 0xDC: return counted(2, 1, depth);
        case 0xDD: return counted(4, 1, depth);
        case 0xDE: return counted(2, 2, depth);
        case 0xDF: return counted(4, 2, depth);
        default: return false; // 0xC1 is never used
        }
    }

    const unsigned char* p;
    std::size_t n;
    std::size_t at = 0;
};

// Decoded strings have no terminating zero, so the lengths are compared first and memcmp stays
// within both.
bool isKey(const msgpack_object& o, const char* key)
{
    return o.type == MSGPACK_OBJECT_STR && o.via.str.size == std::strlen(key) &&
           std::memcmp(o.via.str.ptr, key, o.via.str.size) == 0;
}

// A value of another kind leaves out as it was; when a key is repeated, the last string wins.
void assignString(const msgpack_object& o, std::string& out)
{
    if (o.type == MSGPACK_OBJECT_STR)
        out.assign(o.via.str.ptr, o.via.str.size);
}

// Elements that are not strings are passed over. It appends, so a repeated key adds to the list.
void appendStrings(const msgpack_object& o, std::vector<std::string>& out)
{
    if (o.type != MSGPACK_OBJECT_ARRAY)
        return;
    for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
        const auto& e = o.via.array.ptr[i];
        if (e.type == MSGPACK_OBJECT_STR)
            out.emplace_back(e.via.str.ptr, e.via.str.size);
    }
}

// Reads exactly size bytes, or reports that they did not all come.
bool readFully(std::FILE* f, void* into, std::size_t size)
{
    return size == 0 || std::fread(into, 1, size, f) == size;
}

// The cast to long holds because read() first checks the payload against a file size that is
// itself a long.
bool skip(std::FILE* f, std::uint64_t bytes)
{
    return bytes == 0 || std::fseek(f, static_cast<long>(bytes), SEEK_CUR) == 0;
}

} // namespace

// The identifier is the caller's; reading does not replace it with the one in the file.
KxChunkNKS::KxChunkNKS(const char* path, unsigned int id) : pluginId(id)
{
    read(path);
}

// The block is only referred to, so it must outlive this object or be replaced through setChunk().
// If either argument is zero, the object starts without a state block.
KxChunkNKS::KxChunkNKS(void* data, unsigned int size, unsigned int id) : pluginId(id)
{
    if (data && size) {
        ownsState = false;
        stateData = static_cast<unsigned char*>(data);
        stateSize = size;
    }
}

KxChunkNKS::~KxChunkNKS() { releaseState(); }

// Leaves ownsState unchanged, so a caller that installs a new block must set it to match.
void KxChunkNKS::releaseState()
{
    if (ownsState)
        delete[] stateData;
    stateData = nullptr;
    stateSize = 0;
}

// The owned block is freed before data is stored, so data must not point into it. Null data leaves
// no state block, whatever size says.
void KxChunkNKS::setChunk(void* data, unsigned int size)
{
    releaseState();
    ownsState = false;
    stateData = static_cast<unsigned char*>(data);
    stateSize = data ? size : 0;
}

// The pointer handed out remains this object's: an owned block is valid until setChunk() or
// destruction.
bool KxChunkNKS::getChunk(void** data, unsigned int* size)
{
    if (!stateData || stateSize == 0 || !data || !size)
        return false;
    *data = stateData;
    *size = stateSize;
    return true;
}

int KxChunkNKS::toBinary(kxnks::SoundInfoChunk& info, unsigned char** out)
{
    Buffer b;
    packSoundInfo(b, info);
    return copyOut(b, out);
}

int KxChunkNKS::toBinary(std::vector<kxnks::ParameterAssignment>& list, unsigned char** out)
{
    Buffer b;
    packAssignments(b, list);
    return copyOut(b, out);
}

bool KxChunkNKS::writeNKS(const char* path)
{
    if (!path)
        return false;
    Buffer info, pages, id;
    packSoundInfo(info, soundInfo);
    packAssignments(pages, assignments);
    msgpack_pack_map(&id.pk, 1);
    id.str("VST.magic");
    msgpack_pack_uint32(&id.pk, pluginId);
    struct Chunk {
        const char* code;
        const void* data;
        std::size_t size;
    };
    // These entries point into the buffers above, so nothing more may be packed before the chunks
    // are written. Without a state block PCHK is still written, with an empty payload.
    const Chunk chunks[4] = {{"NISI", info.sbuf.data, info.sbuf.size},
                             {"NICA", pages.sbuf.data, pages.sbuf.size},
                             {"PLID", id.sbuf.data, id.sbuf.size},
                             {"PCHK", stateData, stateData ? stateSize : 0u}};
    // The form size counts "NIKS" and, for each chunk, 12 header bytes, the payload and a pad byte
    // if the payload is odd: 5 payload bytes add 18.
    std::uint64_t form = 4;
    for (const auto& c : chunks)
        form += 12 + c.size + (c.size & 1);
    // The RIFF size field has 32 bits. This limit covers the chunk size fields too, as each is
    // smaller than the form size.
    if (form > 0xFFFFFFFFu)
        return false;
    // Written beside the path and put in place only whole: a failed write keeps the old file.
    KxReplacement file(path);
    std::FILE* f = file.stream();
    if (!f)
        return false;
    unsigned char header[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'N', 'I', 'K', 'S'};
    putLE(header + 4, static_cast<std::uint32_t>(form));
    bool ok = std::fwrite(header, 1, 12, f) == 12;
    for (const auto& c : chunks) {
        unsigned char chunkHeader[12];
        std::memcpy(chunkHeader, c.code, 4);
        // The size counts the version word but not the pad byte: 5 payload bytes are stored as 9.
        putLE(chunkHeader + 4, static_cast<std::uint32_t>(c.size + 4));
        putLE(chunkHeader + 8, 1);
        static const unsigned char pad = 0;
        ok = ok && std::fwrite(chunkHeader, 1, 12, f) == 12;
        ok = ok && (c.size == 0 || std::fwrite(c.data, 1, c.size, f) == c.size);
        ok = ok && ((c.size & 1) == 0 || std::fwrite(&pad, 1, 1, f) == 1);
    }
    // The first failure stops all later writes, and commit() is reached only when everything was
    // written.
    return ok && file.commit();
}

void KxChunkNKS::read(const char* path)
{
    if (!path)
        return;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path, "rb"), &std::fclose);
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0)
        return;
    const long fileSize = std::ftell(f.get());
    if (fileSize < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0)
        return;
    unsigned char header[12];
    if (!readFully(f.get(), header, 12))
        return;
    for (;;) {
        if (!readFully(f.get(), header, 12))
            return;
        const std::uint32_t size = static_cast<std::uint32_t>(kxsample::load<4>(header + 4, false));
        // The size counts the version word: anything smaller is no chunk.
        if (size < 4)
            return;
        const std::uint64_t payload = size - 4u;
        const long at = std::ftell(f.get());
        // The position is compared with the real file size, so no buffer is allocated for a
        // payload the file does not hold.
        const bool present = at >= 0 && payload <= static_cast<std::uint64_t>(fileSize - at);
        if (std::memcmp(header, "PCHK", 4) == 0) {
            // Releasing first lets a later PCHK chunk replace an earlier one. Ownership is set
            // before any early return, when stateData is still null and deleting it is harmless.
            releaseState();
            ownsState = true;
            if (!present)
                return; // cut short: the block is dropped and nothing follows
            auto* block = new (std::nothrow) unsigned char[payload > 0 ? payload : 1];
            if (!block || !readFully(f.get(), block, payload)) {
                delete[] block;
                return;
            }
            stateData = block;
            stateSize = static_cast<std::uint32_t>(payload);
        } else if (std::memcmp(header, "NISI", 4) == 0) {
            if (!present)
                return;
            std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[payload > 0 ? payload : 1]);
            if (!bytes || !readFully(f.get(), bytes.get(), payload))
                return;
            readSoundInfo(bytes.get(), payload);
        } else if (!present || !skip(f.get(), payload)) {
            return;
        }
        // The version word is four bytes, so size is odd exactly when the payload is, and one pad
        // byte follows.
        if ((size & 1) != 0 && !skip(f.get(), 1))
            return;
    }
}

void KxChunkNKS::readSoundInfo(const unsigned char* payload, std::size_t size)
{
    // The scan must come before the decoder, which allocates by the counts it finds; trailing
    // bytes after the object also reject the payload.
    if (size == 0 || !Scan(payload, size).one())
        return;
    msgpack_zone zone;
    if (!msgpack_zone_init(&zone, size))
        return;
    msgpack_object root;
    std::size_t offset = 0;
    const auto result = msgpack_unpack(reinterpret_cast<const char*>(payload), size, &offset, &zone, &root);
    if (result == MSGPACK_UNPACK_SUCCESS && root.type == MSGPACK_OBJECT_MAP) {
        for (std::uint32_t i = 0; i < root.via.map.size; ++i) {
            const msgpack_object& key = root.via.map.ptr[i].key;
            const msgpack_object& value = root.via.map.ptr[i].val;
            if (isKey(key, "author"))
                assignString(value, soundInfo.author);
            else if (isKey(key, "name"))
                assignString(value, soundInfo.name);
            else if (isKey(key, "comment"))
                assignString(value, soundInfo.comment);
            else if (isKey(key, "vendor"))
                assignString(value, soundInfo.vendor);
            else if (isKey(key, "deviceType"))
                assignString(value, soundInfo.deviceType);
            else if (isKey(key, "uuid") || isKey(key, "UUID"))
                assignString(value, soundInfo.uuid);
            else if (isKey(key, "bankchain"))
                appendStrings(value, soundInfo.bankchain);
            else if (isKey(key, "modes"))
                appendStrings(value, soundInfo.modes);
            else if (isKey(key, "types") && value.type == MSGPACK_OBJECT_ARRAY) {
                // The first string of each inner array becomes the type and the rest its subtypes:
                // ["Bass", "Sub"] gives "Bass" with one subtype. Arrays without strings add an
                // empty entry; elements that are not arrays add none.
                for (std::uint32_t t = 0; t < value.via.array.size; ++t) {
                    std::vector<std::string> strings;
                    appendStrings(value.via.array.ptr[t], strings);
                    if (value.via.array.ptr[t].type != MSGPACK_OBJECT_ARRAY)
                        continue;
                    kxnks::SoundInfoChunkType type;
                    if (!strings.empty()) {
                        type.type = strings.front();
                        type.subtypes.assign(strings.begin() + 1, strings.end());
                    }
                    soundInfo.types.push_back(std::move(type));
                }
            }
        }
        msgpack_object_print(stdout, root);
        std::fputc('\n', stdout);
    }
    // This frees the decoded tree, so the strings were copied into soundInfo and the printing done
    // before it. It also runs when decoding failed.
    msgpack_zone_destroy(&zone);
}
