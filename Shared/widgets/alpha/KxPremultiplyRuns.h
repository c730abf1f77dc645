// Premultiplying runs of alpha-renderer pixels in place. The animated views
// run this over most of their picture on every step, so it comes in the
// widest vector form the processor offers, chosen once at run time; every form
// gives the bytes of kxalpha::premultiply.
#pragma once

#include "KxRunForms.h"

#include <span>

namespace kxalpha {

using PremultiplyRun = void (*)(unsigned char* pixels, int count);

using PremultiplyForm = RunForm<PremultiplyRun>;

// [any thread] The forms this processor can run, the plain per-pixel rule
// first and the fastest last. No allocation.
std::span<const PremultiplyForm> premultiplyForms();

// [any thread] Premultiplies `count` pixels whose alpha is not 0 (the others
// keep their bytes) with the fastest form. No allocation, no lock.
void premultiplyRun(unsigned char* pixels, int count);

} // namespace kxalpha
