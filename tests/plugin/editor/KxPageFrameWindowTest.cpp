/*
 * Compares the controls the window builds with a hand-written table of expected values, then
 * operates the same window with injected mouse and wheel events. The tests bring up a page through
 * parameter 470, click at fixed frame coordinates and read the result twice, from the control and
 * from the client's lane slots. The two agree because controls are bound by pointer to floats and
 * tables inside the client. An idle has to run between an outside change and a check of what the
 * window shows; the fixture's set, press, release and click include it.
 */
#include "CFRunLoop.h"
#include "KxBitmapFactory.h"
#include "KxBitmapSpec.h"
#include "KxButton.h"
#include "KxDisplay.h"
#include "KxImage.h"
#include "KxKnob.h"
#include "KxEditorRouting.h"
#include "KxOpenEditorFixture.h"
#include "KxOptionMenu.h"
#include "KxRelaxed.h"
#include "KxTable.h"
#include "KxTableView.h"
#include "KxTableXY.h"
#include "KxValueConverters.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

// The frame of the fourteen effect pages as the window builds it, and operated by injected
// mouse events: sub-page switching, List menus, Smooth, rnd, record, the step tables and
// the snapshot step buttons.

namespace
{

using kxr::get;

// One page as it is meant to be, written out here (not read from the layout).
struct PageRow
{
    const char* name;
    // layer is the visibility key of the controls shared by both sub-pages. It is not the row's
    // position in kPages.
    int layer, image, imageBottom;
    const char* imagePicture;
    // subPageStart is the switch's first index: 0 opens the page on sub-page A, 1 on B.
    int subPage, subPageStart;
    int tableA, tableB;
    const char* bars;
    // Both lists of a page have the same number of entries. A start of -1 means that the first
    // entry shown is not checked.
    int listA, listB, entries, startA, startB;
    // The first is the picture of the closed menu, the second the one its open rows are drawn
    // from.
    const char *listPicture, *listUsePicture;
    int smoothA, smoothB, displayA, displayB, displayLeft;
    // rndA belongs to sub-page A even where its tag is the higher one, as with 382 and 380 on the
    // Loop page.
    int rndA, rndB, record, previous, next;
    const char *previousPicture, *nextPicture;
};

// Rows stand in the order showPage counts in, which differs from the layer numbers: X-Loop is row
// 0 with layer 14, Scratch row 2 with layer 3, Stretch row 4 with layer 2. Moving a row would
// break tests that use the position.
const PageRow kPages[] = {
    {"X-Loop", 14, 499, 514, "BG RESTART.BMP", 481, 1, 549, 550, "BARXLOOP.BMP", 460, 461, 7, 5, 1,
     "SEND XLOOP.BMP", "SEND XLOPP USE.BMP", 73, 74, 327, 328, 138, 425, 427, 426, 428, 429, "snapxloop_prev.bmp",
     "snapxloop_next.bmp"},
    {"Loop", 1, 490, 511, "BG LOOPER.bmp", 471, 0, 537, 538, "BARLOOP.BMP", 448, 449, 6, -1, -1, "Send Loop.BMP",
     "send loop use.BMP", 75, 76, 241, 242, 137, 382, 380, 381, 383, 384, "snaploop_prev.bmp", "snaploop_next.bmp"},
    {"Scratch", 3, 495, 514, "BG SCRATCH.BMP", 476, 1, 545, 546, "BARstretch.BMP", 456, 457, 7, 2, -1,
     "SEND SCATCH.bmp", "SEND SCRATCH USE.bmp", 79, 80, 288, 289, 137, 405, 407, 406, 408, 409,
     "snapscratch_prev.bmp", "snapscratch_next.bmp"},
    {"Reverse", 4, 491, 514, "BG REVERSE.bmp", 472, 0, 539, 540, "BARscratch.BMP", 450, 451, 5, 4, -1,
     "SEND REVERSE.bmp", "SEND REVERSE USE.bmp", 81, 82, 252, 253, 138, 386, 388, 387, 389, 390,
     "snapreverse_prev.bmp", "snapreverse_next.bmp"},
    {"Stretch", 2, 492, 514, "BG TIMESTRETCH.BMP", 473, 0, 541, 542, "BARreverse.BMP", 452, 453, 5, -1, -1,
     "SEND STRETCH.bmp", "SEND STRTCH USE.bmp", 77, 78, 263, 264, 137, 392, 394, 393, 396, 397,
     "snapstretch_prev.bmp", "snapstretch_next.bmp"},
    {"Vinyl", 5, 493, 514, "BG STOP.bmp", 475, 0, 543, 544, "barstop.BMP", 454, 455, 5, -1, -1, "SEND STOP.bmp",
     "SEND STOP USE.bmp", 83, 84, 275, 276, 138, 399, 401, 400, 402, 403, "snapvinyl_prev.bmp", "svinyl_next.bmp"},
    {"Tonal-Delay", 6, 487, 514, "BGTONALDELAY.BMP", 468, 0, 531, 532, "BARtonal.BMP", 444, 445, 7, -1, -1,
     "SEND TONAL.bmp", "SEND TONAL USE.bmp", 85, 86, 217, 218, 138, 367, 369, 368, 370, 371, "snaptonal_prev.bmp",
     "snaptonal_next.bmp"},
    {"Stutter", 7, 488, 518, "BG STUTTER.BMP", 469, 0, 535, 536, "barstutter.BMP", 446, 447, 5, -1, -1,
     "SEND STUTTER.bmp", "SEND STUTTER USE.bmp", 87, 88, 228, 229, 137, 374, 376, 375, 377, 378,
     "snapstutter_prev.bmp", "snapstutter_next.bmp"},
    {"Crush", 8, 486, 514, "BG CRUSH.bmp", 467, 0, 529, 530, "barcrush.BMP", 442, 443, 5, -1, -1, "SEND CRUSH.bmp",
     "SEND CRUSH USE.bmp", 89, 90, 204, 205, 137, 361, 363, 362, 364, 365, "snapretro_prev.bmp",
     "snapretro_next.bmp"},
    {"Filter", 9, 496, 514, "BG FILTER.bmp", 478, 0, 547, 548, "barfilter.BMP", 458, 459, 7, -1, -1,
     "SEND FILTER.bmp", "SEND FILTER USE.bmp", 91, 92, 301, 302, 137, 414, 412, 413, 415, 416,
     "snapfilter_prev.bmp", "snapfilter_next.bmp"},
    {"Phaser", 10, 483, 514, "BG PHASER.BMP", 464, 0, 523, 524, "barphaser.BMP", 436, 437, 6, -1, -1,
     "SEND PHASER.bmp", "SEND PASER USE.bmp", 93, 94, 168, 169, 138, 343, 345, 344, 346, 347,
     "snapphaser_prev.bmp", "snapphaser_next.bmp"},
    {"Chorus", 11, 484, 514, "BG CHORUS.BMP", 465, 0, 525, 526, "barchorus.BMP", 438, 439, 6, -1, -1,
     "SEND CHORUS.bmp", "SEND CHORUS USE.bmp", 95, 96, 180, 181, 137, 349, 351, 350, 352, 353,
     "snapchorus_prev.bmp", "snapchorus_next.bmp"},
    {"Delay", 12, 485, 514, "BG DELAY.bmp", 466, 0, 527, 528, "bardelay.BMP", 440, 441, 6, -1, -1,
     "SEND DELAY.bmp", "SEND DELAY USE.bmp", 97, 98, 193, 194, 137, 355, 357, 356, 358, 359, "snapdelay_prev.bmp",
     "snapdelay_next.bmp"},
    {"Reverb", 13, 482, 514, "BG REVERB.BMP", 463, 0, 521, 522, "barreverb.BMP", 434, 435, 6, 5, -1, "SEND RVB.bmp",
     "SEND REVB USE.bmp", 99, 100, 154, 155, 137, 337, 339, 338, 340, 341, "snapreverb_prev.bmp",
     "snapreverb_next.bmp"},
};

// Finds a picture by its exact, case-sensitive file name, so the spellings in kPages must match
// the bitmap specs letter for letter.
CBitmap* picture(const char* name)
{
    for (const KxBitmapSpec& s : KxBitmapSpec::rows)
        if (std::strcmp(s.name, name) == 0)
            return KxBitmapFactory::getBmp(s.id);
    // Fatal assertions need a void function, so this one records a failure and returns null; the
    // caller's comparison still runs.
    ADD_FAILURE() << "no picture " << name;
    return nullptr;
}

class PageFrameTest : public kxtest::OpenEditorTest
{
protected:
    // Shows page p (0..13 in lane order) as the page menu does.
    void showPage(int p) { set(470, static_cast<float>(p) * 0.071428575f); }
    // A tag that has no control counts as not shown.
    bool shown(int tag)
    {
        KxControl* c = editor->control(tag);
        return c != nullptr && c->isVisible();
    }
    // Reaches the table through the client's parameter list and not through a view, which gives
    // the tests an independent pointer to compare the view's with.
    KxTableXY& table(int tag) { return *dynamic_cast<KxTableXY*>(client->parameters.findByParamId(tag)->object); }
    // Every step of every row of a table.
    std::vector<float> steps(int tag)
    {
        // The values are copied row after row, so a result taken before an action can be compared
        // with one taken after it. Missing rows are skipped.
        std::vector<float> out;
        KxTableXY& t = table(tag);
        for (unsigned long y = 0; y < t.sizeY; ++y)
            if (KxTable* row = t.rows[y])
                for (unsigned long s = 0; s < row->size; ++s)
                    out.push_back(row->values[s]);
        return out;
    }
    // Returns the client's own slot, not a copy: addresses of its fields can be compared with the
    // pointers held by the controls.
    KxModSlot& slot(KxLane lane, bool a)
    {
        KxLaneState& l = client->lanes[static_cast<std::size_t>(lane)];
        return a ? l.slotA : l.slotB;
    }
};

TEST_F(PageFrameTest, EveryPageFrameControlIsBuiltAsItsRowSays)
{
    for (const PageRow& p : kPages) {
        SCOPED_TRACE(p.name);
        // Each page has two keys of its own for its sub-pages, above the layer numbers. X-Loop
        // (layer 14) wraps to 16 and 17, Loop (1) gets 18 and 19, and Reverb (13) gets 42 and 43.
        const int groupA = 16 + 2 * (p.layer % 14), groupB = groupA + 1;
        // Checks that the control exists and carries the given key, then hands it back for a cast.
        // It uses EXPECT because a lambda that returns a value cannot hold a fatal assertion.
        auto keyed = [&](int tag, int key) {
            KxControl* c = editor->control(tag);
            EXPECT_NE(c, nullptr) << tag;
            if (c == nullptr)
                return c;
            EXPECT_EQ(c->visibleKeyMask, editor->visibleKeyMask) << tag;
            EXPECT_EQ(c->visibleKey, key) << tag;
            return c;
        };
        // A cast of a null pointer gives null, so the assertion below catches both a missing
        // control and one of the wrong type.
        auto* image = dynamic_cast<KxImage*>(keyed(p.image, p.layer));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getViewSize(), CRect(4, 405, 533, p.imageBottom));
        EXPECT_EQ(image->normalBitmap, picture(p.imagePicture));
        EXPECT_EQ(image->hoverBitmap, picture(p.imagePicture));

        auto* sw = dynamic_cast<KxButton*>(keyed(p.subPage, p.layer));
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->getViewSize(), CRect(136, 346, 177, 363));
        EXPECT_EQ(sw->buttonMode, 1);
        EXPECT_EQ(sw->getBackground(), picture("modulatortrack.BMP"));
        // The switch writes straight into the client's index for this page, so there is one value
        // and no copy to keep in step.
        EXPECT_EQ(sw->valuePtr, &client->switchBlockFor(p.subPage)->indexValue);
        EXPECT_EQ(get(*sw->valuePtr), static_cast<float>(p.subPageStart));

