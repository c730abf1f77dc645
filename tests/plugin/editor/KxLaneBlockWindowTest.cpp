#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxBitmapFactory.h"
#include "KxBitmapSpec.h"
#include "KxButton.h"
#include "KxDisplay.h"
#include "KxImage.h"
#include "KxLaneBlockLayout.h"
#include "KxMouseArea.h"
#include "KxOpenEditorFixture.h"
#include "KxRelaxed.h"
#include "KxZone.h"
#include "KxZoneView.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

// The lane block as the window builds it, operated by injected mouse events: zones drawn,
// moved, resized and deleted on the plug-in object's containers, lanes picked from their
// labels and zone rows, the clear and bypass buttons.

namespace
{

using kxr::get;
using Zones = std::vector<std::pair<int, int>>;

constexpr int kCrushTop = 236;    // lane 8 under the loop bar
constexpr int kLoopBarTop = 73;

// The centre of step s in the row whose top is y.
CPoint step(int s, int top) { return CPoint(184 + 18 * s + 9, top + 8); }

struct Rgba
{
    double r, g, b, a; // premultiplied, 0..255
};

class LaneBlockTest : public kxtest::OpenEditorTest
{
protected:
    Zones zonesOf(KxZoneHandlerInterface& lane)
    {
        Zones out;
        if (std::vector<KxZone*>* list = lane.getZones())
            for (KxZone* z : *list)
                if (z != nullptr && !z->removed)
                    out.emplace_back(z->lo, z->hi);
        return out;
    }
    KxLaneZones& laneZones(KxLane l) { return *client->laneZones[static_cast<std::size_t>(l)]; }
    Zones crush() { return zonesOf(laneZones(KxLane::Crush)); }
    Zones loopBar() { return zonesOf(*client->loopBarZones); }
    // A press, moves through every step on the way, and a release.
    void dragSteps(int from, int to, int top, long buttons = kLButton)
    {
        frame().injectMouseDown(step(from, top), buttons);
        const int dir = to >= from ? 1 : -1;
        for (int s = from + dir; s != to + dir; s += dir)
            frame().injectMouseMoved(step(s, top), buttons);
        frame().injectMouseUp(step(to, top), 0);
        editor->idle();
    }
    int page() { return get(client->pageSelector.page); }
    float arrow() { return get(client->selectedLaneRowY); }

    // The window's pixel (premultiplied) after a whole redraw.
    Rgba windowPixel(int x, int y)
    {
        cairo_surface_t* s = frame().getBackBuffer()->getSurface();
        cairo_surface_flush(s);
        const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        std::uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        return {double((p >> 16) & 255), double((p >> 8) & 255), double(p & 255), double(p >> 24)};
    }
    // A picture's pixel (premultiplied).
    static Rgba picturePixel(int id, int x, int y)
    {
        CBitmap* b = KxBitmapFactory::getBmp(id);
        const auto w = static_cast<int>(b->getWidth());
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w * b->getHeight() * 4));
        EXPECT_TRUE(b->CopyRawData(bytes.data()));
        const unsigned char* p = bytes.data() + 4 * (y * w + x);
        return {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
    }
    // picture blended at alpha/255 over the window's background.
    static Rgba blended(Rgba picture, Rgba under, int alpha)
    {
        const double a = alpha / 255.0, keep = 1.0 - a * picture.a / 255.0;
        return {picture.r * a + under.r * keep, picture.g * a + under.g * keep, picture.b * a + under.b * keep, 255.0};
    }
    static void expectNear(Rgba got, Rgba want, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_NEAR(got.r, want.r, 2.0);
        EXPECT_NEAR(got.g, want.g, 2.0);
        EXPECT_NEAR(got.b, want.b, 2.0);
    }
};

