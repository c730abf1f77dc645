// Sample conversion: the file's data is read in fixed blocks from a stack buffer
// and each block's whole frames are turned into floats by the reader of the
// file's sample type.
#include "KxAudioFileBase.h"
#include "KxFinite.h"
#include "KxSampleCodec.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

constexpr float k8BitScale = 0.00390625f;           // 2^-8
// Full scale maps to -1.0 to 1.0: 0x80000000 is -2147483648 and gives -1.0. 0x7FFFFFFF first
// rounds to 2147483648 as a float, so it gives exactly 1.0.
constexpr float k32BitScale = 4.656612873077393e-10f;   // 2^-31

using kxsample::Int16;
using kxsample::Int24;
using kxsample::load;

template <bool Big>
struct Int32 {
    static constexpr unsigned kBytes = 4;
    float operator()(const unsigned char* p) const {
        // The cast to a signed 32-bit type restores the sign that the loaded bits carry; without
        // it, negative samples would turn into large positive ones.
        return static_cast<float>(static_cast<std::int32_t>(load<4>(p, Big))) * k32BitScale;
    }
};

template <bool Big>
struct Float32 {
    static constexpr unsigned kBytes = 4;
    float operator()(const unsigned char* p) const {
        // The stored bits become the float unchanged, with no scaling or clipping, so infinities
        // and NaNs pass through here. getData hands the filled range to keepFinite afterwards.
        return std::bit_cast<float>(static_cast<std::uint32_t>(load<4>(p, Big)));
    }
};

template <bool Big>
struct Float64 {
    static constexpr unsigned kBytes = 8;
    float operator()(const unsigned char* p) const {
        return static_cast<float>(std::bit_cast<double>(load<8>(p, Big)));
    }
};

// WAV stores 8-bit samples unsigned, AIFF signed.
struct Unsigned8 {
    static constexpr unsigned kBytes = 1;
    // Byte 128 is silence, so it is subtracted before scaling: 128 gives 0, and 192 gives 64 / 256
    // = 0.25.
    float operator()(const unsigned char* p) const { return static_cast<float>(int{p[0]} - 128) * k8BitScale; }
};

struct Signed8 {
    static constexpr unsigned kBytes = 1;
    float operator()(const unsigned char* p) const {
        // Going through signed char makes byte 0xFF count as -1 instead of 255.
        return static_cast<float>(static_cast<signed char>(p[0])) * k8BitScale;
    }
};

// Decodes the whole frames in nbytes and stores them from index pos on, then moves pos past them.
// Bytes that don't fill a frame are dropped: 7 bytes of 16-bit stereo give one frame and ignore 3
// bytes. Both pointers in lr must have room for those frames.
template <unsigned Channels, class Decode>
bool convert(const char* buf, float** lr, int& pos, int nbytes) {
    constexpr unsigned frameBytes = Decode::kBytes * Channels;
    const Decode decode;
    const auto* p = reinterpret_cast<const unsigned char*>(buf);
    // A negative count must give zero frames; dividing it directly could move pos backwards.
    const int frames = nbytes > 0 ? nbytes / static_cast<int>(frameBytes) : 0;
    float* left = lr[0] + pos;
    float* right = lr[1] + pos;
    for (int i = 0; i < frames; ++i, p += frameBytes) {
        const float l = decode(p);
        left[i] = l;
        // Mono is copied to both outputs, so callers get two filled channels for either layout.
        right[i] = Channels == 2 ? decode(p + Decode::kBytes) : l;
    }
    pos += frames;
    return true;
}

// Byte order is settled once per block and becomes a template argument, so the sample loop doesn't
// test it.
template <unsigned Channels, template <bool> class Decode>
bool convertOrdered(bool big, const char* buf, float** lr, int& pos, int nbytes) {
    return big ? convert<Channels, Decode<true>>(buf, lr, pos, nbytes)
               : convert<Channels, Decode<false>>(buf, lr, pos, nbytes);
}

} // namespace