        // The controls of A and B share the same rectangles; the key alone decides which set is
        // seen.
        for (const bool a : {true, false}) {
            const int key = a ? groupA : groupB;
            // The lane is looked up by its list tag, as the layer number does not give it. With no
            // match the lambda answers XLoop, and the pointer comparisons below then fail for
            // another page.
            const KxLane lane = [&] {
                for (const KxLaneRow& r : KxLaneTable::rows)
                    if (r.listA == p.listA)
                        return r.lane;
                return KxLane::XLoop;
            }();
            auto* t = dynamic_cast<KxTableView*>(keyed(a ? p.tableA : p.tableB, key));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getViewSize(), CRect(185, 345, 761, 396));
            // Compares addresses, not contents: two tables with equal steps would not pass.
            EXPECT_EQ(t->table, &table(a ? p.tableA : p.tableB));
            EXPECT_EQ(t->table, slot(lane, a).table); // what the engine reads
            EXPECT_EQ(t->backgroundBitmap, picture("TBG.BMP"));
            EXPECT_EQ(t->barBitmap, picture(p.bars));
            EXPECT_TRUE(t->layoutToggle);
            EXPECT_EQ(t->backgroundColor, CColor(33, 30, 29, 255));
            EXPECT_EQ(t->barColor, CColor(136, 5, 5, 255));
            EXPECT_EQ(t->gridColor, CColor(74, 74, 74, 255));
            EXPECT_EQ(t->markerColor, CColor(255, 255, 0, 255));
            EXPECT_EQ(t->connectorColor, CColor(0, 0, 0, 255));