TEST_F(LaneBlockTest, EveryZoneRowEditsItsLanesContainer)
{
    // Rows top to bottom: the loop bar, then the lanes in the order of the sequence.
    const std::pair<int, KxZoneHandlerInterface*> rows[] = {
        {519, client->loopBarZones.get()},
        {520, &laneZones(KxLane::XLoop)},  {513, &laneZones(KxLane::Loop)},    {517, &laneZones(KxLane::Scratch)},
        {514, &laneZones(KxLane::Reverse)}, {515, &laneZones(KxLane::Stretch)}, {516, &laneZones(KxLane::Vinyl)},
        {511, &laneZones(KxLane::Tonal)},  {512, &laneZones(KxLane::Stutter)}, {510, &laneZones(KxLane::Crush)},
        {518, &laneZones(KxLane::Filter)}, {507, &laneZones(KxLane::Phaser)},  {508, &laneZones(KxLane::Chorus)},
        {509, &laneZones(KxLane::Delay)},  {506, &laneZones(KxLane::Reverb)},
    };
    const char* pictures[] = {"zoneloopbar.BMP", "zoneRESTART.BMP", "zoneloop.BMP",  "zonestretch.BMP",
                              "zonescratch.bmp", "zonereverse.BMP", "zonestop.bmp",  "zonetonal.bmp",
                              "zonestutter.BMP", "zonecrush.bmp",   "zonerfilter.BMP", "zonephaser.BMP",
                              "zonechorus.BMP",  "zonedelay.BMP",   "zonereverb.bmp"};
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const auto [tag, container] = rows[k];
        SCOPED_TRACE(tag);
        auto* z = dynamic_cast<KxZoneView*>(editor->control(tag));
        ASSERT_NE(z, nullptr);
        const int top = k == 0 ? kLoopBarTop : 92 + 18 * static_cast<int>(k - 1);
        EXPECT_EQ(z->getViewSize(), CRect(184, top, 760, top + 17));
        EXPECT_EQ(z->zones, container);
        EXPECT_EQ(z->visibleKeyMask, editor->visibleKeyMask);
        EXPECT_EQ(z->visibleKey, 0);
        EXPECT_EQ(z->steps, 32);
        EXPECT_EQ(z->maxStep, 32);
        EXPECT_EQ(z->newZoneType, 0);
        EXPECT_EQ(z->undoMode, 0);
        bool named = false;
        for (const KxBitmapSpec& s : KxBitmapSpec::rows)
            if (std::strcmp(s.name, pictures[k]) == 0)
                named = z->zoneBitmap == KxBitmapFactory::getBmp(s.id);
        EXPECT_TRUE(named) << pictures[k];
        const bool loopBar = k == 0;
        EXPECT_EQ(z->cellAlpha, loopBar ? 57 : 180);
        EXPECT_EQ(z->canDelete, !loopBar);
        EXPECT_EQ(z->createZones, !loopBar);
        EXPECT_EQ(z->drawOutline, loopBar);
        EXPECT_FALSE(z->alwaysPush);
        EXPECT_EQ(z->startColor, loopBar ? CColor(128, 128, 128, 255) : CColor(0, 0, 0, 255));
        EXPECT_EQ(z->endColor, loopBar ? CColor(255, 255, 255, 255) : CColor(170, 64, 249, 255));
        EXPECT_EQ(z->outlineColor, loopBar ? CColor(128, 128, 128, 255) : CColor(49, 222, 11, 255));
    }
}

