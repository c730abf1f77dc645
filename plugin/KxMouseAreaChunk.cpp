/*
 * Stores a row of floats, reached through pointers, as a magic word, a count and the values, and
 * reads them back into the same places.
 */
#include "KxMouseAreaChunk.h"

#include "KxChunk.h"

void KxMouseAreaChunk::write(KxChunk& chunk)
{
    const int count = values[kValueCount - 1] ? kValueCount : kValueCount - 1;
    chunk.addInt(kMagic);
    chunk.addInt(count);
    for (int i = 0; i < count; ++i)
        chunk.addFloat(values[static_cast<unsigned>(i)] ? *values[static_cast<unsigned>(i)] : 0.0f);
}

int KxMouseAreaChunk::read(KxChunk& chunk, bool skip)
{
    chunk.getInt();
    const int count = chunk.getInt();
    if (chunk.hasError())
        return kReadBadElement;
    if (count < 1)
        return kReadOk;
    // Checked before the loop, so a count beyond the remaining data changes no value.
    if (static_cast<unsigned>(count) > chunk.wordsRemaining()) {
        chunk.setError();
        return kReadBadElement;
    }
    for (int i = 0; i < count; ++i) {
        // Surplus and skipped values are consumed too, which leaves the chunk positioned after the
        // record.
        const float v = chunk.getFloat();
        if (!skip && i < kValueCount && values[static_cast<unsigned>(i)])
            *values[static_cast<unsigned>(i)] = v;
    }
    return kReadOk;
}
