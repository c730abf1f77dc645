/*
 * Turns a host state into a flat run of bytes and back. Encode appends its numbers through
 * putWord, and Decode walks the same layout with a Reader that checks the remaining length before
 * each step. The two must change together, along with kVersion, since Decode accepts that one
 * version only.
 */
#include "host/AAXHostState.h"

#include <cstring>

namespace {

constexpr char kMagic[4] = {'A', 'X', 'H', 'S'};
constexpr std::uint32_t kVersion = 1;

// Lowest byte first whatever the machine's byte order: 258 is stored as 2, 1, 0, 0.
void putWord(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : mData(data), mSize(size) {}
    bool word(std::uint32_t& value) {
        if (remaining() < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= std::uint32_t(mData[mPos + i]) << (8 * i);
        }
        mPos += 4;
        return true;
    }
    // Comparing n with what remains, not adding it to mPos, keeps a huge n from overflowing, and
    // mPos never passes mSize. The pointer handed out points into the caller's data.
    bool bytes(std::size_t n, const unsigned char*& at) {
        if (n > remaining()) {
            return false;
        }
        at = mData + mPos;
        mPos += n;
        return true;
    }
    std::size_t remaining() const { return mSize - mPos; }

private:
    const unsigned char* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

} // namespace

std::vector<unsigned char> AAXHostState::Encode() const {
    std::vector<unsigned char> out(kMagic, kMagic + 4);
    putWord(out, kVersion);
    putWord(out, static_cast<std::uint32_t>(effectID.size()));
    out.insert(out.end(), effectID.begin(), effectID.end());
    putWord(out, static_cast<std::uint32_t>(chunks.size()));
    for (const auto& chunk : chunks) {
        putWord(out, chunk.id);
        putWord(out, static_cast<std::uint32_t>(chunk.data.size()));
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    }
    return out;
}

bool AAXHostState::Decode(const unsigned char* data, std::size_t size, AAXHostState& state, std::string* error) {
    auto refuse = [&](const char* why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (data == nullptr && size > 0) {
        return refuse("no data");
    }
    Reader in(data, size);
    const unsigned char* at = nullptr;
    if (!in.bytes(4, at) || std::memcmp(at, kMagic, 4) != 0) {
        return refuse("not a host state");
    }
    std::uint32_t version = 0;
    std::uint32_t length = 0;
    if (!in.word(version) || version != kVersion) {
        return refuse("unknown host state version");
    }
    // Filled first and moved into state only at the very end, so a refusal halfway cannot leave a
    // partial result.
    AAXHostState read;
    if (!in.word(length) || !in.bytes(length, at)) {
        return refuse("host state cut short");
    }
    read.effectID.assign(reinterpret_cast<const char*>(at), length);
    std::uint32_t count = 0;
    // A chunk takes at least 8 bytes, its identifier and size, so 20 remaining bytes allow a count
    // of 2 at most. Checking before the resize keeps a false count from forcing a huge allocation.
    if (!in.word(count) || count > in.remaining() / 8) {
        return refuse("host state cut short");
    }
    read.chunks.resize(count);
    for (auto& chunk : read.chunks) {
        if (!in.word(chunk.id) || !in.word(length) || !in.bytes(length, at)) {
            return refuse("host state cut short");
        }
        chunk.data.assign(at, at + length);
    }
    if (in.remaining() != 0) {
        return refuse("host state has trailing bytes");
    }
    state = std::move(read);
    return true;
}