TEST_F(LaneBlockTest, AZoneIsDrawnStepByStepFromItsPiecesOverItsSteps)
{
    dragSteps(4, 7, kCrushTop);
    ASSERT_EQ(crush(), (Zones{{4, 7}}));
    click(step(12, kCrushTop));
    ASSERT_EQ(crush(), (Zones{{4, 7}, {12, 12}}));
    static_cast<CFrame&>(frame()).redrawAll();
    const int crushPicture = 1175; // "zonecrush.bmp", group 0: pieces 0..3
    const int background = 1000;
    // Steps 4..7 cover x 256..327: the first step from piece 1, the inner ones from piece 2,
    // the last from piece 3, each 18 x 17 at y 17 x piece in the picture; the one-step zone
    // from piece 0. All at alpha 180 over the background.
    struct PixelCase
    {
        int x, piece, column;
    };
    for (const PixelCase c : {PixelCase{256, 1, 0}, PixelCase{262, 1, 6}, PixelCase{273, 1, 17}, PixelCase{274, 2, 0},
                              PixelCase{300, 2, 8}, PixelCase{310, 3, 0}, PixelCase{327, 3, 17},
                              PixelCase{404, 0, 4}}) {
        for (const int y : {0, 5, 16}) {
            const Rgba want = blended(picturePixel(crushPicture, c.column, 17 * c.piece + y),
                                      picturePixel(background, c.x, kCrushTop + y), 180);
            expectNear(windowPixel(c.x, kCrushTop + y), want, ("x " + std::to_string(c.x)).c_str());
        }
    }
    // Outside the zones the background shows.
    for (const int x : {255, 328, 399, 418}) {
        const Rgba want = picturePixel(background, x, kCrushTop + 5);
        expectNear(windowPixel(x, kCrushTop + 5), want, ("outside " + std::to_string(x)).c_str());
    }
    // The loop bar's zone (steps 0..31 at start) at alpha 57, outlined in grey.
    EXPECT_EQ(loopBar(), (Zones{{0, 31}}));
    const Rgba inner = blended(picturePixel(1178, 3, 17 * 2 + 6), picturePixel(background, 184 + 18 * 10 + 3, 79), 57);
    expectNear(windowPixel(184 + 18 * 10 + 3, 79), inner, "loop bar");
    expectNear(windowPixel(184 + 18 * 10 + 3, kLoopBarTop), {128, 128, 128, 255}, "loop bar outline");
}

TEST_F(LaneBlockTest, ALaneSwitchedOffDrawsItsZonesFromTheSecondGroup)
{
    dragSteps(4, 7, kCrushTop);
    const int crushPicture = 1175; // "zonecrush.bmp": group 0 pieces 0..3, group 1 pieces 4..7
    const int background = 1000;
    const auto zonePixel = [&](int group) {
        return blended(picturePixel(crushPicture, 8, 17 * (4 * group + 2) + 5),
                       picturePixel(background, 300, kCrushTop + 5), 180);
    };
    // The two groups look apart: the second is the greyed one.
    const Rgba running = zonePixel(0), off = zonePixel(1);
    EXPECT_GT(std::abs(running.r - off.r) + std::abs(running.g - off.g) + std::abs(running.b - off.b), 60);
    const auto zones = [&] { return client->laneZones[static_cast<std::size_t>(KxLane::Crush)].get(); };
    for (const bool on : {false, true, false}) {
        click(CPoint(173, kCrushTop + 8));
        EXPECT_EQ(get(client->lanes[static_cast<std::size_t>(KxLane::Crush)].enable.stateF), on ? 1.0f : 0.0f);
        EXPECT_EQ(zones()->getStateOffset(), on ? 0 : 1);
        static_cast<CFrame&>(frame()).redrawAll();
        expectNear(windowPixel(300, kCrushTop + 5), on ? running : off, on ? "running" : "off");
    }
    // Host automation switches it the same way; the other lanes stay as they were.
    set(110, 1.0f);
    EXPECT_EQ(zones()->getStateOffset(), 0);
    for (const auto& other : client->laneZones)
        EXPECT_EQ(other->getStateOffset(), 0);
}