            auto* m = dynamic_cast<KxOptionMenu*>(keyed(a ? p.listA : p.listB, key));
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->getViewSize(), CRect(12, 381, 89, 396));
            EXPECT_EQ(m->flags, 2u);
            EXPECT_EQ(m->fontSize, 15);
            EXPECT_EQ(m->getNbEntries(), p.entries);
            for (int i = 0; i < m->getNbEntries(); ++i) {
                std::string text;
                EXPECT_TRUE(m->getEntry(i, text));
                EXPECT_EQ(text, "entry");
            }
            // The menu is bound to the entry index held as a float, not to the slot's normalised
            // listValue.
            EXPECT_EQ(m->boundValue, &slot(lane, a).destIndexF);
            EXPECT_EQ(m->getBackground(), picture(p.listPicture));
            EXPECT_EQ(m->rowBitmap, picture(p.listUsePicture));
            // With no padding the first row starts right at listRect.top, which the click
            // positions in the later tests count on.
            EXPECT_EQ(m->paddingTop + m->paddingBottom + m->paddingLeft + m->paddingRight, 0);
            EXPECT_EQ(m->offsetX, 0);
            // The list opens 17 px below the menu's top: 381 + 17 = 398, two pixels under its
            // bottom edge at 396.
            EXPECT_EQ(m->offsetY, 17);
            EXPECT_TRUE(m->drawListFrame);
            EXPECT_EQ(m->frameColor, CColor(92, 92, 92, 255));
            EXPECT_EQ(m->scrollBarWidth, 11);

            auto* k = dynamic_cast<KxKnob*>(keyed(a ? p.smoothA : p.smoothB, key));
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->getViewSize(), CRect(137, 381, 176, 396));
            EXPECT_EQ(k->bitmap, picture("invparam.BMP"));
            EXPECT_EQ(k->frameCount, 128);
            EXPECT_EQ(k->frameHeight, 15);
            EXPECT_EQ(k->dragFactor, 1.0f);
            EXPECT_EQ(k->getDefaultValue(), 0.0f);
            // The knob is not drawn. The display in the same place shows its value, while the knob
            // takes the mouse.
            EXPECT_TRUE(k->hidden);
            EXPECT_EQ(k->touchedPtr, nullptr);
            EXPECT_EQ(k->valuePtr, &slot(lane, a).glideValue);

            auto* d = dynamic_cast<KxDisplay*>(keyed(a ? p.displayA : p.displayB, key));
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->getViewSize(), CRect(p.displayLeft, 381, 176, 396));
            EXPECT_EQ(d->valuePtr, &slot(lane, a).glideMs);
            EXPECT_EQ(d->strConvert, &convertMS);
            EXPECT_EQ(d->getBackground(), picture("displaybg.BMP"));
            // With the mouse disabled, a press on the display goes through to the hidden knob;
            // otherwise Smooth could not be dragged.
            EXPECT_FALSE(d->getMouseEnabled());
            EXPECT_EQ(d->fontSize, 9);
            EXPECT_EQ(d->fontColor, CColor(255, 255, 255, 255));
            EXPECT_EQ(d->textAlign, 1);

            auto* rnd = dynamic_cast<KxButton*>(keyed(a ? p.rndA : p.rndB, key));
            ASSERT_NE(rnd, nullptr);
            EXPECT_EQ(rnd->getViewSize(), CRect(94, 380, 111, 397));
            // Mode 0 springs back to 0 on release, mode 1 changes over with each click. The rnd
            // and record tests below show the two at work.
            EXPECT_EQ(rnd->buttonMode, 0);
            EXPECT_EQ(rnd->getBackground(), picture("rnd.BMP"));
            EXPECT_EQ(rnd->valuePtr, &slot(lane, a).rnd.stateF);
        }
        auto* rec = dynamic_cast<KxButton*>(keyed(p.record, p.layer));
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->getViewSize(), CRect(115, 380, 132, 397));
        EXPECT_EQ(rec->buttonMode, 1);
        EXPECT_EQ(rec->getBackground(), picture("recordknob.BMP"));
        for (const bool previous : {true, false}) {
            auto* b = dynamic_cast<KxButton*>(keyed(previous ? p.previous : p.next, p.layer));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->getViewSize(), previous ? CRect(397, 412, 412, 427) : CRect(513, 412, 528, 427));
            EXPECT_EQ(b->buttonMode, 0);
            // The step buttons are bound to no float of the client, unlike the switch and the rnd
            // buttons.
            EXPECT_EQ(b->valuePtr, nullptr);
            EXPECT_EQ(b->getBackground(), picture(previous ? p.previousPicture : p.nextPicture));
        }
    }
    // The Stutter page's 8-step tables, on both sub-pages.
    for (const int tag : {533, 534}) {
        SCOPED_TRACE(tag);
        auto* t = as<KxTableView>(tag);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getViewSize(), tag == 533 ? CRect(237, 437, 381, 469) : CRect(237, 481, 381, 513));
        // This is the Stutter page's own layer and not one of its sub-page keys, 30 and 31, so
        // both tables stay in view when the sub-page changes.
        EXPECT_EQ(t->visibleKey, 7);
        EXPECT_EQ(t->table, tag == 533 ? client->stutterLevelTable.get() : client->stutterPanTable.get());
        EXPECT_EQ(t->backgroundBitmap, nullptr);
        EXPECT_EQ(t->barBitmap, nullptr);
        EXPECT_EQ(t->backgroundColor, CColor(26, 25, 5, 255));
        EXPECT_EQ(t->barColor, CColor(36, 173, 29, 255));
        EXPECT_EQ(t->gridColor, CColor(128, 128, 128, 255));
        EXPECT_EQ(t->markerColor, CColor(83, 120, 58, 255));
        EXPECT_EQ(t->connectorColor, CColor(0, 0, 0, 255));
    }
    // MIDI learn: the Smooth knobs, the rnd buttons and the lanes' bypass switches.
    std::set<int> learnable;
    // Collected into a set of tags, so that the checks do not depend on the order in which the
    // editor lists its controls.
    for (KxControl* c : editor->learnableControls())
        learnable.insert(static_cast<int>(c->getTag()));
    for (const PageRow& p : kPages)
        for (const int tag : {p.smoothA, p.smoothB, p.rndA, p.rndB})
            EXPECT_TRUE(learnable.count(tag)) << tag;
    // Fourteen tags, one bypass switch for each lane.
    for (int tag = 102; tag <= 115; ++tag)
        EXPECT_TRUE(learnable.count(tag)) << tag;
    for (const PageRow& p : kPages)
        for (const int tag : {p.record, p.previous, p.next, p.subPage})
            EXPECT_FALSE(learnable.count(tag)) << tag;
}

