// Synthetic pictures for the drawing tests: bitmaps made of solid blocks, a
// glyph strip whose every cell has its own colour, and reading a context's
// pixels.
#pragma once

#include "CBitmap.h"
#include "COffscreenContext.h"
#include "KxPictureFont.h"

#include <memory>
#include <vector>

namespace kxtest {

struct Block {
    CRect rect;
    CColor colour;
};

// A width x height bitmap, transparent but for the blocks.
inline std::unique_ptr<CBitmap, void (*)(CBitmap*)> blockBitmap(long width, long height,
                                                                const std::vector<Block>& blocks) {
    COffscreenContext off(static_cast<CFrame*>(nullptr), width, height, CColor{0, 0, 0, 0});
    for (const Block& b : blocks) {
        off.setFillColor(b.colour);
        off.fillRect(b.rect);
    }
    CGImageRef image = off.getCGImage();
    auto* bitmap = new CBitmapForOC(image);
    CGImageRelease(image);
    return {bitmap, [](CBitmap* b) { b->forget(); }};
}

inline std::unique_ptr<CBitmap, void (*)(CBitmap*)> solidBitmap(long width, long height, CColor c) {
    return blockBitmap(width, height, {{CRect(0, 0, width, height), c}});
}

// The colour of glyph cell i of the strip below.
inline CColor glyphColour(int i) {
    return CColor{static_cast<unsigned char>(40 + 2 * i), static_cast<unsigned char>(250 - 2 * i), 90, 255};
}

// 96 cells of cell x cell pixels, cell i filled with glyphColour(i).
inline std::unique_ptr<CBitmap, void (*)(CBitmap*)> glyphStrip(int cell = 10) {
    std::vector<Block> blocks;
    for (int i = 0; i < 96; ++i) blocks.push_back({CRect(i * cell, 0, (i + 1) * cell, cell), glyphColour(i)});
    return blockBitmap(96L * cell, cell, blocks);
}

inline CColor glyphColourOf(char c) { return glyphColour(KxPictureFont::glyphIndex(static_cast<unsigned char>(c))); }

} // namespace kxtest
