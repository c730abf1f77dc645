// Feeds arbitrary words to the breakpoint envelope as a chunk body (an envelope
// file's body, outside input that shares its extension with presets). A body
// that is refused must leave the envelope exactly as it was; one that is taken
// holds at most 64 points in order, survives every editing operation without
// leaving its storage, and writes and reads back unchanged. Without a corpus
// folder on the command line, the target starts from the committed seeds,
// bodies our own writer made.
#include "KxChunk.h"
#include "KxFlexEnvelope.h"
#include "KxFuzzCorpus.h"
#include "KxSystemInfo.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

KxSystemInfo& info() {
    static KxSystemInfo context(1, nullptr, nullptr, nullptr);
    return context;
}

bool samePoints(const KxFlexEnvelope& a, const KxFlexEnvelope& b) {
    if (a.flags != b.flags || a.syncLength != b.syncLength || a.sustainStart != b.sustainStart ||
        a.sustainEnd != b.sustainEnd || a.numPoints != b.numPoints)
        return false;
    for (int k = 0; k < KxFlexEnvelope::kSlots; ++k) {
        const KxFlexBreakPoint& p = a.points[k];
        const KxFlexBreakPoint& q = b.points[k];
        if (p.position != q.position || std::memcmp(&p.value, &q.value, 4) != 0 ||
            std::memcmp(&p.base, &q.base, 4) != 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kxUseDefaultCorpus(argc, argv, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KxChunk chunk;
    chunk.setBytes(data, size);
    KxFlexEnvelope envelope(info());
    KxFlexEnvelope untouched(info());
    if (!envelope.loadfromchunk(chunk)) {
        if (!samePoints(envelope, untouched)) std::abort();
        return 0;
    }
    if (envelope.numPoints < 0 || envelope.numPoints > KxFlexEnvelope::kSlots) std::abort();
    // The chunk pads the bytes to whole words.
    if (static_cast<std::size_t>(6 + 3 * envelope.numPoints) * 4 > (size + 3) / 4 * 4) std::abort();
    for (int k = 1; k < envelope.numPoints; ++k)
        if (envelope.points[k].position < envelope.points[k - 1].position) std::abort();

    // What was taken writes and reads back unchanged.
    KxChunk written;
    written.allocateWords(static_cast<std::uint32_t>(6 + 3 * envelope.numPoints));
    written.countOnly = false;
    envelope.savetochunk(written);
    written.pos = 0;
    KxFlexEnvelope back(info());
    if (!back.loadfromchunk(written) || !samePoints(back, envelope)) std::abort();

    // Every editing operation on it stays inside the storage.
    float beat = 1.0f + static_cast<float>(size % 200);
    envelope.beatLength = &beat;
    const long last = envelope.getSize();
    for (long t : {-1L, 0L, last / 2, last, last + 1}) {
        const float v = envelope.getValueByPosition(t);
        (void)v;
    }
    envelope.insertpoint(last / 3, 0.5f);
    envelope.removepoint(envelope.numPoints / 2);
    envelope.setPosition(1, last / 4);
    envelope.setSlopeRelativ(1, 0.9f);
    envelope.hitBP(-1, last + 1, 0.5f);
    envelope.hitSlope(-1, last + 1);
    envelope.quantize();
    envelope.backward();
    envelope.mirror();
    envelope.resyncTo(0.25f);
    envelope.scalevalue(2.0f);
    if (envelope.numPoints > KxFlexEnvelope::kSlots) std::abort();
    return 0;
}
