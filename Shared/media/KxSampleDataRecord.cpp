// The sample record in a chunk: magic, version, frames, embedded, loop start,
// loop end, loop on; then either the rate, channel count, samples two to a word
// and the name, or the path. A record without the magic is the oldest layout.
#include "KxSampleData.h"

#include "KxAudioFiles.h"
#include "KxChunk.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

namespace {

struct RecordHead {
    int version = 0;
    int32_t frames = 0;
    int32_t embedded = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t loopOn = 0;
};

RecordHead readHead(KxChunk& chunk) {
    RecordHead h;
    const auto first = static_cast<uint32_t>(chunk.getInt());
    if (first == KxSampleData::kMagic) {
        h.version = chunk.getInt();
        h.frames = chunk.getInt();
    } else {
        h.frames = static_cast<int32_t>(first);
    }
    h.embedded = chunk.getInt();
    h.loopStart = chunk.getInt();
    h.loopEnd = chunk.getInt();
    h.loopOn = chunk.getInt();
    return h;
}

// Words that carry one channel of count samples, two to a word.
uint64_t wordsPerChannel(int32_t count) { return (static_cast<uint64_t>(count) + 1) / 2; }

// True when the channels' words are present; a count the buffers cannot hold fails.
bool samplesFit(KxChunk& chunk, int32_t count, int channels) {
    return count > 0 && count <= KxAudioFiles::kMaxFrames &&
           wordsPerChannel(count) * static_cast<uint64_t>(channels) <= chunk.wordsRemaining();
}

// Steps over n words known to be present.
void skipWords(KxChunk& chunk, uint64_t n) {
    if (chunk.isStream == 0) {
        chunk.pos += static_cast<uint32_t>(n);
        return;
    }
    char scratch[4096];
    while (n > 0 && !chunk.hasError()) {
        const auto step = static_cast<unsigned>(std::min<uint64_t>(n, sizeof scratch / 4));
        chunk.readNextBytes(scratch, step * 4);
        n -= step;
    }
}

void skipString(KxChunk& chunk) {
    std::string ignored;
    chunk.getString(ignored);
}

int skipRecord(KxChunk& chunk) {
    const RecordHead h = readHead(chunk);
    if (chunk.hasError() || h.frames < 0) return KxChunkableClass::kReadBadElement;
    if (h.frames == 0) return KxChunkableClass::kReadOk;
    if (h.embedded != 0) {
        if (h.version >= 1) chunk.getFloat();
        const int channels = chunk.getInt();
        if (channels >= 1) {
            if (channels > 2 || !samplesFit(chunk, h.frames, channels)) return KxChunkableClass::kReadBadElement;
            skipWords(chunk, wordsPerChannel(h.frames) * static_cast<uint64_t>(channels));
        }
    }
    skipString(chunk);
    return chunk.hasError() ? KxChunkableClass::kReadBadElement : KxChunkableClass::kReadOk;
}

} // namespace

void KxSampleData::fillGuards(int16_t* data, int32_t count, int32_t loopFrom, bool fromLoop) {
    // A loop start at or past the end would read beyond the data: it is held inside.
    const int32_t from = std::clamp(loopFrom, 0, count - 1);
    for (int32_t j = 0; j < 4; ++j)
        data[count + j] = fromLoop ? data[from + j % (count - from)] : data[j % count];
}

int KxSampleData::readEmbedded(KxChunk& chunk, int version, int32_t count) {
    if (version >= 1) {
        const float rate = chunk.getFloat();
        // A rate no player could use leaves the record's own.
        if (std::isfinite(rate) && rate > 0.0f) sampleRate = rate;
    }
    const int channels = chunk.getInt();
    if (chunk.hasError()) return kReadBadElement;
    if (channels >= 1) {
        if (channels > 2 || !samplesFit(chunk, count, channels)) return kReadBadElement;
        const size_t size = static_cast<size_t>(count) + 5;
        const auto bytes = static_cast<unsigned>(wordsPerChannel(count) * 4);
        std::unique_ptr<int16_t[]> newLeft(new (std::nothrow) int16_t[size]());
        std::unique_ptr<int16_t[]> newRight;
        if (channels == 2) newRight.reset(new (std::nothrow) int16_t[size]());
        if (!newLeft || (channels == 2 && !newRight)) return kReadBadElement;
        // Two samples to a word, the earlier in the low half: the words are the
        // little-endian samples in order (an odd count fills the first guard too).
        chunk.readNextBytes(reinterpret_cast<char*>(newLeft.get()), bytes);
        if (newRight) chunk.readNextBytes(reinterpret_cast<char*>(newRight.get()), bytes);
        if (chunk.hasError()) return kReadBadElement;
        left = newLeft.release();
        right = newRight.release();
        frames = count;
        framesF = static_cast<float>(count);
        capacity = count + 5;
        clampLoop();
        fillGuards(left, frames, loopStart, loopOn);
        if (right != nullptr) fillGuards(right, frames, loopStart, loopOn);
    }
    std::string stored;
    chunk.getString(stored);
    if (chunk.hasError()) return kReadBadElement;
    name = stored.empty() ? "empty" : stored;
    return kReadOk;
}

int KxSampleData::read(KxChunk& chunk, bool skip) {
    if (skip) return skipRecord(chunk);

    clear();
    beginReplace();
    const RecordHead h = readHead(chunk);
    loopStart = h.loopStart;
    loopEnd = h.loopEnd;
    loopOn = h.loopOn != 0;
    int result = kReadOk;
    if (chunk.hasError() || h.frames < 0) {
        result = kReadBadElement;
    } else if (h.frames > 0 && h.embedded != 0) {
        result = readEmbedded(chunk, h.version, h.frames);
    } else if (h.frames > 0) {
        std::string stored;
        chunk.getString(stored);
        if (chunk.hasError()) {
            result = kReadBadElement;
        } else if (!stored.empty() && stored != "empty") {
            endReplace();
            // The file loader sets the loop end to the file's length; the record's own
            // loop end is what was stored with it.
            const bool ok = load(stored.c_str());
            loopEnd = h.loopEnd;
            clampLoop();
            loaded = true;
            if (!ok) {
                path = stored;
                return 0;
            }
            return kReadOk;
        }
    }
    if (result != kReadOk) {
        freeBuffers();
        frames = 0;
        framesF = 0.0f;
    }
    clampLoop();
    loaded = true;
    endReplace();
    return result;
}

void KxSampleData::write(KxChunk& chunk) {
    if (writeEmpty) {
        chunk.addInt(static_cast<int>(kMagic));
        chunk.addInt(kVersion);
        for (int i = 0; i < 5; ++i) chunk.addInt(0);
        return;
    }
    const int32_t count = left != nullptr ? std::max(frames, 0) : 0;
    chunk.addInt(static_cast<int>(kMagic));
    chunk.addInt(kVersion);
    chunk.addInt(count);
    chunk.addInt(embedded ? 1 : 0);
    chunk.addInt(loopStart);
    chunk.addInt(loopEnd);
    chunk.addInt(loopOn ? 1 : 0);
    if (count == 0) return;
    if (!embedded) {
        chunk.addString(path.c_str());
        return;
    }
    const bool stereo = right != nullptr && right != left;
    chunk.addFloat(sampleRate);
    chunk.addInt(stereo ? 2 : 1);
    // Every buffer holds at least one guard sample, which an odd count's last word carries.
    const auto bytes = static_cast<unsigned>(wordsPerChannel(count) * 4);
    chunk.writeBytes(left, bytes);
    if (stereo) chunk.writeBytes(right, bytes);
    chunk.addString(name.c_str());
}
