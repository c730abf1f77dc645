// The level meter's bar and gradient, its levels out of range and its tick
// without a draw context; the tempo field's typed tempos, its text, its
// per-tick check and its layout aid; the pictures of both.
#include "KxBPMControl.h"
#include "KxLevelMeter.h"
#include "KxSystemInfo.h"
#include "KxWidgetRig.h"

#include "CFontDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kxtest;

namespace {

// White keeps untouched pixels apart from the black that the meter paints for its unlit part.
const CColor kAround{255, 255, 255, 255};

// The meter drawn alone into a white context of 140 x 140.
struct MeterPicture {
    COffscreenContext context{static_cast<CFrame*>(nullptr), 140, 140, kAround};
    MeterPicture(CRect r, float level, bool horizontal) {
        // The meter keeps a pointer to the level, here the constructor's parameter. That holds
        // because the meter is drawn and destroyed before the constructor returns.
        KxLevelMeter meter(r, nullptr, 0, nullptr, &level, horizontal);
        meter.draw(&context);
    }
    CColor at(long x, long y) { return context.getPoint(CPoint(x, y)); }
};

// The extent along the bar of the pixels that are not the background.
long barLength(MeterPicture& p, bool horizontal) {
    // Walks the 100 pixels along the middle of the bar, from the left or from the bottom up, since
    // a vertical bar grows upwards from y 119. Whatever is not black counts as lit, so this relies
    // on the meter having painted its whole view.
    long n = 0;
    for (long i = 0; i < 100; ++i)
        if (!(horizontal ? p.at(20 + i, 25) : p.at(25, 119 - i)).operator==(kBlackCColor)) ++n;
    return n;
}

} // namespace

TEST(KxLevelMeter, TheBarShowsTheFourthRootOfTheLevel) {
    struct Case {
        float level;
        long length;
    };
    for (const bool horizontal : {true, false})
        for (const Case c : {Case{0.0625f, 50}, Case{1.0f, 100}, Case{0.0f, 0}, Case{0.0001f, 10}}) {
            const CRect r = horizontal ? CRect(20, 20, 120, 30) : CRect(20, 20, 30, 120);
            MeterPicture p(r, c.level, horizontal);
            EXPECT_EQ(barLength(p, horizontal), c.length) << "level " << c.level << " horizontal " << horizontal;
        }
}

TEST(KxLevelMeter, AFullVerticalBarRunsFromRedTingedAtTheTopToYellowAtTheBottom) {
    MeterPicture p(CRect(20, 20, 30, 120), 1.0f, false);
    EXPECT_EQ(p.at(25, 20).red, 254);
    EXPECT_EQ(p.at(25, 119).red, 155);
    EXPECT_EQ(p.at(25, 20).green, 2);
    EXPECT_GE(p.at(25, 119).green, 254);
    EXPECT_EQ(p.at(25, 20).blue, 0);
    // The first and last columns of each row must match, so the colour changes along the bar and
    // not across it.
    for (long y = 20; y < 120; ++y) EXPECT_EQ(p.at(29, y), p.at(20, y)) << "row " << y << " is one line";

    MeterPicture h(CRect(20, 20, 120, 30), 1.0f, true);
    // The horizontal bar is not the vertical one turned: going right, red and green both fall,
    // while going down the vertical bar red falls and green rises.
    EXPECT_EQ(h.at(20, 25), (CColor{254, 252, 0, 255}));
    EXPECT_EQ(h.at(119, 25).red, 155);
    EXPECT_LE(h.at(119, 25).green, 1);
}

TEST(KxLevelMeter, LevelsOutOfRangeStayInsideTheView) {
    const float levels[] = {2.0f, 1e30f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const bool horizontal : {true, false})
        for (const float level : levels) {
            const CRect r = horizontal ? CRect(20, 20, 120, 30) : CRect(20, 20, 30, 120);
            MeterPicture p(r, level, horizontal);
            // Counts pixels outside the view that are no longer white, which is where an unlimited
            // length would show.
            long outside = 0;
            for (long y = 0; y < 140; ++y)
                for (long x = 0; x < 140; ++x)
                    if (!r.pointInside(CPoint(x, y)) && !(p.at(x, y) == kAround)) ++outside;
            EXPECT_EQ(outside, 0) << "level " << level << " horizontal " << horizontal;
            // NaN > 0 is false, so NaN is expected to give an empty bar like the negative levels,
            // while 2, 1e30 and infinity fill all 100 pixels.
            const long expected = level > 0.0f ? 100 : 0;
            EXPECT_EQ(barLength(p, horizontal), expected) << "level " << level;
        }
}

