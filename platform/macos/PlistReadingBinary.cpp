// The binary form ("bplist00"), walked from its top object with a stack of our own: every
// offset, count and reference is checked against the file before it is followed, each value
// is counted as often as the file refers to it (as the plist library makes a value for each
// reference), and a reference back to an object on its own way down, which would nest without
// end, nests past the bound. What this walk finds malformed the library would not read whole.
#include "PlistReading.h"

#include "PlistValueStream.h"
#include "Utf8.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace macos {
namespace {

using Byte = unsigned char;

constexpr std::size_t kTrailerSize = 32;
constexpr std::size_t kHeaderSize = 8;

// The big-endian number of `width` bytes (1 to 8) at `at`.
std::uint64_t bigEndian(const Byte* at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | at[i];
    return value;
}

// UTF-16 (big-endian) as UTF-8; false where a surrogate stands without its pair.
bool utf8Of(const Byte* units, std::uint64_t count, std::string& out) {
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(units[2 * i] << 8 | units[2 * i + 1]);
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= count) return false;
            const std::uint32_t low = static_cast<std::uint32_t>(units[2 * i + 2] << 8 | units[2 * i + 3]);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        appendUtf8(out, c);
    }
    return true;
}

// An array, set or dictionary on the way down, and the next of its references to follow.
struct Frame {
    const Byte* refs;
    std::uint64_t count; // its values (a dictionary's pairs)
    std::uint64_t next;  // in the order the library reads them: a dictionary's key, then its value
    bool dictionary;
    std::size_t depth;
};

class BinaryWalk {
public:
    BinaryWalk(const Byte* bytes, std::size_t size, bool wanted) : mBytes(bytes), mSize(size), mValues(wanted) {}

    PlistReading run() {
        if (!readTrailer()) return mReading;
        mStack.reserve(kPlistMaxNesting + 1);
        if (!visit(mTop, 0, false)) return mReading;
        while (!mStack.empty()) {
            Frame& frame = mStack.back();
            const std::uint64_t total = frame.dictionary ? 2 * frame.count : frame.count;
            if (frame.next == total) {
                mValues.close();
                mStack.pop_back();
                continue;
            }
            const bool key = frame.dictionary && frame.next % 2 == 0;
            const std::uint64_t slot = !frame.dictionary ? frame.next
                                       : key             ? frame.next / 2
                                                         : frame.count + frame.next / 2;
            ++frame.next;
            const std::uint64_t child = bigEndian(frame.refs + slot * mRefSize, mRefSize);
            const std::size_t depth = frame.depth;
            if (child >= mObjects) return mReading;
            if (!visit(child, depth, key)) return mReading;
        }
        mReading.outcome = PlistReading::Read;
        mReading.values = mValues.result();
        return mReading;
    }

private:
    bool readTrailer() {
        if (mSize < kHeaderSize + kTrailerSize || std::memcmp(mBytes, "bplist00", kHeaderSize) != 0) return false;
        const Byte* trailer = mBytes + mSize - kTrailerSize;
        const std::size_t offsetSize = trailer[6];
        mRefSize = trailer[7];
        mObjects = bigEndian(trailer + 8, 8);
        mTop = bigEndian(trailer + 16, 8);
        const std::uint64_t table = bigEndian(trailer + 24, 8);
        const std::uint64_t objectsEnd = mSize - kTrailerSize;
        if (offsetSize == 0 || offsetSize > 8 || mRefSize == 0 || mRefSize > 8 || mObjects == 0 || mTop >= mObjects ||
            table < kHeaderSize || table >= objectsEnd || mObjects > (objectsEnd - table) / offsetSize) {
            return false;
        }
        mOffsetSize = offsetSize;
        mTable = mBytes + table;
        return true;
    }

    // Whether `n` bytes stand at `at` before the offset table.
    bool fits(const Byte* at, std::uint64_t n) const {
        return at <= mTable && n <= static_cast<std::uint64_t>(mTable - at);
    }

