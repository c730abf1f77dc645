/*
 * Checks the page controls in two passes over a window opened without a host view. The first walks
 * the layout rows and compares each with the control the editor holds under the same tag, down to
 * the bitmap object it draws from. The second compares the knobs with a table written out by hand
 * in pageKnobs. The fixture builds the plug-in object, takes the editor from it and opens the
 * window, and both tests then find controls through the editor by tag.
 */
#include "CBitmap.h"
#include "KxBitmapFactory.h"
#include "KxBitmapSpec.h"
#include "KxColourPagesLayout.h"
#include "KxDisplay.h"
#include "KxEffectPagesLayout.h"
#include "KxFakeHost.h"
#include "KxFrame.h"
#include "KxImage.h"
#include "KxKnob.h"
#include "KxRelaxed.h"
#include "KxTestHome.h"
#include "KxTimePagesLayout.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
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

class EffectPagesTest : public kxtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        kxtest::TempHomeTest::SetUp();
        // The folder is a process-wide setting and has to stand before the window opens, so that
        // the pictures come from the skin; TearDown clears it again.
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        client = std::make_unique<KxUniClient>(host.callback(), false);
        client->setSampleRate(44100.0f);
        editor = client->editor();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(editor->open(nullptr, nullptr));
        editor->idle();
    }
    void TearDown() override
    {
        // The plug-in object goes while the skin folder and the temporary home are still in place,
        // the reverse of the order in SetUp.
        client.reset();
        CBitmap::setResourceFolder("");
        kxtest::TempHomeTest::TearDown();
    }
    KxFrame& frame() { return *editor->kxFrame; }
    template <class T>
    T* as(int tag)
    {
        // Null means either no control under this tag or one of another type, so a single null
        // check in the caller covers both.
        return dynamic_cast<T*>(editor->control(tag));
    }
    // Sets a parameter as the host would and lets the window follow.
    void set(int id, float v)
    {
        client->setParameter(id, v);
        editor->idle();
    }
    // Shows page p (0 X-Loop .. 13 Reverb) as the page menu would.
    void showPage(int p) { set(470, (static_cast<float>(p) + 0.5f) / 14.0f); }
    // Presses at a, moves to b in a single step and releases there. The release carries the
    // modifiers without the left button, which is no longer down, and one idle at the end lets the
    // window catch up.
    void drag(CPoint a, CPoint b, long modifiers = 0)
    {
        frame().injectMouseDown(a, kLButton | modifiers);
        frame().injectMouseMoved(b, kLButton | modifiers);
        frame().injectMouseUp(b, modifiers);
        editor->idle();
    }
    void click(CPoint p, long modifiers = 0)
    {
        frame().injectMouseDown(p, kLButton | modifiers);
        frame().injectMouseUp(p, modifiers);
        editor->idle();
    }
    // The marker text makes a missing display show up as a failed comparison instead of a null
    // dereference.
    std::string textOf(int tag)
    {
        KxDisplay* d = as<KxDisplay>(tag);
        return d != nullptr ? d->valueText() : std::string("<no display>");
    }
    // Turns the strip offset into a frame index: an offset of 60 on frames 20 high is frame 3. A
    // missing display gives -1, which no real frame has.
    int frameOf(int tag)
    {
        KxDisplay* d = as<KxDisplay>(tag);
        return d != nullptr ? d->stripOffset() / d->frameHeight : -1;
    }
    bool visible(int tag) { return editor->control(tag) != nullptr && editor->control(tag)->isVisible(); }

    // Declared before client, which is built on its callback, and therefore destroyed after it.
    kxtest::FakeHost host;
    std::unique_ptr<KxUniClient> client;
    // Borrowed from client: null before SetUp and not to be used once client is reset.
    KxUniClientEditor* editor = nullptr;
};

// Each page's visible key: its snapshot layer.
constexpr int kPageKey[14] = {14, 1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13};