TEST_F(PageFrameTest, TheSubPageSwitchFlipsBetweenTheTwoSubPages)
{
    showPage(13);
    // Table, list, Smooth knob, display and rnd button of the Reverb page, in the same order for A
    // and B.
    const std::vector<int> a = {521, 434, 99, 154, 337}, b = {522, 435, 100, 155, 339};
    // The page's picture, switch, record button and two step buttons carry the layer key, so they
    // stay on whichever sub-page is up.
    const std::vector<int> page = {482, 463, 338, 340, 341};
    auto expectShown = [&](const std::vector<int>& on, const std::vector<int>& off) {
        for (const int t : on)
            EXPECT_TRUE(shown(t)) << t;
        for (const int t : off)
            EXPECT_FALSE(shown(t)) << t;
    };
    expectShown(a, b);
    expectShown(page, {});
    // Of every other page's sub-page controls none shows.
    for (const PageRow& p : kPages)
        if (p.layer != 13)
            expectShown({}, {p.tableA, p.tableB, p.listA, p.listB, p.smoothA, p.smoothB, p.displayA, p.displayB,
                             p.rndA, p.rndB, p.record, p.image, p.subPage});
    // The point lies inside the switch's rectangle, 136 to 177 across and 346 to 363 down.
    click(CPoint(150, 354));
    EXPECT_EQ(get(client->switchBlockFor(463)->indexValue), 1.0f);
    expectShown(b, a);
    // A second click at the same point brings sub-page A back, so the switch has two states and no
    // third.
    click(CPoint(150, 354));
    expectShown(a, b);
}

