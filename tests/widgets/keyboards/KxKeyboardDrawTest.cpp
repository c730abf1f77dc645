#include "KxKeyboardTestKit.h"
#include "KxKeyboardView.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kxtest::keyColour;

// Four octaves and the extra key from base 36 at (5, 10), 100 pixels high, with
// C, D (neighbours), F sharp, A and the C sharp an octave up sounding, and G
// shifted one frame by the consumer.
struct DrawRig {
    kxtest::WidgetRig rig{300, 120};
    kxtest::KeyStrips strips{100};
    KxKeyboardNoteBlock block;
    float base = 36.0f;
    KxKeyboardView* keyboard;
    DrawRig() {
        keyboard = new KxKeyboardView(CRect(5, 10, 295, 110), nullptr, 1, rig.frame.get(), true);
        kxtest::dress(*keyboard, strips, block, base);
        keyboard->neighbourShading = true;
        rig.frame->addView(keyboard);
        for (int key : {36, 38, 42, 45, 49}) block.setSounding(key, true);
        block.frameOffsets[43].store(1);
    }
    // The picture of one draw mode on white.
    std::unique_ptr<COffscreenContext> drawn(int mode) {
        keyboard->drawMode = mode;
        auto context = std::make_unique<COffscreenContext>(static_cast<CFrame*>(nullptr), 300, 120, kWhiteCColor);
        keyboard->draw(context.get());
        return context;
    }
    static CPoint white(int i) { return CPoint(5 + i * 10 + 5, 90); }
    static CPoint black(int octave, int b) {
        const int lefts[5] = {7, 17, 37, 47, 57};
        return CPoint(5 + 70 * octave + lefts[b] + 2, 40);
    }
};

TEST(KxKeyboardView, DrawModesShowEveryKeyOnlyTheSoundingOnesOrThoseAFrameLower) {
    const CColor none = kWhiteCColor;
    struct Probe {
        CPoint at;
        CColor mode[3];
    };
    const Probe probes[] = {
        {DrawRig::white(0), {keyColour(0, 1), keyColour(0, 1), keyColour(0, 0)}}, // C sounding
        {DrawRig::white(1), {keyColour(1, 2), keyColour(1, 2), keyColour(1, 1)}}, // D after a sounding C
        {DrawRig::white(2), {keyColour(2, 0), none, none}},                       // E silent
        {DrawRig::white(4), {keyColour(1, 1), keyColour(1, 1), keyColour(1, 0)}}, // G shifted by its byte
        {DrawRig::white(5), {keyColour(1, 1), keyColour(1, 1), keyColour(1, 0)}}, // A sounding
        {DrawRig::white(28), {keyColour(0, 0), none, none}},                      // the extra key
        {DrawRig::black(0, 0), {keyColour(3, 0), keyColour(3, 0), keyColour(0, 0)}}, // C sharp over C and D
        {DrawRig::black(0, 1), {keyColour(3, 0), keyColour(3, 0), keyColour(1, 1)}}, // D sharp: D below it sounds
        {DrawRig::black(0, 2), {keyColour(3, 1), keyColour(3, 1), keyColour(3, 0)}}, // F sharp sounding
        {DrawRig::black(0, 4), {keyColour(3, 0), keyColour(3, 0), keyColour(1, 0)}}, // A sharp over A
        {DrawRig::black(1, 0), {keyColour(3, 1), keyColour(3, 1), keyColour(3, 0)}}, // C sharp up sounding
    };
    for (int mode = 0; mode < 3; ++mode) {
        DrawRig r;
        auto context = r.drawn(mode);
        for (const Probe& p : probes) {
            EXPECT_EQ(context->getPoint(p.at), p.mode[mode]) << "mode " << mode << " at " << p.at.x << ", " << p.at.y;
        }
        EXPECT_EQ(r.keyboard->shownMask[1], (1u << (36 - 32)) | (1u << (38 - 32)) | (1u << (42 - 32)) |
                                                (1u << (45 - 32)) | (1u << (49 - 32)));
        EXPECT_TRUE(kxtest::matchesGolden(context->getSurface(), "widgets",
                                          "keyboard-draw-mode-" + std::to_string(mode), kxtest::exactWithin(0)));
    }
}

TEST(KxKeyboardView, NothingIsDrawnWithoutPicturesNoteBlockOrWhileFrozen) {
    for (int missing = 0; missing < 4; ++missing) {
        DrawRig r;
        if (missing == 0) r.keyboard->cfKeyImage = nullptr;
        if (missing == 1) r.keyboard->blackKeyImage = nullptr;
        if (missing == 2) r.keyboard->noteBlock = nullptr;
        if (missing == 3) r.keyboard->frozen = true;
        auto context = r.drawn(0);
        EXPECT_EQ(context->getPoint(DrawRig::white(2)), kWhiteCColor) << missing;
    }
}

TEST(KxKeyboardView, TheFirstKeyPictureReplacesTheLeftmostKey) {
    DrawRig r;
    r.keyboard->firstKeyImage = r.strips.first.get();
    auto context = r.drawn(0);
    EXPECT_EQ(context->getPoint(DrawRig::white(0)), keyColour(4, 1));
    EXPECT_EQ(context->getPoint(DrawRig::white(7)), keyColour(0, 0));
}

} // namespace