TEST(KxLevelMeter, ATickWithoutAContextLeavesTheDrawingToTheFrame) {
    WidgetRig rig(100, 60);
    float level = 0.0f;
    CRect r(10, 10, 90, 20);
    auto* meter = new KxLevelMeter(r, nullptr, 0, rig.frame.get(), &level, true);
    rig.frame->addView(meter);
    rig.idle();
    EXPECT_EQ(meter->shownLevel, 0.0f);
    EXPECT_EQ(rig.pixel(CPoint(10, 15)), kBlackCColor);
    // The meter reads through its pointer, so changing the variable is enough; the next tick finds
    // that it differs from shownLevel.
    level = 1.0f;
    // With no context the tick can only mark the meter dirty; shownLevel and the pixels follow at
    // the next idle.
    meter->update(nullptr);
    EXPECT_TRUE(meter->isDirty());
    rig.idle();
    EXPECT_EQ(meter->shownLevel, 1.0f);
    EXPECT_EQ(rig.pixel(CPoint(10, 15)).red, 254);

    COffscreenContext context(static_cast<CFrame*>(nullptr), 100, 60, kAround);
    level = 0.0f;
    meter->update(&context);
    EXPECT_EQ(context.getPoint(CPoint(10, 15)), kBlackCColor) << "with a context it draws at once";
    EXPECT_FALSE(meter->isDirty());
}

TEST(KxLevelMeter, Picture) {
    WidgetRig rig(140, 130);
    rig.frame->setBackgroundColor(CColor{50, 50, 60, 255});
    // The fourth roots are about 0.74 and 0.88, so the bars take up roughly that share of their
    // 120 and 90 pixels.
    float across = 0.3f, up = 0.6f;
    CRect h(10, 10, 130, 22), v(10, 30, 24, 120);
    rig.frame->addView(new KxLevelMeter(h, nullptr, 0, rig.frame.get(), &across, true));
    rig.frame->addView(new KxLevelMeter(v, nullptr, 0, rig.frame.get(), &up, false));
    rig.idle();
    EXPECT_TRUE(matchesGolden(rig.frame->getBackBuffer()->getSurface(), "widgets", "level-meters", exactWithin(0)));
}

namespace {

struct TempoRig {
    WidgetRig rig{120, 40};
    // A reference into the rig's plugin, so rig must be declared before it.
    KxSystemInfo& info = *rig.plugin.getSysInfo();
    std::unique_ptr<CFontDesc, void (*)(CFontDesc*)> font{new CFontDesc("Arial", 12), [](CFontDesc* f) { f->forget(); }};
    KxBPMControl* field;
    TempoRig() {
        // The tempo is set before the field is made and drawn, so each test starts from a field
        // that shows 120.
        info.setTempo(120.0);
        field = new KxBPMControl(info, CRect(10, 10, 90, 30), 9, rig.frame.get(), nullptr);
        field->font = font.get();
        field->fontSize = 12;
        rig.frame->addView(field);
        rig.idle();
    }
    // Types text into the field as the platform editor would.
    void type(const char* text) {
        // The order matters: taking the focus opens the editor, the text goes into it, and losing
        // the focus is what hands the text over as the new tempo.
        field->takeFocus();
        field->textEdit.setEditorText(text);
        field->looseFocus();
    }
};

} // namespace

TEST(KxBPMControl, ATypedTempoBecomesTheContextsTempo) {
    struct Case {
        const char* text;
        double tempo;
    };
    // Values below 45 are raised to 45, and so is text that holds no number. 499.5 is accepted,
    // while 500, nan and inf leave the context at 120, the tempo the rig starts with.
    for (const Case c : {Case{"30", 45.0}, Case{"499.5", 499.5}, Case{"500", 120.0}, Case{"abc", 45.0},
                         Case{"nan", 120.0}, Case{"inf", 120.0}, Case{"-inf", 45.0}, Case{"140", 140.0}}) {
        // A new rig for each case, so that no case starts from the tempo the one before it left.
        TempoRig t;
        t.type(c.text);
        EXPECT_EQ(static_cast<double>(t.info.bpm), c.tempo) << c.text;
        // The beat length must follow the tempo: at a sample rate of 44100, a tempo of 120 gives
        // 44100 * 60 / 120 = 22050 samples.
        EXPECT_FLOAT_EQ(t.info.samplesPerBeat, static_cast<float>(t.info.sampleRate * 60.0 / c.tempo)) << c.text;
    }
}