TEST_F(LaneBlockTest, ClicksCreateDeleteMoveAndResizeZones)
{
    click(step(4, kCrushTop));
    EXPECT_EQ(crush(), (Zones{{4, 4}}));
    // The new zone is grabbed by its end: dragging it sizes it.
    dragSteps(4, 7, kCrushTop);
    EXPECT_EQ(crush(), (Zones{{4, 7}}));
    // An inner step moves the whole zone, an end step moves that end.
    dragSteps(5, 10, kCrushTop);
    EXPECT_EQ(crush(), (Zones{{9, 12}}));
    dragSteps(12, 14, kCrushTop);
    EXPECT_EQ(crush(), (Zones{{9, 14}}));
    dragSteps(9, 6, kCrushTop);
    EXPECT_EQ(crush(), (Zones{{6, 14}}));
    // A right click deletes, and so does a double click.
    rightClick(step(8, kCrushTop));
    EXPECT_EQ(crush(), Zones{});
    click(step(20, kCrushTop));
    ASSERT_EQ(crush(), (Zones{{20, 20}}));
    click(step(20, kCrushTop), kDoubleClick);
    EXPECT_EQ(crush(), Zones{});
    // A right click on an empty step does nothing.
    rightClick(step(3, kCrushTop));
    EXPECT_EQ(crush(), Zones{});
}

TEST_F(LaneBlockTest, ADraggedZoneStopsAtTheLastStep)
{
    dragSteps(4, 7, kCrushTop);
    dragSteps(5, 31, kCrushTop);
    EXPECT_EQ(crush(), (Zones{{28, 31}}));
    // Past the right edge it stays there too.
    frame().injectMouseDown(step(29, kCrushTop), kLButton);
    frame().injectMouseMoved(CPoint(790, kCrushTop + 8), kLButton);
    frame().injectMouseUp(CPoint(790, kCrushTop + 8), 0);
    editor->idle();
    EXPECT_EQ(crush(), (Zones{{28, 31}}));
}

TEST_F(LaneBlockTest, TheLoopBarZoneIsNeverRemovedAndAClickBeforeItMovesItsStart)
{
    dragSteps(0, 4, kLoopBarTop);
    ASSERT_EQ(loopBar(), (Zones{{4, 31}}));
    rightClick(step(10, kLoopBarTop));
    EXPECT_EQ(loopBar(), (Zones{{4, 31}}));
    click(step(10, kLoopBarTop), kDoubleClick);
    EXPECT_EQ(loopBar(), (Zones{{4, 31}}));
    click(step(2, kLoopBarTop));
    EXPECT_EQ(loopBar(), (Zones{{2, 31}}));
    dragSteps(31, 20, kLoopBarTop);
    EXPECT_EQ(loopBar(), (Zones{{2, 20}}));
    // After the zone its end follows a click.
    click(step(25, kLoopBarTop));
    EXPECT_EQ(loopBar(), (Zones{{2, 25}}));
}

TEST_F(LaneBlockTest, TheLaneLabelsPickTheLaneAndItsPage)
{
    auto* arrowImage = as<KxImage>(489);
    ASSERT_NE(arrowImage, nullptr);
    auto* marker = as<KxDisplay>(232);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(page(), 0); // X-Loop after start-up
    EXPECT_EQ(arrowImage->getViewSize(), CRect(9, 94, 25, 114));

    click(CPoint(60, 341)); // the bottom pixel row: fraction 250/251
    EXPECT_EQ(page(), 13);
    EXPECT_EQ(arrow(), 13.0f * 18.0f);
    EXPECT_EQ(arrowImage->getViewSize(), CRect(9, 94 + 234, 25, 114 + 234));
    EXPECT_EQ(marker->getValue(), 13.0f);

    click(CPoint(60, 91)); // the top row
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(arrow(), 0.0f);
    EXPECT_EQ(marker->getValue(), 0.0f);

    // A drag that leaves the area below still picks the last lane.
    frame().injectMouseDown(CPoint(60, 200), kLButton);
    frame().injectMouseMoved(CPoint(60, 420), kLButton);
    frame().injectMouseUp(CPoint(60, 420), 0);
    editor->idle();
    EXPECT_EQ(page(), 13);
    EXPECT_EQ(get(client->mouseAreaValues[3]), 1.0f);

    // The area's value to the plug-in object is the horizontal fraction, stored before it.
    click(CPoint(9 + 137 / 2, 200));
    EXPECT_NEAR(get(client->mouseAreaValue), 68.0f / 137.0f, 0.01f);
    EXPECT_NEAR(get(client->mouseAreaValues[3]), 109.0f / 251.0f, 0.001f);
    const int picked = page();
    EXPECT_EQ(picked, 6); // trunc(13.999 x 0.434 + 1) - 1

    // A press in the Crush row picks the Crush page and puts the arrow on row 9; the
    // release keeps both.
    frame().injectMouseDown(step(3, kCrushTop), kLButton);
    editor->idle();
    EXPECT_EQ(page(), 8);
    EXPECT_EQ(arrow(), 8.0f * 18.0f);
    frame().injectMouseUp(step(3, kCrushTop), 0);
    editor->idle();
    EXPECT_EQ(page(), 8);
    EXPECT_EQ(arrow(), 8.0f * 18.0f);
    EXPECT_EQ(arrowImage->getViewSize().top, 94 + 144);

    // A second click at the height of the previous one in the area changes nothing.
    click(CPoint(9 + 137 / 2, 200));
    EXPECT_EQ(page(), 8);
}

