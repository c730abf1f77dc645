/*
 * Asks the processor for its widest supported vector way and lets an environment variable narrow
 * that choice. The results are cached in function-local statics on first use, so changing the
 * variable later has no effect.
 */
#include "KxProcessorWay.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Indexed by the enum's value; the order runs from narrow to wide because the comparisons below
// rely on it.
constexpr const char* kNames[] = {"baseline", "avx2", "avx512"};

KxProcessorWay widestWay()
{
#if defined(__x86_64__) || defined(__i386__)
    // Asked before the process's constructors may have run, hence the init.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return KxProcessorWay::avx512;
    if (__builtin_cpu_supports("avx2"))
        return KxProcessorWay::avx2;
#endif
    return KxProcessorWay::baseline;
}

KxProcessorWay chosenWay()
{
    const KxProcessorWay widest = widestWay();
    KxProcessorWay pinned;
    if (!kxProcessorWayNamed(std::getenv("KX_PROCESSOR_WAY"), pinned))
        return widest;
    // A pin of avx512 on an AVX2 processor gives avx2; a pin of baseline gives baseline.
    return pinned < widest ? pinned : widest;
}
} // namespace

bool kxProcessorWayNamed(const char* text, KxProcessorWay& way)
{
    if (text == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(text, kNames[i]) == 0) {
            way = static_cast<KxProcessorWay>(i);
            return true;
        }
    return false;
}

KxProcessorWay kxProcessorWay()
{
    static const KxProcessorWay way = chosenWay();
    return way;
}

bool kxProcessorHas(KxProcessorWay way)
{
    static const KxProcessorWay widest = widestWay();
    return way <= widest;
}

const char* kxProcessorWayName(KxProcessorWay way) { return kNames[static_cast<int>(way)]; }