TEST_F(PageFrameTest, XLoopAndScratchOpenOnSubPageBAndLoopAndFilterListTheirRndTagsReversed)
{
    showPage(0);
    EXPECT_TRUE(shown(550));
    EXPECT_FALSE(shown(549));
    // 427 is the rnd button of sub-page B: the whole set follows the starting index, not just the
    // table.
    EXPECT_TRUE(shown(427));
    showPage(2);
    EXPECT_TRUE(shown(546));
    EXPECT_FALSE(shown(545));
    showPage(1);
    // 382 is the higher of the Loop page's two rnd tags and still belongs to sub-page A, which is
    // the one that opens.
    EXPECT_TRUE(shown(382));
    EXPECT_FALSE(shown(380));
    showPage(9);
    EXPECT_TRUE(shown(414));
    EXPECT_FALSE(shown(412));
}

TEST_F(PageFrameTest, RndRandomisesItsOwnTableOnReleaseOnly)
{
    showPage(1); // Loop, sub-page A: rnd 382 and table 537
    // Both tables are copied first: one has to change, the other has to stay as it was.
    const std::vector<float> a = steps(537), b = steps(538);
    const CPoint at(102, 388);
    press(at);
    EXPECT_EQ(as<KxButton>(382)->getValue(), 1.0f);
    // The press has lit the button, but the steps are untouched until the release.
    EXPECT_EQ(steps(537), a);
    release(at);
    EXPECT_NE(steps(537), a);
    // The table of the sub-page out of view must not be touched.
    EXPECT_EQ(steps(538), b);
    EXPECT_EQ(as<KxButton>(382)->getValue(), 0.0f);
}

