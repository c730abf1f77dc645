// Synthetic key strips for the keyboard tests: three frames per image (the view
// height apart for white keys, 60 pixels for black keys), every frame of every
// image its own solid colour, so that a pixel names the image and the frame.
#pragma once

#include "KxControlTestKit.h"
#include "KxKeyboardNoteBlock.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kxtest {

using BitmapPtr = std::unique_ptr<CBitmap, void (*)(CBitmap*)>;

// Image 0 C/F, 1 D/G/A, 2 E/B, 3 black, 4 first key; frame 0..2.
inline CColor keyColour(int image, int frame) {
    static const unsigned char base[5][3] = {
        {250, 250, 240}, {235, 235, 250}, {250, 235, 235}, {30, 30, 30}, {240, 250, 235}};
    const int shade = frame * 70;
    auto dim = [shade](unsigned char c) { return static_cast<unsigned char>(c > 128 ? c - shade : c + shade); };
    return CColor{dim(base[image][0]), dim(base[image][1]), dim(base[image][2]), 255};
}

inline BitmapPtr keyStrip(int image, long width, long frameHeight) {
    std::vector<Block> blocks;
    for (int f = 0; f < 3; ++f)
        blocks.push_back({CRect(0, f * frameHeight, width, (f + 1) * frameHeight), keyColour(image, f)});
    // A dark edge on the left of each white frame keeps neighbouring keys apart.
    if (image != 3)
        for (int f = 0; f < 3; ++f) blocks.push_back({CRect(0, f * frameHeight, 1, (f + 1) * frameHeight), kGreyCColor});
    return blockBitmap(width, 3 * frameHeight, blocks);
}

// The keys of a test keyboard: white keys 10 pixels wide, black keys 6 by 60.
struct KeyStrips {
    explicit KeyStrips(long viewHeight)
        : cf(keyStrip(0, 10, viewHeight)), dga(keyStrip(1, 10, viewHeight)), eb(keyStrip(2, 10, viewHeight)),
          black(keyStrip(3, 6, 60)), first(keyStrip(4, 10, viewHeight)) {}
    BitmapPtr cf, dga, eb, black, first;
};

// The black-key rectangles of one octave of 10-pixel white keys.
inline void setBlackKeys(CRect (&rects)[5]) {
    const int lefts[5] = {7, 17, 37, 47, 57};
    for (int b = 0; b < 5; ++b) rects[b] = CRect(lefts[b], 0, lefts[b] + 6, 60);
}

// A bitmap keyboard (KxKeyboardView or KxKeyboardView2) with the strips, the
// black keys above, a note block and a base note source.
template <class Keyboard>
void dress(Keyboard& keyboard, const KeyStrips& strips, KxKeyboardNoteBlock& block, float& base) {
    keyboard.cfKeyImage = strips.cf.get();
    keyboard.dgaKeyImage = strips.dga.get();
    keyboard.ebKeyImage = strips.eb.get();
    keyboard.blackKeyImage = strips.black.get();
    setBlackKeys(keyboard.blackKeyRects);
    keyboard.noteBlock = &block;
    keyboard.baseNoteSource = &base;
}

inline std::vector<int> noteOnKeys(const KxKeyboardNoteBlock& block) {
    std::vector<int> keys;
    for (const intshort& n : block.noteOns) keys.push_back(n.parameter);
    return keys;
}
inline std::vector<int> noteOnVelocities(const KxKeyboardNoteBlock& block) {
    std::vector<int> v;
    for (const intshort& n : block.noteOns) v.push_back(n.subIndex);
    return v;
}
inline std::vector<int> noteOffKeys(const KxKeyboardNoteBlock& block) {
    return std::vector<int>(block.noteOffs.begin(), block.noteOffs.end());
}

} // namespace kxtest
