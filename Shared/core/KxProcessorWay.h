// The processor way the library's vector loops run: the build's baseline (SSE2 on x86-64),
// AVX2, or AVX-512 (F, BW and VL). Every way gives the bits of the baseline way; the widest
// one the processor has is only the fastest. The environment variable KX_PROCESSOR_WAY
// ("baseline", "avx2" or "avx512"), read once when the library loads, pins a narrower way,
// so that each way can be heard and tested on a machine that has the wider ones.
#pragma once

enum class KxProcessorWay { baseline = 0, avx2 = 1, avx512 = 2 };

// [any thread] The way in force: the pinned one where the processor has it, else the
// widest the processor has that is not wider than the pinned one.
KxProcessorWay kxProcessorWay();

// [any thread] Whether this processor can run `way` (whatever is pinned).
bool kxProcessorHas(KxProcessorWay way);

// [any thread] "baseline", "avx2" or "avx512".
const char* kxProcessorWayName(KxProcessorWay way);

// [any thread] The way a pin names; false for a text that names none.
bool kxProcessorWayNamed(const char* text, KxProcessorWay& way);