TEST(KxBPMControl, ItShowsTheTempoAndNoticesOneChangedElsewhere) {
    TempoRig t;
    EXPECT_STREQ(t.field->textEdit.getText(), "120.00");
    EXPECT_EQ(t.field->lastTempoShown, 120.0);
    EXPECT_FALSE(t.field->isDirty());
    // The tempo changes behind the field's back. The tick compares it with lastTempoShown and
    // marks the field dirty even without a context; the text itself changes at the next idle.
    t.info.setTempo(133.5);
    t.field->update(nullptr);
    EXPECT_TRUE(t.field->isDirty());
    t.rig.idle();
    EXPECT_STREQ(t.field->textEdit.getText(), "133.50");
    EXPECT_FALSE(t.field->isDirty());

    // This field has had neither a tick nor a draw, so it still shows its starting text and no
    // tempo, although the context already has one.
    KxBPMControl fresh(t.info, CRect(0, 0, 10, 10), 0, nullptr, nullptr);
    EXPECT_EQ(fresh.lastTempoShown, -1.0);
    EXPECT_STREQ(fresh.textEdit.getText(), "textedit");
    CPoint p(5, 5);
    EXPECT_EQ(fresh.onMouseDown(p, kLButton, 0), kMouseEventNotHandled) << "a click does not start editing";
}

TEST(KxBPMControl, EditControlRectGrowsOrMovesTheField) {
    struct Case {
        long mode;
        CRect expected;
    };
    // With a delta of (5, 3), mode 8 moves the right and bottom edges alone, mode 2 shifts the
    // whole rectangle, and mode 4 changes nothing yet still returns 1.
    for (const Case c : {Case{8, CRect(10, 10, 95, 33)}, Case{2, CRect(15, 13, 95, 33)}, Case{4, CRect(10, 10, 90, 30)}}) {
        TempoRig t;
        CPoint delta(5, 3);
        long mode = c.mode;
        COffscreenContext context(static_cast<CFrame*>(nullptr), 120, 40, kBlackCColor);
        EXPECT_EQ(t.field->editControlRect(&context, delta, mode), 1);
        EXPECT_EQ(t.field->getViewSize(), c.expected) << "mode " << c.mode;
        // The inner text editor and the mouse rectangle must follow the field, or typing and
        // clicking would happen somewhere other than where it is drawn.
        EXPECT_EQ(t.field->textEdit.getViewSize(), c.expected);
        EXPECT_EQ(t.field->getMouseableArea(), c.expected);
    }
}

TEST(KxBPMControl, Picture) {
    TempoRig t;
    t.field->textEdit.setFontColor(CColor{250, 220, 120, 255});
    t.rig.frame->setBackgroundColor(CColor{30, 30, 50, 255});
    // The new background affects the whole frame, not just the field, so everything is marked for
    // redrawing.
    t.rig.frame->invalid();
    // The value is not used; the call is there to have the frame drawn before its back buffer is
    // compared.
    t.rig.pixel(CPoint(0, 0));
    EXPECT_TRUE(matchesGolden(t.rig.frame->getBackBuffer()->getSurface(), "widgets", "tempo-field", meanBelow(0.5)));
}

TEST(KxBPMControl, DeletedWhileEditingItLeavesTheFramesFocus) {
    TempoRig t;
    t.field->takeFocus();
    // The frame's focus is on the inner editor, not on the field, so deleting the field must also
    // clear a pointer to one of its parts.
    ASSERT_EQ(t.rig.frame->getFocusView(), &t.field->textEdit);
    // Deleted directly while it is still in the frame. The frame must let go of it as well, since
    // the rig deletes the frame's remaining views at the end of the test.
    delete t.field;
    EXPECT_EQ(t.rig.frame->getFocusView(), nullptr);
}