TEST_F(PageFrameTest, ListMenusStartAtThePlugInsEntriesAndSendTheirStep)
{
    for (const PageRow& p : kPages) {
        SCOPED_TRACE(p.name);
        for (const bool a : {true, false}) {
            auto* m = as<KxOptionMenu>(a ? p.listA : p.listB);
            const int start = a ? p.startA : p.startB;
            // Pages marked -1 are passed over.
            if (start >= 0) {
                EXPECT_EQ(m->getValue(), static_cast<float>(start));
                EXPECT_EQ(get(*m->boundValue), static_cast<float>(start));
            }
        }
    }
    // The last of seven entries (Tonal-Delay, A) by the mouse: open, pick the last row.
    showPage(6);
    click(CPoint(50, 388));
    auto* m = as<KxOptionMenu>(444);
    ASSERT_TRUE(m->isOpen);
    EXPECT_EQ(m->listRect.top, 381 + 17);
    // Six rows of 15 px lie above the last one and 7 px reach its middle: 381 + 17 + 90 + 7 = 495.
    click(CPoint(50, 381 + 17 + 6 * 15 + 7));
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(m->getValue(), 6.0f);
    KxModSlot& tonalA = slot(KxLane::Tonal, true);
    // The slot keeps the pick as the entry index times the step for seven entries; six such steps
    // give 0.8572029.
    EXPECT_EQ(get(tonalA.listValue), 0.8572029f);
    // The plug-in turns that fraction back into an entry number. A step that did not suit the
    // entry count could land on a neighbouring entry.
    EXPECT_EQ(get(tonalA.destIndex), 6);
    // Every List menu sends its entry with the step of its entry count.
    for (const PageRow& p : kPages)
        for (const int tag : {p.listA, p.listB}) {
            const KxRouteRow* row = KxEditorRouting::find(tag);
            ASSERT_NE(row, nullptr) << tag;
            EXPECT_EQ(row->action, KxRouteAction::Parameter) << tag;
            // The table holds counts of 5, 6 and 7 only, so the last branch stands for seven.
            const float step = p.entries == 5   ? KxEditorRouting::kFiveEntries
                               : p.entries == 6 ? KxEditorRouting::kSixEntries
                                                : KxEditorRouting::kSevenEntries;
            EXPECT_EQ(row->step, step) << tag;
        }
}

TEST_F(PageFrameTest, AnOpenListsRowsStopShortOfTheClosedMenusCaret)
{
    // The closed menu shows its caret on the picture under its right end; the open list
    // is as wide as the rows' picture and so never repeats it.
    struct MenuCase
    {
        int page, tag;
        CPoint at;
    };
    // X-Loop opens on sub-page B, so its case uses list 461 and not 460. Tag 477 is a further menu
    // on the Filter page, outside the kPages columns.
    for (const MenuCase c : {MenuCase{9, 458, CPoint(40, 388)}, MenuCase{9, 477, CPoint(340, 453)},
                             MenuCase{0, 461, CPoint(40, 388)}}) {
        SCOPED_TRACE(c.tag);
        showPage(c.page);
        auto* m = as<KxOptionMenu>(c.tag);
        ASSERT_TRUE(m->isVisible());
        const CRect closed = m->getViewSize();
        // A List menu is 77 px wide, from 12 to 89; its picture is narrower by exactly the width
        // of the caret.
        EXPECT_EQ(m->getBackground()->getWidth(), closed.width() - KxBitmapSpec::kMenuCaretWidth);
        EXPECT_EQ(m->rowBitmap->getWidth(), closed.width() - KxBitmapSpec::kMenuCaretWidth);
        click(c.at);
        ASSERT_TRUE(m->isOpen);
        EXPECT_EQ(m->listRect.left, closed.left);
        // The left edges line up and the whole difference is taken off on the right.
        EXPECT_EQ(m->listRect.right, closed.right - KxBitmapSpec::kMenuCaretWidth);
        // Picks the first row, 7 px down, which also closes the list before the next case changes
        // the page.
        click(CPoint(closed.left + 5, m->listRect.top + 7));
        EXPECT_FALSE(m->isOpen);
    }
}

