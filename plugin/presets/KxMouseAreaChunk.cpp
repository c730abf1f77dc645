#include "KxMouseAreaChunk.h"

#include "KxChunk.h"
#include "KxRelaxed.h"

#include <algorithm>

void KxMouseAreaChunk::write(KxChunk& chunk)
{
    const int count = values[kValueCount - 1] ? kValueCount : kValueCount - 1;
    chunk.addInt(kMagic);
    chunk.addInt(count);
    for (int i = 0; i < count; ++i)
        chunk.addFloat(values[static_cast<unsigned>(i)] ? kxr::get(*values[static_cast<unsigned>(i)]) : 0.0f);
}

int KxMouseAreaChunk::read(KxChunk& chunk, bool skip)
{
    chunk.getInt(); // version: not looked at
    const int stored = chunk.getInt();
    // A count beyond the words present reads what is there; a negative one reads nothing.
    const unsigned count = stored < 1 ? 0u : std::min(static_cast<unsigned>(stored), chunk.wordsRemaining());
    for (unsigned i = 0; i < count; ++i) {
        const float v = chunk.getFloat();
        // The host's thread may set the same floats while a state is restored.
        if (!skip && i < kValueCount && values[i])
            kxr::put(*values[i], v);
    }
    return kReadOk;
}
