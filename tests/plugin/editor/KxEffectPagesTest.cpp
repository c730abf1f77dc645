#include "CDrawContext.h"
#include "KxAllocGuard.h"
#include "KxBitmapFactory.h"
#include "KxBitmapSpec.h"
#include "KxButton.h"
#include "KxColourPagesLayout.h"
#include "KxDisplay.h"
#include "KxEffectPagesLayout.h"
#include "KxFrame.h"
#include "KxImage.h"
#include "KxKnob.h"
#include "KxOpenEditorFixture.h"
#include "KxOptionMenu.h"
#include "KxRelaxed.h"
#include "KxTableXY.h"
#include "KxVEXAFilter.h"
#include "KxTimePagesLayout.h"
#include "KxUniClient.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// The fourteen effect pages of the window: every control as its row says, the texts and
// picture frames the displays show for the plug-in's values, the page extras, and the knobs
// operated by injected mouse events.

namespace
{

using kxr::get;
using kxr::put;

class EffectPagesTest : public kxtest::OpenEditorTest
{
protected:
    void SetUp() override
    {
        kxtest::OpenEditorTest::SetUp();
        client->setSampleRate(44100.0f);
        editor->idle();
    }
    // Shows page p (0 X-Loop .. 13 Reverb) as the page menu would.
    void showPage(int p) { set(470, (static_cast<float>(p) + 0.5f) / 14.0f); }
    std::string textOf(int tag)
    {
        KxDisplay* d = as<KxDisplay>(tag);
        return d != nullptr ? d->valueText() : std::string("<no display>");
    }
    int frameOf(int tag)
    {
        KxDisplay* d = as<KxDisplay>(tag);
        return d != nullptr ? d->stripOffset() / d->frameHeight : -1;
    }
    bool visible(int tag) { return editor->control(tag) != nullptr && editor->control(tag)->isVisible(); }

};

// Each page's visible key: its snapshot layer.
constexpr int kPageKey[14] = {14, 1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13};

const KxBitmapSpec& pictureSpec(int id)
{
    const KxBitmapSpec* s = KxBitmapSpec::byId(id);
    EXPECT_NE(s, nullptr) << id;
    static const KxBitmapSpec none{0, "", 0, 0, 0};
    return s != nullptr ? *s : none;
}

// The knobs of the pages as they are meant to be: tag, page, reset value, whether the knob
// holds a touch flag, and the margin around it that takes the mouse.
struct KnobCase
{
    int tag;
    int page;
    float reset;
    bool touch;
    int margin;
};

std::vector<KnobCase> pageKnobs()
{
    std::vector<KnobCase> k;
    auto main = [&](int page, std::initializer_list<std::pair<int, float>> knobs) {
        for (const auto& [tag, reset] : knobs)
            k.push_back({tag, page, reset, true, 0});
    };
    auto small = [&](int page, int release, float releaseReset, int attack, float attackReset) {
        k.push_back({release, page, releaseReset, false, 0});
        k.push_back({attack, page, attackReset, false, 0});
    };
    main(0, {{2, 0.0f}, {6, 1.0f}, {3, 0.0f}, {4, 0.5f}, {5, 0.5f}});
    small(0, 143, 0.1f, 144, 0.1f);
    main(1, {{9, 1.0f}, {7, 0.5f}, {8, 0.5f}, {11, 1.0f}, {10, 1.0f}});
    small(1, 131, 0.1f, 132, 0.1f);
    main(2, {{13, 0.5f}, {17, 1.0f}, {12, 0.5f}, {16, 0.5f}, {15, 0.5f}, {14, 0.5f}});
    small(2, 139, 0.0f, 140, 0.0f);
    main(3, {{18, 0.7f}, {21, 1.0f}, {19, 0.5f}, {20, 1.0f}});
    small(3, 133, 0.0f, 134, 0.0f);
    main(4, {{22, 0.5f}, {25, 1.0f}, {23, 0.5f}, {24, 0.5f}});
    small(4, 135, 0.0f, 136, 0.0f);
    main(5, {{26, 0.555f}, {29, 1.0f}, {27, 0.5f}, {28, 0.5f}});
    small(5, 137, 0.0f, 138, 0.0f);
    main(6, {{30, 0.544f}, {31, 0.9f}, {32, 0.5f}, {35, 0.5f}, {33, 0.0f}, {34, 1.0f}});
    small(6, 127, 0.0f, 128, 0.0f);
    main(7, {{36, 0.666667f}, {39, 1.0f}, {38, 0.5f}, {37, 0.0f}});
    small(7, 129, 0.0f, 130, 0.0f);
    main(8, {{40, 0.0f}, {41, 1.0f}, {43, 1.0f}, {42, 0.0f}});
    small(8, 125, 0.0f, 126, 0.0f);
    k.push_back({45, 9, 0.5f, true, 5});
    k.push_back({44, 9, 0.5f, true, 15});
    k.push_back({49, 9, 1.0f, true, 7});
    k.push_back({47, 9, 0.0f, true, 3});
    k.push_back({48, 9, 0.5f, true, 3});
    k.push_back({46, 9, 0.5f, true, 15});
    small(9, 141, 0.0f, 142, 0.0f);
    main(10, {{50, 0.385f}, {52, 0.5f}, {53, 0.5f}, {51, 1.0f}, {55, 1.0f}, {54, 0.5f}});
    small(10, 119, 0.0f, 120, 0.0f);
    main(11, {{56, 0.593f}, {57, 0.5f}, {60, 0.5f}, {59, 0.5f}, {58, 0.2f}});
    small(11, 121, 0.0f, 122, 0.0f);
    main(12, {{61, 0.593f}, {62, 0.5f}, {63, 0.5f}, {66, 0.5f}, {64, 0.5f}, {65, 1.0f}});
    small(12, 123, 1.0f, 124, 0.0f);
    main(13, {{67, 0.5f}, {69, 0.5f}, {68, 0.5f}, {72, 0.3f}, {70, 0.2f}});
    small(13, 117, 0.5f, 118, 0.0f);
    k.push_back({71, 13, 0.3f, false, 0});
    return k;
}

// ---- the rows against what the window holds ----

TEST_F(EffectPagesTest, EveryPageControlIsBuiltOnItsPictureAsItsRowSays)
{
    std::set<int> tags;
    int rows = 0;
    for (int p = 0; p < KxEffectPagesLayout::kPageCount; ++p) {
        for (const KxControlSpec& row : KxEffectPagesLayout::page(p)) {
            SCOPED_TRACE(row.tag);
            ++rows;
            EXPECT_TRUE(tags.insert(row.tag).second) << "tag twice";
            KxControl* c = editor->control(row.tag);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->getTag(), row.tag);
            EXPECT_EQ(c->getViewSize(), CRect(row.rect.left, row.rect.top, row.rect.right, row.rect.bottom));
            EXPECT_EQ(c->getParentView(), &frame());
            EXPECT_EQ(c->visibleKeyMask, editor->visibleKeyMask);
            EXPECT_EQ(c->visibleKey, row.key);
            // The picture: at least as wide as the control (a menu's rows leave its caret
            // to the picture under it), with the row's frames.
            const KxBitmapSpec& spec = pictureSpec(row.bitmap);
            const int width = row.rect.right - row.rect.left -
                              (row.kind == KxControlKind::OptionMenu ? KxBitmapSpec::kMenuCaretWidth : 0);
            EXPECT_GE(spec.width, width);
            EXPECT_EQ(spec.frameCount, row.frames);
            EXPECT_EQ(spec.frameHeight, row.frameHeight);
            CBitmap* loaded = KxBitmapFactory::getBmp(row.bitmap);
            ASSERT_NE(loaded, nullptr);
            EXPECT_GE(loaded->getWidth(), width);
            EXPECT_EQ(loaded->getHeight(), row.frames * row.frameHeight);
            CBitmap* shown = nullptr;
            switch (row.kind) {
            case KxControlKind::Knob: {
                auto* k = dynamic_cast<KxKnob*>(c);
                ASSERT_NE(k, nullptr);
                shown = k->bitmap;
                EXPECT_EQ(k->frameCount, row.frames);
                EXPECT_EQ(k->frameHeight, row.frameHeight);
                EXPECT_EQ(k->frameHeight, row.rect.bottom - row.rect.top);
                break;
            }
            case KxControlKind::Display: {
                auto* d = dynamic_cast<KxDisplay*>(c);
                ASSERT_NE(d, nullptr);
                EXPECT_FALSE(d->getMouseEnabled());
                EXPECT_EQ(d->maxValue, 1.0f);
                EXPECT_EQ(d->minValue, 0.0f);
                EXPECT_EQ(d->strConvert, row.converter);
                if (d->showValue) {
                    shown = d->getBackground();
                    // White text of the editor's font at size 9, centred, 1 px in from the left and top.
                    EXPECT_FALSE(d->rawValue);
                    EXPECT_EQ(d->font, editor->editorFont);
                    EXPECT_EQ(d->fontSize, 9);
                    EXPECT_EQ(d->fontStyle, 0);
                    EXPECT_EQ(d->fontSpace, 0.0f);
                    EXPECT_EQ(d->fontColor, (CColor{255, 255, 255, 255}));
                    EXPECT_EQ(d->textAlign, 1);
                    EXPECT_EQ(d->insetLeft, 1);
                    EXPECT_EQ(d->insetTop, 1);
                    EXPECT_EQ(d->insetRight, 0);
                    EXPECT_EQ(d->insetBottom, 0);
                } else {
                    shown = d->frameStrip;
                    EXPECT_EQ(d->frameCount, row.frames);
                    EXPECT_EQ(d->frameHeight, row.frameHeight);
                }
                break;
            }
            case KxControlKind::Image: {
                auto* i = dynamic_cast<KxImage*>(c);
                ASSERT_NE(i, nullptr);
                shown = i->normalBitmap;
                EXPECT_FALSE(c->getMouseEnabled());
                break;
            }
            case KxControlKind::Button: {
                // Two frames as high as the button: off, on.
                auto* b = dynamic_cast<KxButton*>(c);
                ASSERT_NE(b, nullptr);
                shown = b->getBackground();
                EXPECT_EQ(row.frames, 2);
                EXPECT_EQ(row.frameHeight, row.rect.bottom - row.rect.top);
                EXPECT_EQ(b->buttonText, nullptr);
                // No learn menu on the page buttons.
                EXPECT_EQ(b->menu, nullptr);
                const auto& learnables = editor->learnableControls();
                EXPECT_EQ(std::find(learnables.begin(), learnables.end(), c), learnables.end());
                break;
            }
            case KxControlKind::OptionMenu: {
                // One cell per entry, as high as the menu.
                auto* m = dynamic_cast<KxOptionMenu*>(c);
                ASSERT_NE(m, nullptr);
                shown = m->getBackground();
                EXPECT_EQ(row.frames, m->getNbEntries());
                EXPECT_EQ(row.frameHeight, row.rect.bottom - row.rect.top);
                break;
            }
            default:
                ADD_FAILURE() << "a kind the pages do not use";
                break;
            }
            EXPECT_EQ(shown, loaded);
        }
    }
    EXPECT_EQ(rows, 206);
}

