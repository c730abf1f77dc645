/*
 * Turns parameter values into a packed byte string and back. Build appends a header and one entry
 * per parameter with no padding. Parse walks the same order through Reader, whose take method does
 * the bounds checking for every read, and hands the result over only once all entries have been
 * read.
 */
#include "AAX_CControlChunk.h"

#include "AAX_CException.h"
#include "AAX_CParameterManager.h"

#include <cmath>
#include <cstring>

namespace {

void putBytes(std::vector<unsigned char>& out, const void* data, std::size_t size) {
    // resize + memcpy rather than insert: g++ 12 misreads the inserted range at -O2.
    const std::size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}

// Copies the value's bytes as they lie in memory, so the little-endian layout relies on a
// little-endian machine.
template <typename T>
void put(std::vector<unsigned char>& out, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    putBytes(out, bytes, sizeof(T));
}

// Bounded reading: running out of data throws, and the parser's caller turns
// that into the chunk-size error.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : mData(data), mSize(size) {}
    template <typename T>
    T get() {
        T value;
        // Copied rather than read through a cast pointer because entries are unaligned: after a
        // five-letter first identifier the double starts at byte 8 + 4 + 5 = 17.
        std::memcpy(&value, take(sizeof(T)), sizeof(T));
        return value;
    }
    std::string text(std::size_t length) {
        const unsigned char* bytes = take(length);
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }
    std::size_t remaining() const { return mSize - mPos; }

private:
    const unsigned char* take(std::size_t n) {
        // Comparing with what is left avoids the sum mPos + n, which a huge length could overflow.
        // mPos never passes mSize, so remaining() cannot wrap.
        if (n > remaining()) {
            throw AAX_CException(AAX_ERROR_INCORRECT_CHUNK_SIZE);
        }
        const unsigned char* at = mData + mPos;
        mPos += n;
        return at;
    }
    const unsigned char* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

// An entry with an empty identifier: 4 + 8 = 12 bytes.
constexpr std::size_t kSmallestEntry = sizeof(std::uint32_t) + sizeof(double);

} // namespace

std::vector<unsigned char> AAX_CControlChunk::Build(const AAX_CParameterManager& parameters) {
    std::vector<unsigned char> out;
    put<std::int32_t>(out, kVersion);
    put<std::int32_t>(out, parameters.NumParameters());
    for (std::int32_t i = 0; i < parameters.NumParameters(); ++i) {
        const AAX_IParameter* parameter = parameters.GetParameter(i);
        // The identifier is stored without a terminator. A single parameter named "Gain" gives 8
        // header bytes plus 4 + 4 + 8, 24 in all.
        const std::size_t length = std::strlen(parameter->Identifier());
        put<std::uint32_t>(out, static_cast<std::uint32_t>(length));
        putBytes(out, parameter->Identifier(), length);
        put<double>(out, parameter->GetNormalizedValue());
    }
    return out;
}

AAX_Result AAX_CControlChunk::Parse(const unsigned char* data, std::size_t size,
                                    std::vector<std::pair<std::string, double>>& values) {
    // Cleared before the checks, so a failed parse leaves the list empty.
    values.clear();
    if (data == nullptr && size > 0) {
        return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_CallGuarded([&]() -> AAX_Result {
        Reader reader(data, size);
        if (reader.get<std::int32_t>() != kVersion) {
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        }
        const std::int32_t count = reader.get<std::int32_t>();
        // Checked before the reserve so that a wrong count cannot ask for a huge allocation. With
        // 30 bytes left, at most 30 / 12 = 2 entries are believed.
        if (count < 0 || static_cast<std::size_t>(count) > reader.remaining() / kSmallestEntry) {
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        }
        std::vector<std::pair<std::string, double>> read;
        read.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t length = reader.get<std::uint32_t>();
            std::string id = reader.text(length);
            const double value = reader.get<double>();
            // The entry's bytes are already consumed here, so skipping its value does not shift
            // the entries after it.
            if (std::isfinite(value)) {
                read.emplace_back(std::move(id), value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value));
            }
        }
        values = std::move(read);
        return AAX_SUCCESS;
    });
}