TEST_F(PageFrameTest, TheXLoopListKeepsShowingItsSeventhEntryThatDrivesNothing)
{
    // Takes the place of real time, so the wheel step below does not depend on how fast the test
    // runs.
    kxmac::ManualClock clock;
    // The throttle is shared by the menus and not held in one of them, so what an earlier test
    // left there is cleared.
    KxOptionMenu::resetWheelThrottle();
    // The X-Loop page opens on sub-page B, whose list starts on XloopMix.
    showPage(0);
    auto* m = as<KxOptionMenu>(461);
    ASSERT_TRUE(m->isVisible());
    KxModSlot& b = slot(KxLane::XLoop, false);
    click(CPoint(50, 388));
    ASSERT_TRUE(m->isOpen);
    // Row 6 counted from 0, the seventh entry, hit at y = 495.
    click(CPoint(50, 381 + 17 + 6 * 15 + 7));
    ASSERT_FALSE(m->isOpen);
    // The pick stays on show through the idles that follow the plug-in's float.
    for (int i = 0; i < 3; ++i)
        editor->idle();
    // The pick is stored as a fraction, six times the seven-entry step, while destIndexF below
    // holds the plain 6.
    EXPECT_EQ(get(b.listValue), 6 * KxEditorRouting::kSevenEntries);
    EXPECT_EQ(get(b.destIndexF), 6.0f);
    EXPECT_EQ(m->getValue(), 6.0f);
    EXPECT_EQ(m->current, 6);
    // The seventh entry drives no parameter: the slot's output goes to the spare entry.
    EXPECT_EQ(get(b.destIndex), 0);
    // The slot's index for the engine is 0 here although destIndexF stays 6. The menu follows the
    // float, so its display does not fall back to the first entry.
    EXPECT_EQ(get(b.destValue), 0.0f);
    // One wheel step back lands on the sixth entry, XloopPitchChng.
    clock.advanceMs(1000);
    EXPECT_TRUE(frame().injectWheel(CPoint(50, 388), -1.0f));
    editor->idle();
    // A negative wheel turn lowers the entry by one, from 6 to 5.
    EXPECT_EQ(m->getValue(), 5.0f);
    EXPECT_EQ(get(b.destIndexF), 5.0f);
    // This entry does drive a parameter, so destIndex and destIndexF agree again.
    EXPECT_EQ(get(b.destIndex), 5);
}

TEST_F(PageFrameTest, ADragOverTheSmoothDisplayTurnsItsHiddenKnob)
{
    showPage(13);
    // Drops the host calls made while the window opened and the page changed, so that the search
    // below sees just this drag.
    host.clear();
    // The point lies on display 154, which ignores the mouse; knob 99 beneath it gets the press.
    frame().injectMouseDown(CPoint(156, 388), kLButton);
    frame().injectMouseMoved(CPoint(156, 378), kLButton);
    frame().injectMouseUp(CPoint(156, 378), 0);
    editor->idle();
    KxModSlot& reverbA = slot(KxLane::Reverb, true);
    const float v = get(reverbA.glideValue);
    EXPECT_NEAR(v, 0.1f, 1e-6f); // 10 px up at sensitivity 1
    // The slot derives its milliseconds from the knob's fraction over a range of 1000: a value of
    // 0.1 is 100 ms.
    EXPECT_EQ(get(reverbA.glideMs), 1000.0f * v);
    EXPECT_EQ(as<KxKnob>(99)->getValue(), v);
    EXPECT_EQ(as<KxDisplay>(154)->getValue(), 1000.0f * v);
    char text[64] = {};
    // Runs the display's converter on the float the display is bound to, which gives the text a
    // user would read.
    convertMS(get(*as<KxDisplay>(154)->valuePtr), text);
    EXPECT_STREQ(text, "100 ms");
    // An automated host parameter, inside a gesture.
    bool automated = false, began = false, ended = false;
    for (const kxtest::HostCall& c : host.calls()) {
        // The value reported to the host has to equal the slot's final value exactly, not just
        // come near it.
        automated = automated || (c.opcode == audioMasterAutomate && c.index == 99 && c.opt == v);
        began = began || (c.opcode == audioMasterBeginEdit && c.index == 99);
        ended = ended || (c.opcode == audioMasterEndEdit && c.index == 99);
    }
    EXPECT_TRUE(automated);
    EXPECT_TRUE(began);
    EXPECT_TRUE(ended);
}