TEST_F(EffectPagesTest, KnobsCarryTheirResetTouchFlagAndMargin)
{
    const std::vector<KnobCase> knobs = pageKnobs();
    EXPECT_EQ(knobs.size(), 99u);
    for (const KnobCase& k : knobs) {
        SCOPED_TRACE(k.tag);
        KxKnob* knob = as<KxKnob>(k.tag);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getDefaultValue(), k.reset);
        EXPECT_EQ(knob->dragFactor, 0.5f);
        EXPECT_EQ(knob->maxValue, 1.0f);
        EXPECT_EQ(knob->minValue, 0.0f);
        EXPECT_EQ(knob->visibleKey, k.tag == 27 ? KxTimePagesLayout::kVinylExtrasKey : kPageKey[k.page]);
        if (k.touch) {
            ASSERT_LT(k.tag, 73);
            EXPECT_EQ(knob->touchedPtr, &client->sound[static_cast<std::size_t>(k.tag)].touch);
            EXPECT_EQ(knob->valuePtr, &client->sound[static_cast<std::size_t>(k.tag)].value);
        } else {
            EXPECT_EQ(knob->touchedPtr, nullptr);
        }
        CRect mouse = knob->getViewSize();
        mouse.inset(-k.margin, -k.margin);
        EXPECT_EQ(knob->getMouseableArea(), mouse);
        // Every knob of the pages takes the learn menu.
        const auto& learnables = editor->learnableControls();
        EXPECT_NE(std::find(learnables.begin(), learnables.end(), knob), learnables.end());
        ASSERT_NE(editor->learnContextMenu, nullptr);
        EXPECT_EQ(knob->menu, editor->learnContextMenu);
    }
}