const KxBitmapSpec& pictureSpec(int id)
{
    const KxBitmapSpec* s = KxBitmapSpec::byId(id);
    EXPECT_NE(s, nullptr) << id;
    // Stands in for an unknown id, so that the caller can go on comparing after the failure is
    // recorded. It is static because the function returns a reference to it.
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

// Builds the expected table with two helpers and adds by hand the knobs that fit neither. The
// values are written out instead of read from the layout, so that a changed layout value shows up
// as a failure.
std::vector<KnobCase> pageKnobs()
{
    std::vector<KnobCase> k;
    // Knobs with a touch flag and no extra margin, given as pairs of tag and reset value.
    auto main = [&](int page, std::initializer_list<std::pair<int, float>> knobs) {
        for (const auto& [tag, reset] : knobs)
            k.push_back({tag, page, reset, true, 0});
    };
    // The pair of knobs without a touch flag that each page has. The release tag and its reset
    // come first, then the attack; swapping them would go unnoticed on pages where both resets are
    // equal.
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
    // This page's main knobs have margins from 3 to 15, so they are entered one by one.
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
    // Has no touch flag, unlike tags 67 to 70 and 72 on the same page, so it cannot go through
    // main.
    k.push_back({71, 13, 0.3f, false, 0});
    return k;
}

// ---- the rows against what the window holds ----

TEST_F(EffectPagesTest, EveryPageControlIsBuiltOnItsPictureAsItsRowSays)
{
    // Kept across all pages, so a tag used on two different pages fails as well as one repeated
    // within a page.
    std::set<int> tags;
    int rows = 0;
    for (int p = 0; p < KxEffectPagesLayout::kPageCount; ++p) {
        for (const KxControlSpec& row : KxEffectPagesLayout::page(p)) {
            SCOPED_TRACE(row.tag);
            ++rows;
            EXPECT_TRUE(tags.insert(row.tag).second) << "tag twice";
            KxControl* c = editor->control(row.tag);
            // Ends the whole test at the first missing control, because the lines below
            // dereference it.
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->getTag(), row.tag);
            EXPECT_EQ(c->getViewSize(), CRect(row.rect.left, row.rect.top, row.rect.right, row.rect.bottom));
            EXPECT_EQ(c->getParentView(), &frame());
            EXPECT_EQ(c->visibleKeyMask, editor->visibleKeyMask);
            EXPECT_EQ(c->visibleKey, row.key);
            // The picture: at least as wide as the control, with the row's frames.
            const KxBitmapSpec& spec = pictureSpec(row.bitmap);
            EXPECT_GE(spec.width, row.rect.right - row.rect.left);
            EXPECT_EQ(spec.frameCount, row.frames);
            EXPECT_EQ(spec.frameHeight, row.frameHeight);
            CBitmap* loaded = KxBitmapFactory::getBmp(row.bitmap);
            ASSERT_NE(loaded, nullptr);
            EXPECT_GE(loaded->getWidth(), row.rect.right - row.rect.left);
            // The frames are stacked vertically: 3 frames of 20 pixels need a picture exactly 60
            // high.
            EXPECT_EQ(loaded->getHeight(), row.frames * row.frameHeight);
            CBitmap* shown = nullptr;
            switch (row.kind) {
            case KxControlKind::Knob: {
                auto* k = dynamic_cast<KxKnob*>(c);
                ASSERT_NE(k, nullptr);
                shown = k->bitmap;
                EXPECT_EQ(k->frameCount, row.frames);
                EXPECT_EQ(k->frameHeight, row.frameHeight);
                // One frame fills the knob's rectangle from top to bottom.
                EXPECT_EQ(k->frameHeight, row.rect.bottom - row.rect.top);
                break;
            }
            case KxControlKind::Display: {
                auto* d = dynamic_cast<KxDisplay*>(c);
                ASSERT_NE(d, nullptr);
                EXPECT_FALSE(d->getMouseEnabled());
                // A display that shows its value as text keeps its picture as the background;
                // otherwise the picture is a strip of frames, and only then are the frame members
                // compared.
                if (d->showValue) {
                    shown = d->getBackground();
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
            default:
                shown = loaded; // buttons and the menu: their own tests
                break;
            }
            // Compares addresses, not contents: the control has to draw from the factory's own
            // bitmap object.
            EXPECT_EQ(shown, loaded);
        }
    }
    // Without a fixed total, a layout that lost rows would still pass the loop.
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
        // An exact float comparison: the layout has to give the same digits as the table, such as
        // 0.666667.
        EXPECT_EQ(knob->getDefaultValue(), k.reset);
        EXPECT_EQ(knob->dragFactor, 0.5f);
        EXPECT_EQ(knob->maxValue, 1.0f);
        EXPECT_EQ(knob->minValue, 0.0f);
        // Tag 27 is listed under page 5 but has a key of its own. The other knobs take their
        // page's key, which differs from the page number: page 0 has key 14 and page 4 has key 2.
        EXPECT_EQ(knob->visibleKey, k.tag == 27 ? KxTimePagesLayout::kVinylExtrasKey : kPageKey[k.page]);
        if (k.touch) {
            // The tag is the index into sound, so it is checked before the array is read.
            ASSERT_LT(k.tag, 73);
            EXPECT_EQ(knob->touchedPtr, &client->sound[static_cast<std::size_t>(k.tag)].touch);
            EXPECT_EQ(knob->valuePtr, &client->sound[static_cast<std::size_t>(k.tag)].value);
        } else {
            EXPECT_EQ(knob->touchedPtr, nullptr);
        }
        CRect mouse = knob->getViewSize();
        // A negative inset grows the rectangle on each side: margin 5 makes a 30 pixel wide knob
        // answer over 40 pixels.
        mouse.inset(-k.margin, -k.margin);
        EXPECT_EQ(knob->getMouseableArea(), mouse);
        // Every knob of the pages takes the learn menu.
        const auto& learnables = editor->learnableControls();
        EXPECT_NE(std::find(learnables.begin(), learnables.end(), knob), learnables.end());
    }
}

} // namespace
