// Switches editor layers on hover: entering copies a range of bits of one
// stored 128-bit pattern into the editor's visible-key mask, leaving copies
// the same range from a second pattern. Its creator sets every field.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>

class KxLayerChangeControl : public KxControl {
public:
    using KxControl::KxControl;

    // Nothing changes while a button is down, or without patterns or a mask.
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    // Two masks of four words each, bit i in word i / 32: first the entered
    // pattern, then the exited one (not owned).
    const std::uint32_t* patterns = nullptr;
    std::uint32_t firstBit = 0;
    std::uint32_t lastBit = 0; // inclusive; bits above 127 are skipped
    bool enabled = true;

private:
    void applyPattern(int which, long buttons);
};