// ---- what the displays show for the plug-in's values ----

struct Setting
{
    int id;
    float value;
};

struct TextCase
{
    int page;
    std::vector<Setting> settings; // in order, as the host would send them
    int display;
    const char* text;
};

TEST_F(EffectPagesTest, DisplaysShowTheTextsOfThePluginsValues)
{
    const TextCase cases[] = {
        // StretchSpeed through the effective speed: eighths while Snap is on.
        {4, {{395, 1.0f}, {22, 0.3f}}, 256, "25.0 %"},
        {4, {{395, 1.0f}, {22, 0.99f}}, 256, "100 %"},
        {4, {{395, 0.0f}, {22, 0.3f}}, 256, "30.0 %"},
        {4, {{395, 0.0f}, {22, 0.99f}}, 256, "99.0 %"},
        // The decays, four and three characters wide; endless above 0.99.
        {1, {{10, 0.0f}}, 237, "  45ms"},
        {3, {{20, 0.0f}}, 250, " 45ms"},
        {1, {{10, 0.99f}}, 237, "1530ms"},
        {3, {{20, 0.99f}}, 250, "1530ms"},
        {1, {{10, 0.995f}}, 237, "oo"},
        {3, {{20, 1.0f}}, 250, "oo"},
        // Tonal-Delay: note, level in decibels, feedback.
        {6, {{30, 0.0f}}, 209, "C0"},
        {6, {{30, 0.5f}}, 209, "C3"},
        {6, {{30, 1.0f}}, 209, "C6"},
        {6, {{30, 0.284248f}}, 209, "A1"},
        {6, {{34, 0.0f}}, 216, "-18.06 db"},
        {6, {{34, 1.0f}}, 216, "0.00 db"},
        {6, {{31, 0.0f}}, 208, "57.4 %"},
        {6, {{31, 1.0f}}, 208, "100 %"},
        // Stutter: both percent companions show the knob's value.
        {7, {{37, 0.25f}}, 226, "25.0 %"},
        {7, {{38, 0.5f}}, 222, "50.0 %"},
        // Phaser stages: right-aligned in three characters and one blank.
        {10, {{51, 0.0f}}, 162, "  0 "},
        {10, {{51, 0.5f}}, 162, "  4 "},
        {10, {{51, 1.0f}}, 162, "  8 "},
        // Crush at 44.1 kHz: the rate steps in eighths, never below one.
        {8, {{41, 1.0f}}, 198, "44.1 kHz"},
        {8, {{41, 0.2f}}, 198, "5.51 kHz"},
        {8, {{41, 0.0f}}, 198, "5.51 kHz"},
        {8, {{41, 0.7f}}, 198, "27.6 kHz"},
        {8, {{42, 0.123456f}}, 199, "12.3 %"},
        {8, {{42, 1.0f}}, 199, "100 %"},
        // Filter: depth from -100 %, envelope times.
        {9, {{46, 0.0f}}, 294, "-100 %"},
        {9, {{46, 0.5f}}, 294, "0.0 %"},
        {9, {{46, 1.0f}}, 294, "100 %"},
        {9, {{47, 1.0f}}, 295, "500 ms"},
        {9, {{47, 0.5f}}, 295, "125 ms"},
        {9, {{47, 0.0f}}, 295, "  0 ms"},
        {9, {{48, 1.0f}}, 297, "1.00 s"},
        {9, {{48, 0.5f}}, 297, "250 ms"},
        // Attack and Release: v^3 x 1000 ms without the lane's offset.
        {0, {{143, 0.1f}}, 322, "  1 ms"},
        {0, {{144, 0.5f}}, 323, "125 ms"},
        {13, {{117, 1.0f}}, 151, "1.00 s"},
        {6, {{128, 0.0f}}, 214, "  0 ms"},
        // Plain percentages and the bipolar ones.
        {0, {{4, 0.0f}}, 320, "-100 %"},
        {13, {{72, 0.3f}}, 150, "30.0 %"},
        {12, {{65, 1.0f}}, 192, "100 %"},
    };
    for (const TextCase& c : cases) {
        showPage(c.page);
        for (const Setting& s : c.settings)
            set(s.id, s.value);
        EXPECT_EQ(textOf(c.display), c.text) << "display " << c.display << " after " << c.settings.back().id
                                             << " = " << c.settings.back().value;
    }
}

