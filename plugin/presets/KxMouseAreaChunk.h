// A mouse area of the editor as presets store it: seven floats of the plug-in object that
// the area writes (pointer positions and their derived values). The object holds pointers
// to the floats, never the floats themselves; the third is the value hosts see.
#pragma once

#include "KxChunkableClass.h"
#include "KxRelaxed.h"

#include <array>

class KxMouseAreaChunk : public KxChunkableClass
{
public:
    static constexpr int kKind = 6;
    static constexpr int kMagic = 11;
    static constexpr int kValueCount = 7;

    KxMouseAreaChunk() { kind = kKind; }

    // [main thread] The magic word, the count (7 while the seventh pointer is set, else 6),
    // then each bound float in order.
    void write(KxChunk& chunk) override;
    // [main thread] Reads as many floats as the chunk says into the bound floats in order;
    // floats beyond the seventh are consumed and dropped. A count beyond the words present
    // reads the words there are, a negative one none; the answer is always 1.
    int read(KxChunk& chunk, bool skip) override;

    // [any thread] The third float, or 0 while it is not bound.
    float thirdValue() const { return values[2] ? kxr::get(*values[2]) : 0.0f; }

    std::array<float*, kValueCount> values{};
};