TEST_F(LaneBlockTest, ClearEmptiesTheLaneOnReleaseAndBypassFollowsItsParameter)
{
    dragSteps(4, 7, kCrushTop);
    ASSERT_EQ(crush(), (Zones{{4, 7}}));
    auto* clear = as<KxButton>(360);
    ASSERT_NE(clear, nullptr);
    const CPoint at(155, kCrushTop + 8);
    press(at);
    EXPECT_EQ(crush(), (Zones{{4, 7}}));
    EXPECT_EQ(get(client->lanes[static_cast<std::size_t>(KxLane::Crush)].initButton.stateF), 1.0f);
    release(at);
    EXPECT_EQ(crush(), Zones{});
    EXPECT_EQ(get(client->lanes[static_cast<std::size_t>(KxLane::Crush)].initButton.stateF), 0.0f);

    for (int tag = 102; tag <= 115; ++tag) {
        auto* bypass = as<KxButton>(tag);
        ASSERT_NE(bypass, nullptr) << tag;
        EXPECT_EQ(bypass->buttonMode, 1);
        EXPECT_EQ(bypass->getValue(), 1.0f) << tag;
    }
    auto* crushBypass = as<KxButton>(110);
    // Host automation turns it off; the switch follows at the next idle.
    set(110, 0.0f);
    EXPECT_EQ(crushBypass->getValue(), 0.0f);
    // A click turns it on again as a host parameter the host hears of.
    host.clear();
    click(CPoint(173, kCrushTop + 8));
    EXPECT_EQ(get(client->lanes[static_cast<std::size_t>(KxLane::Crush)].enable.value), 1.0f);
    EXPECT_EQ(crushBypass->getValue(), 1.0f);
    bool automated = false;
    for (const kxtest::HostCall& c : host.calls())
        automated = automated || (c.opcode == audioMasterAutomate && c.index == 110 && c.opt == 1.0f);
    EXPECT_TRUE(automated);
}

TEST_F(LaneBlockTest, ThePlayCursorLiesAboveTheZoneRowsAndTables)
{
    auto* cursor = as<KxImage>(498);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getViewSize(), CRect(185, 74, 202, 396));
    EXPECT_EQ(cursor->alphaPtr, &client->playCursorAlpha);
    EXPECT_EQ(cursor->offsetXPtr, &client->playCursorOffset);
    EXPECT_FALSE(cursor->getMouseEnabled());
    // Drawn after every zone row and table editor, though built before them.
    auto position = [&](int tag) {
        for (long i = 0; i < frame().getNbViews(); ++i)
            if (frame().getView(i) == editor->control(tag))
                return i;
        return -1L;
    };
    const long at = position(498);
    ASSERT_GE(at, 0);
    for (int tag = 506; tag <= 550; ++tag)
        EXPECT_LT(position(tag), at) << tag;
    // It moves 18 px a step.
    kxr::put(client->stepPosition, 3.0f);
    editor->idle();
    EXPECT_EQ(cursor->getViewSize(), CRect(185 + 54, 74, 202 + 54, 396));
}

} // namespace