TEST_F(EffectPagesTest, TheCutoffDisplayShowsWhatTheIdleComputes)
{
    showPage(9);
    set(479, 0.0f);
    struct Case
    {
        float cutoff;
        const char* text;
        int vowel;
    };
    for (const Case c : {Case{0.0f, " 45 Hz", 0}, Case{0.25f, "357 Hz", 2}, Case{0.5f, "2.54 kHz", 4},
                         Case{1.0f, "20.0 kHz", 8}}) {
        put(client->filterCutoff, c.cutoff);
        editor->idle();
        EXPECT_EQ(textOf(305), c.text) << c.cutoff;
        // The vowel list draws only while it is shown.
        set(479, 1.0f);
        EXPECT_EQ(frameOf(292), c.vowel) << c.cutoff;
        set(479, 0.0f);
    }
}

struct FrameCase
{
    int page;
    Setting setting;
    int display;
    int frame;
};

TEST_F(EffectPagesTest, ListDisplaysPickTheFrameOfThePluginsValue)
{
    const FrameCase cases[] = {
        {0, {2, 1.0f}, 325, 9},       {0, {2, 0.0f}, 325, 0},       {1, {7, 1.0f}, 233, 15},
        {1, {7, 0.0f}, 233, 0},       {2, {12, 1.0f}, 281, 15},     {3, {18, 1.0f}, 245, 15},
        {3, {18, 0.0f}, 245, 0},      {7, {36, 0.0f}, 221, 1},      {7, {36, 1.0f}, 221, 7},
        {7, {36, 0.666667f}, 221, 5}, {5, {26, 1.0f}, 268, 7},      {5, {26, 0.0f}, 268, 0},
        {10, {50, 1.0f}, 159, 26},    {10, {50, 0.0f}, 159, 0},     {11, {56, 1.0f}, 176, 16},
        {12, {61, 0.5f}, 184, 7},     {12, {61, 0.0f}, 184, 0},     {12, {61, 1.0f}, 184, 15},
    };
    for (const FrameCase& c : cases) {
        showPage(c.page);
        set(c.setting.id, c.setting.value);
        EXPECT_EQ(frameOf(c.display), c.frame) << "display " << c.display << " for " << c.setting.id << " = "
                                               << c.setting.value;
    }
}