bool KxAudioFileBase::readMono8Bit(char* buf, float** lr, int& pos, int nbytes) {
    return fileType == kWAV ? convert<1, Unsigned8>(buf, lr, pos, nbytes) : convert<1, Signed8>(buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readStereo8Bit(char* buf, float** lr, int& pos, int nbytes) {
    return fileType == kWAV ? convert<2, Unsigned8>(buf, lr, pos, nbytes) : convert<2, Signed8>(buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readMono16Bit(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<1, Int16>(bigEndian, buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readStereo16Bit(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<2, Int16>(bigEndian, buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readMono24Bit(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<1, Int24>(bigEndian, buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readStereo24Bit(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<2, Int24>(bigEndian, buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readMono32Bit(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<1, Int32>(bigEndian, buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readStereo32Bit(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<2, Int32>(bigEndian, buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readMono32BitFloat(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<1, Float32>(bigEndian, buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readStereo32BitFloat(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<2, Float32>(bigEndian, buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readMono64BitFloat(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<1, Float64>(bigEndian, buf, lr, pos, nbytes);
}
bool KxAudioFileBase::readStereo64BitFloat(char* buf, float** lr, int& pos, int nbytes) {
    return convertOrdered<2, Float64>(bigEndian, buf, lr, pos, nbytes);
}

void KxAudioFileBase::keepFinite(float** lr, std::size_t frames) {
    for (int c = 0; c < 2; ++c) {
        // Both entries may name one buffer, which needs only one pass.
        if (c == 1 && lr[1] == lr[0]) break;
        kxKeepFinite(lr[c], frames);
    }
}

// Reads all sample data from dataOffset on, whatever the position was before, so a repeated call
// starts over. The caller's buffers must hold numFrames frames each. The result is false for
// missing buffers, no open file or a failed read.
bool KxAudioFileBase::getData(float** lr) {
    if (!fileHandle || !lr || !lr[0] || !lr[1]) return false;
    using Reader = bool (KxAudioFileBase::*)(char*, float**, int&, int);
    static constexpr Reader kReaders[15] = {
        nullptr,
        &KxAudioFileBase::readMono8Bit, &KxAudioFileBase::readMono16Bit, &KxAudioFileBase::readMono24Bit,
        &KxAudioFileBase::readMono32Bit, &KxAudioFileBase::readMono32BitFloat, nullptr,
        &KxAudioFileBase::readMono64BitFloat,
        &KxAudioFileBase::readStereo8Bit, &KxAudioFileBase::readStereo16Bit, &KxAudioFileBase::readStereo24Bit,
        &KxAudioFileBase::readStereo32Bit, &KxAudioFileBase::readStereo32BitFloat, nullptr,
        &KxAudioFileBase::readStereo64BitFloat,
    };
    // Type 0, the two empty slots and types past the table have no reader: their bytes are read,
    // but lr isn't written.
    const Reader reader = sampleType < 15 ? kReaders[sampleType] : nullptr;
    const unsigned frameBytes = bytesPerFrame(sampleType);

    // A failed seek shows as a short read below.
    seekTo(dataOffset);
    // 972 bytes hold whole 3- and 6-byte frames, so no frame straddles two reads.
    const std::size_t block = (frameBytes == 3 || frameBytes == 6) ? 972 : 1024;
    // The buffers hold numFrames frames, whatever the fields were changed to since the
    // header was read.
    std::uint64_t remaining = dataSize;
    // With 4-byte frames and numFrames 250, 1002 data bytes are cut to 1000. The product is taken
    // in 64 bits so that it can't wrap.
    if (frameBytes) remaining = std::min<std::uint64_t>(remaining, std::uint64_t{numFrames} * frameBytes);

    // Must hold the larger of the two block sizes.
    char buf[1024];
    // Frames are addressed from a per-block origin, so the readers' int position stays
    // small whatever the file's length.
    std::size_t frame = 0;
    for (;;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block));
        // A failed block isn't converted, but the frames of earlier blocks stay in lr and still
        // get the finite pass.
        if (!readBytes(buf, n)) {
            keepFinite(lr, frame);
            return false;
        }
        if (reader) {
            // pos restarts at 0 for each block and comes back as the number of frames converted,
            // which moves the origin on.
            float* at[2] = {lr[0] + frame, lr[1] + frame};
            int pos = 0;
            (this->*reader)(buf, at, pos, static_cast<int>(n));
            frame += static_cast<std::size_t>(pos);
        }
        remaining -= n;
        // Data that ends on a block boundary stops here: 2048 bytes take two reads of 1024 and no
        // empty third one.
        if (remaining == 0 || n < block) {
            keepFinite(lr, frame);
            return true;
        }
    }
}
