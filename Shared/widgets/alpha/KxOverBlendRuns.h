// Over-blending a row of coverages in one colour, as the coverage stamps do
// for every row of their map. The animated views stamp sixteen dots a step,
// so the row comes in a vector form where the processor has one, chosen once
// at run time; every form gives the bytes of kxalpha::overBlend.
#pragma once

#include "CGeometry.h"
#include "KxRunForms.h"

#include <span>

namespace kxalpha {

// Pixel j takes coverage[j] >> shift (shift 0 .. 31); a coverage of 0 leaves
// the pixel as it is.
using OverBlendRun = void (*)(unsigned char* pixels, const unsigned char* coverage, int count, unsigned shift,
                              const CColor& colour);

using OverBlendForm = RunForm<OverBlendRun>;

// [any thread] The forms this processor can run, the plain per-pixel rule
// first and the fastest last. No allocation.
std::span<const OverBlendForm> overBlendForms();

// [any thread] One row in the fastest form. No allocation, no lock.
void overBlendRun(unsigned char* pixels, const unsigned char* coverage, int count, unsigned shift,
                  const CColor& colour);

} // namespace kxalpha