TEST_F(EffectPagesTest, AFloatOutsideTheRangeDrawsAClampedFrameAndKeepsItsValue)
{
    // A preset may hold such values: the window draws the nearest frame and writes nothing.
    showPage(0);
    put(client->sound[2].value, 1.7f);
    put(client->xloopSizeDisplay, 30.0f);
    editor->idle();
    EXPECT_EQ(as<KxKnob>(2)->frameIndex(), 127);
    EXPECT_EQ(frameOf(325), 15);
    EXPECT_EQ(get(client->sound[2].value), 1.7f);
    EXPECT_EQ(get(client->xloopSizeDisplay), 30.0f);
    put(client->sound[2].value, -0.4f);
    put(client->xloopSizeDisplay, -4.0f);
    editor->idle();
    EXPECT_EQ(as<KxKnob>(2)->frameIndex(), 0);
    EXPECT_EQ(frameOf(325), 0);
    EXPECT_EQ(get(client->sound[2].value), -0.4f);
    // A text far outside its range is cut to the converters' capacity, never longer.
    put(client->sound[3].value, 3.0e30f);
    editor->idle();
    EXPECT_LT(textOf(319).size(), 32u);
    ASSERT_TRUE(frame().writePNG(homeFile("clamped.png").c_str()));
}

// ---- the page extras ----

TEST_F(EffectPagesTest, TheVinylSwitchHidesItsExtrasOnTheVinylPage)
{
    const int extras[] = {494, 27, 269};
    showPage(5);
    set(474, 0.0f);
    for (int tag : extras)
        EXPECT_TRUE(visible(tag)) << tag;
    EXPECT_TRUE(visible(26));
    set(474, 1.0f);
    for (int tag : extras)
        EXPECT_FALSE(visible(tag)) << tag;
    EXPECT_TRUE(visible(26));
    // Away and back with the switch still on: still hidden.
    showPage(0);
    showPage(5);
    for (int tag : extras)
        EXPECT_FALSE(visible(tag)) << tag;
    set(474, 0.0f);
    for (int tag : extras)
        EXPECT_TRUE(visible(tag)) << tag;
    showPage(13);
    for (int tag : extras)
        EXPECT_FALSE(visible(tag)) << tag;
}