    // Reads the object `index`, at `parentDepth` + 1: a value into the stream, or an array,
    // set or dictionary onto the stack. False, with the outcome, where the walk ends.
    bool visit(std::uint64_t index, std::size_t parentDepth, bool key) {
        if (++mVisited > kPlistMaxValues) return stop(PlistReading::TooLarge);
        const std::uint64_t offset = bigEndian(mTable + index * mOffsetSize, mOffsetSize);
        if (offset >= static_cast<std::uint64_t>(mTable - mBytes)) return false;
        const Byte* at = mBytes + offset;
        const int type = at[0] >> 4;
        const int info = at[0] & 0xF;
        ++at;
        std::uint64_t count = static_cast<std::uint64_t>(info);
        const bool counted = type == 0x4 || type == 0x5 || type == 0x6 || type == 0xA || type == 0xC || type == 0xD;
        if (counted && info == 0xF) {
            // The count follows as an integer object of up to 8 bytes.
            if (!fits(at, 1) || (at[0] >> 4) != 0x1 || (at[0] & 0xF) > 3) return false;
            const std::size_t width = std::size_t{1} << (at[0] & 0xF);
            if (!fits(at + 1, width)) return false;
            count = bigEndian(at + 1, width);
            at += 1 + width;
        }
        // Keys are texts; the library reads nothing else as one.
        if (key && type != 0x5 && type != 0x6) return false;
        switch (type) {
        case 0x0:
            if (info != 0x8 && info != 0x9) return false;
            mValues.boolean(info == 0x9);
            return true;
        case 0x1:
            return integer(at, info);
        case 0x2:
        case 0x3:
            return real(at, type, info);
        case 0x4:
        case 0x5:
        case 0x6: {
            const std::uint64_t units = type == 0x6 ? 2 : 1;
            if (count > UINT64_MAX / units || !fits(at, count * units)) return false;
            mValueBytes += count * units;
            if (mValueBytes > kPlistMaxValueBytes) return stop(PlistReading::TooLarge);
            text(at, type, count, key);
            return true;
        }
        case 0x8:
            return uid(at, info);
        case 0xA:
        case 0xC:
        case 0xD: {
            const std::uint64_t refs = type == 0xD ? 2 : 1;
            if (count > UINT64_MAX / refs / mRefSize || !fits(at, count * refs * mRefSize)) return false;
            if (parentDepth + 1 > kPlistMaxNesting) return stop(PlistReading::TooDeep);
            mValues.open(type == 0xD ? 'D' : type == 0xA ? 'A' : 'E');
            mStack.push_back(Frame{at, count, 0, type == 0xD, parentDepth + 1});
            return true;
        }
        default:
            return false;
        }
    }

    bool integer(const Byte* at, int info) {
        if (info > 4) return false;
        const std::size_t width = std::size_t{1} << info;
        if (!fits(at, width)) return false;
        if (width < 8) {
            // One, two and four bytes hold an unsigned number.
            mValues.integer(false, 0, bigEndian(at, width));
            return true;
        }
        std::uint64_t high = width == 16 ? bigEndian(at, 8) : 0;
        std::uint64_t low = bigEndian(at + width - 8, 8);
        const bool negative = width == 16 ? (high >> 63) != 0 : (low >> 63) != 0;
        if (width == 8 && negative) high = ~std::uint64_t{0};
        if (negative) {
            // The magnitude of a two's complement number.
            high = ~high;
            low = ~low + 1;
            if (low == 0) ++high;
        }
        mValues.integer(negative, high, low);
        return true;
    }

    bool real(const Byte* at, int type, int info) {
        if ((type == 0x2 && info != 2 && info != 3) || (type == 0x3 && info != 3)) return false;
        const std::size_t width = std::size_t{1} << info;
        if (!fits(at, width)) return false;
        double value = 0;
        if (width == 4) {
            const std::uint32_t bits = static_cast<std::uint32_t>(bigEndian(at, 4));
            float single = 0;
            std::memcpy(&single, &bits, sizeof single);
            value = single;
        } else {
            const std::uint64_t bits = bigEndian(at, 8);
            std::memcpy(&value, &bits, sizeof value);
        }
        mValues.real(type == 0x2 ? 'R' : 'W', value);
        return true;
    }

    void text(const Byte* at, int type, std::uint64_t count, bool key) {
        if (type == 0x4) {
            mValues.data(std::string_view(reinterpret_cast<const char*>(at), count));
            return;
        }
        std::string utf8;
        if (type == 0x5) {
            // The form's one-byte texts are ASCII.
            utf8.assign(reinterpret_cast<const char*>(at), count);
            for (char c : utf8) {
                if (static_cast<Byte>(c) >= 0x80) mValues.fail();
            }
        } else if (!utf8Of(at, count, utf8)) {
            mValues.fail();
        }
        mValues.text(key ? 'K' : 'S', utf8);
    }

    bool uid(const Byte* at, int info) {
        const std::size_t width = static_cast<std::size_t>(info) + 1;
        if (!fits(at, width)) return false;
        const std::size_t low = width > 8 ? width - 8 : 0;
        for (std::size_t i = 0; i < low; ++i) {
            if (at[i] != 0) mValues.fail();
        }
        const std::uint64_t value = bigEndian(at + low, width - low);
        // The library takes no larger one.
        if (value > UINT32_MAX) return false;
        mValues.uid(value);
        return true;
    }

    bool stop(PlistReading::Outcome outcome) {
        mReading.outcome = outcome;
        return false;
    }

    const Byte* mBytes;
    std::size_t mSize;
    PlistValueStream mValues;
    PlistReading mReading;
    const Byte* mTable = nullptr;
    std::size_t mOffsetSize = 0;
    std::size_t mRefSize = 0;
    std::uint64_t mObjects = 0;
    std::uint64_t mTop = 0;
    std::size_t mVisited = 0;
    std::uint64_t mValueBytes = 0;
    std::vector<Frame> mStack;
};

} // namespace

PlistReading readBinaryPlist(const char* bytes, std::size_t size, bool values) {
    return BinaryWalk(reinterpret_cast<const Byte*>(bytes), size, values).run();
}

PlistReading readPlist(const char* bytes, std::size_t size, bool values) {
    if (size >= kHeaderSize && std::memcmp(bytes, "bplist00", kHeaderSize) == 0)
        return readBinaryPlist(bytes, size, values);
    return readXmlPlist(bytes, size, values);
}

} // namespace macos
