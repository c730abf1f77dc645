// Premultiplying runs of alpha-renderer pixels in place. The animated views
// run this over most of their picture on every step, so it comes in the
// widest way the processor offers, chosen once at run time; every way
// gives the bytes of kxalpha::premultiply.
#pragma once

#include "KxAlphaPixel.h"

namespace kxalpha {

// [any thread] Premultiplies `count` pixels whose alpha is not 0 (the others
// keep their bytes) in the given way. No allocation, no lock.
void premultiplyRun(unsigned char* pixels, int count, BlendLanes lanes);
// [any thread] The same in the widest way.
void premultiplyRun(unsigned char* pixels, int count);

} // namespace kxalpha