TEST_F(EffectPagesTest, VowelModeChoosesOneCutoffDisplayOnlyOnTheFilterPage)
{
    showPage(9);
    set(479, 0.0f);
    EXPECT_TRUE(visible(305));
    EXPECT_FALSE(visible(292));
    set(479, 1.0f);
    EXPECT_FALSE(visible(305));
    EXPECT_TRUE(visible(292));
    showPage(13);
    EXPECT_FALSE(visible(305));
    EXPECT_FALSE(visible(292));
    showPage(9);
    EXPECT_TRUE(visible(292));
    EXPECT_FALSE(visible(305));
    // Both lie on the same place; the hertz display is the later, upper one.
    EXPECT_EQ(editor->control(305)->getViewSize(), editor->control(292)->getViewSize());
    const auto& views = frame().controls;
    const auto at = [&](int tag) { return std::find(views.begin(), views.end(), editor->control(tag)); };
    EXPECT_LT(at(292), at(305));
}

// ---- the page buttons and the filter type menu by mouse ----

TEST_F(EffectPagesTest, TheVinylSwitchToggledByClickHidesAndShowsTheExtras)
{
    showPage(5);
    set(474, 0.0f);
    auto* button = as<KxButton>(474);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->buttonMode, 1);
    EXPECT_EQ(button->valuePtr, &client->switchBlockFor(474)->indexValue);
    click(CPoint(353, 476));
    EXPECT_EQ(client->switchBlockFor(474)->index, 1);
    for (int tag : {494, 27, 269})
        EXPECT_FALSE(visible(tag)) << tag;
    click(CPoint(353, 476));
    EXPECT_EQ(client->switchBlockFor(474)->index, 0);
    for (int tag : {494, 27, 269})
        EXPECT_TRUE(visible(tag)) << tag;
}

TEST_F(EffectPagesTest, StretchSnapToggledByClickChangesTheSpeedDisplayNotTheKnob)
{
    showPage(4);
    set(395, 0.0f);
    set(22, 0.3f);
    EXPECT_EQ(textOf(256), "30.0 %");
    click(CPoint(100, 469));
    EXPECT_EQ(get(client->stretchSnap.stateF), 1.0f);
    EXPECT_EQ(textOf(256), "25.0 %");
    EXPECT_EQ(get(client->sound[22].value), 0.3f);
    EXPECT_EQ(as<KxKnob>(22)->getValue(), 0.3f);
    click(CPoint(100, 469));
    EXPECT_EQ(textOf(256), "30.0 %");
}

TEST_F(EffectPagesTest, InitstutterResetsTheLowerStutterTableOnlyOnRelease)
{
    showPage(7);
    KxTableXY& lower = *client->stutterPanTable;
    KxTableXY& upper = *client->stutterLevelTable;
    lower.setValue(3ul, lower.peekValue(3) > 0.5f ? 0.125f : 0.875f);
    upper.setValue(3ul, 0.375f);
    const float changed = lower.peekValue(3);
    frame().injectMouseDown(CPoint(216, 502), kLButton);
    editor->idle();
    EXPECT_EQ(get(client->initStutter.stateF), 1.0f);
    EXPECT_EQ(lower.peekValue(3), changed);
    frame().injectMouseUp(CPoint(216, 502), 0);
    editor->idle();
    EXPECT_EQ(get(client->initStutter.stateF), 0.0f);
    // Back to its default: every step alike, the edited one too.
    EXPECT_NE(lower.peekValue(3), changed);
    for (unsigned long step = 1; step < 8; ++step)
        EXPECT_EQ(lower.peekValue(step), lower.peekValue(0)) << step;
    EXPECT_EQ(upper.peekValue(3), 0.375f);
}