TEST_F(PageFrameTest, ADragInAStepTableWritesTheTableTheEngineReads)
{
    showPage(13);
    KxTableXY& t = table(521);
    // Settles first that the engine's slot and the parameter share this table, so a change seen in
    // one is a change in the other.
    ASSERT_EQ(slot(KxLane::Reverb, true).table, &t);
    const std::vector<float> before = steps(521);
    // A column is 18 px wide and 9 px reach its middle, so step 10 is hit at x = 374. The view is
    // 576 px wide, which makes 32 columns.
    frame().injectMouseDown(CPoint(185 + 18 * 10 + 9, 350), kLButton);
    frame().injectMouseMoved(CPoint(185 + 18 * 12 + 9, 352), kLButton);
    frame().injectMouseUp(CPoint(185 + 18 * 12 + 9, 352), 0);
    editor->idle();
    EXPECT_NE(steps(521), before);
    // Both ends of the drag are near the top of a view 51 px high. At y = 352, 7 px down, about
    // 0.86 of the height is left, hence the bound of 0.8.
    EXPECT_GT(t.getValueRelative(10ul), 0.8f);
    EXPECT_GT(t.getValueRelative(12ul), 0.8f);
    // The view left the table's flag word as it found it.
    EXPECT_EQ(t.flags.load() & (KxTable::kBusy | KxTable::kViewReading), 0u);
}

TEST_F(PageFrameTest, SnapshotStepButtonsAndThePlayCursorLieAboveEverything)
{
    showPage(13);
    // The last views of the frame: the play cursor, then the 28 snapshot step buttons.
    const long n = frame().getNbViews();
    // The checks below count back 29 views from the end, so there must be more than that.
    ASSERT_GT(n, 29);
    // Views added later lie on top. The cursor comes just before the buttons, so it is above the
    // page but below them.
    EXPECT_EQ(frame().getView(n - 29), editor->control(498));
    std::set<int> last;
    // Fourteen pages with two step buttons each make 28.
    for (long i = n - 28; i < n; ++i)
        last.insert(static_cast<int>(dynamic_cast<KxControl*>(frame().getView(i))->getTag()));
    for (const PageRow& p : kPages) {
        EXPECT_TRUE(last.count(p.previous)) << p.previous;
        EXPECT_TRUE(last.count(p.next)) << p.next;
    }
    // A press reaches the page's step button whatever lies under it.
    frame().injectMouseDown(CPoint(404, 419), kLButton);
    // Read straight after the press with no idle between: the button takes its value in the mouse
    // event itself.
    EXPECT_EQ(as<KxButton>(340)->getValue(), 1.0f);
    frame().injectMouseUp(CPoint(404, 419), 0);
    EXPECT_EQ(as<KxButton>(340)->getValue(), 0.0f);
    // The second point falls in the next button, 513 to 528 across; the first fell in the previous
    // one, 397 to 412.
    frame().injectMouseDown(CPoint(520, 419), kLButton);
    EXPECT_EQ(as<KxButton>(341)->getValue(), 1.0f);
    frame().injectMouseUp(CPoint(520, 419), 0);
}

TEST_F(PageFrameTest, TheRecordSwitchTogglesItsPagesRecording)
{
    // Position 8 in the page order is Crush.
    showPage(8);
    const CPoint at(123, 388);
    click(at);
    // The click has to arrive in the lane's recordArm as well as in the button, as this is the
    // state kept on the client's side.
    EXPECT_EQ(get(client->lanes[static_cast<std::size_t>(KxLane::Crush)].recordArm.stateF), 1.0f);
    EXPECT_EQ(as<KxButton>(362)->getValue(), 1.0f);
    click(at);
    // The second click takes it back to 0. Unlike rnd, the switch had held its 1 after the first
    // release.
    EXPECT_EQ(get(client->lanes[static_cast<std::size_t>(KxLane::Crush)].recordArm.stateF), 0.0f);
}

} // namespace