TEST_F(EffectPagesTest, VowelModeAndEnvModeToggleByClick)
{
    showPage(9);
    set(479, 0.0f);
    set(411, 0.0f);
    EXPECT_EQ(as<KxButton>(479)->stateCount, 2);
    click(CPoint(350, 472));
    EXPECT_EQ(client->switchBlockFor(479)->index, 1);
    EXPECT_TRUE(visible(292));
    EXPECT_FALSE(visible(305));
    click(CPoint(350, 472));
    EXPECT_TRUE(visible(305));
    EXPECT_FALSE(visible(292));
    click(CPoint(350, 502));
    EXPECT_EQ(get(client->envMode.stateF), 1.0f);
    click(CPoint(350, 502));
    EXPECT_EQ(get(client->envMode.stateF), 0.0f);
}

TEST_F(EffectPagesTest, TheFilterTypeMenuShowsItsTypeAndSendsItsEntryInQuarters)
{
    showPage(9);
    auto* menu = as<KxOptionMenu>(KxColourPagesLayout::kFilterTypeTag);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->boundValue, &client->filterTypeSelector.indexValue);
    EXPECT_EQ(menu->getNbEntries(), 4);
    std::string entry;
    ASSERT_TRUE(menu->getEntry(0, entry));
    EXPECT_EQ(entry, "0");
    ASSERT_TRUE(menu->getEntry(3, entry));
    EXPECT_EQ(entry, "entry");
    EXPECT_EQ(menu->getBackground(), KxBitmapFactory::getBmp(1055));
    EXPECT_EQ(menu->rowBitmap, KxBitmapFactory::getBmp(1056));
    EXPECT_EQ(menu->fontSize, 15);
    EXPECT_EQ(menu->paddingTop + menu->paddingBottom + menu->paddingLeft + menu->paddingRight, 0);
    EXPECT_EQ(menu->offsetY, 16);
    EXPECT_EQ(menu->frameColor, (CColor{174, 174, 174, 255}));
    // The start type is index 3; the host's 1.0 gives index 3 too.
    EXPECT_EQ(client->filterTypeSelector.index, 3);
    EXPECT_EQ(menu->getValue(), 3.0f);
    // Open it and pick the third entry.
    click(CPoint(340, 453));
    ASSERT_TRUE(menu->isOpen);
    const CRect list = menu->listRect;
    click(CPoint(list.left + 10, list.top + menu->paddingTop + 2 * menu->rowHeight() + menu->rowHeight() / 2));
    EXPECT_FALSE(menu->isOpen);
    EXPECT_EQ(get(client->filterTypeSelector.value), 0.5f);
    EXPECT_EQ(client->filterTypeSelector.index, 2);
    EXPECT_EQ(menu->getValue(), 2.0f);
    EXPECT_EQ(client->filter->filterType.load(), 5);
    set(477, 1.0f);
    EXPECT_EQ(client->filterTypeSelector.index, 3);
    EXPECT_EQ(menu->getValue(), 3.0f);
}

// ---- the knobs by mouse ----

TEST_F(EffectPagesTest, EveryPageKnobTurnsByDragAndResetsToItsOwnValue)
{
    for (const KnobCase& k : pageKnobs()) {
        SCOPED_TRACE(k.tag);
        showPage(k.page);
        KxKnob& knob = *as<KxKnob>(k.tag);
        const float* bound = knob.valuePtr;
        ASSERT_NE(bound, nullptr);
        set(k.tag, 0.4f);
        const CRect r = knob.getViewSize();
        const CPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // Ten pixels up: a twentieth more, sent to the plug-in.
        drag(centre, CPoint(centre.x, centre.y - 10));
        EXPECT_NEAR(get(*bound), 0.45f, 1e-6f);
        EXPECT_NEAR(knob.getValue(), 0.45f, 1e-6f);
        // The reset gesture.
        click(centre, kControl);
        EXPECT_EQ(get(*bound), k.reset);
    }
}

TEST_F(EffectPagesTest, AHeldMainKnobRaisesItsTouchFlagUntilReleased)
{
    showPage(8);
    const float& touch = client->sound[40].touch;
    EXPECT_EQ(get(touch), 0.0f);
    frame().injectMouseDown(CPoint(45, 473), kLButton);
    EXPECT_EQ(get(touch), 1.0f);
    frame().injectMouseMoved(CPoint(45, 463), kLButton);
    editor->idle();
    EXPECT_EQ(get(touch), 1.0f);
    frame().injectMouseUp(CPoint(45, 463), 0);
    EXPECT_EQ(get(touch), 0.0f);
    // The small knobs hold none: pressing the Release knob leaves every flag alone.
    frame().injectMouseDown(CPoint(511, 472), kLButton);
    for (const auto& s : client->sound)
        EXPECT_EQ(get(s.touch), 0.0f);
    frame().injectMouseUp(CPoint(511, 472), 0);
    // Neither does the Reverb dry level.
    showPage(13);
    frame().injectMouseDown(CPoint(345, 473), kLButton);
    EXPECT_EQ(get(client->sound[71].touch), 0.0f);
    frame().injectMouseUp(CPoint(345, 473), 0);
}

TEST_F(EffectPagesTest, TheCutoffKnobTakesPressesInItsMargin)
{
    showPage(9);
    set(44, 0.4f);
    // 10 px left of the picture, inside the 15 px margin.
    drag(CPoint(15, 473), CPoint(15, 463));
    EXPECT_NEAR(get(client->sound[44].value), 0.45f, 1e-6f);
    drag(CPoint(10, 473), CPoint(10, 463));
    EXPECT_NEAR(get(client->sound[44].value), 0.5f, 1e-6f);
    // The knobs of the other colour pages take the mouse only on their picture.
    showPage(10);
    set(50, 0.4f);
    drag(CPoint(24, 473), CPoint(24, 463));
    EXPECT_EQ(get(client->sound[50].value), 0.4f);
    drag(CPoint(25, 473), CPoint(25, 463));
    EXPECT_NEAR(get(client->sound[50].value), 0.45f, 1e-6f);
}

} // namespace

namespace
{
// The window's idle with nothing changed polls every control of every page and finds
// nothing to do, without allocating (it runs on the main thread, where a lock is allowed).
TEST_F(EffectPagesTest, AnIdleWithNothingChangedAllocatesNothing)
{
    for (int p : {0, 5, 9, 13}) {
        showPage(p);
        editor->idle();
        editor->idle();
        const std::size_t before = kxtest::markedAllocations();
        kxtest::markThreadNoAlloc(true);
        for (int i = 0; i < 10; ++i)
            editor->idle();
        kxtest::markThreadNoAlloc(false);
        EXPECT_EQ(kxtest::markedAllocations() - before, 0u) << "page " << p;
    }
}

// Writes the page area of every page onto one sheet, KX_PAGE_PICTURES/pages.png, when that
// variable is set (to look at them).
TEST_F(EffectPagesTest, PagesCanBeWrittenForAReview)
{
    const char* folder = std::getenv("KX_PAGE_PICTURES");
    if (folder == nullptr)
        GTEST_SKIP();
    constexpr int kW = 540, kH = 100, kTop = 425;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * kW, 7 * kH);
    cairo_t* cr = cairo_create(sheet);
    for (int p = 0; p < KxEffectPagesLayout::kPageCount; ++p) {
        showPage(p);
        editor->idle();
        ASSERT_TRUE(frame().writePNG(homeFile("page.png").c_str()));
        cairo_surface_t* page = frame().getBackBuffer()->getSurface();
        cairo_save(cr);
        cairo_rectangle(cr, (p % 2) * kW, (p / 2) * kH, kW, kH);
        cairo_clip(cr);
        cairo_set_source_surface(cr, page, (p % 2) * kW, (p / 2) * kH - kTop);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(sheet, (std::string(folder) + "/pages.png").c_str());
    cairo_surface_destroy(sheet);
}
} // namespace

// The learn menu goes onto every knob of the window and the chosen buttons, once each:
// 174 controls in all, every one of them a distinct control of the open window.
TEST_F(EffectPagesTest, ExactlyOneHundredSeventyFourControlsCarryTheLearnMenu)
{
    const auto& learnables = editor->learnableControls();
    EXPECT_EQ(learnables.size(), 174u);
    const std::set<KxControl*> distinct(learnables.begin(), learnables.end());
    EXPECT_EQ(distinct.size(), learnables.size());
    std::size_t knobs = 0;
    for (KxControl* c : learnables) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(editor->control(static_cast<int>(c->getTag())) != nullptr, true) << c->getTag();
        if (auto* knob = dynamic_cast<KxKnob*>(c)) {
            EXPECT_EQ(knob->menu, editor->learnContextMenu) << c->getTag();
            ++knobs;
        }
    }
    EXPECT_GT(knobs, 0u);
}
