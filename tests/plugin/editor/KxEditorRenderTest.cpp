#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxBitmapFactory.h"
#include "KxControl.h"
#include "KxEngineRig.h"
#include "KxFrame.h"
#include "KxRelaxed.h"
#include "KxTableXY.h"
#include "KxUniClientEditor.h"
#include "KxZone.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

// The window operated while the engine renders, as a host drives both: audio blocks, and
// between them the user's mouse events and the window's idle. At 120 BPM and 44.1 kHz
// with 4 steps a beat a step lasts 5512.5 frames; the engine works in 64-frame ticks.

namespace kxtest {
namespace {

constexpr int kTick = 64;
constexpr int kCrushTop = 236;

int firstTickOfStep(int step) { return static_cast<int>(std::ceil(step * 5512.5 / kTick)); }
CPoint stepAt(int s, int top) { return CPoint(184 + 18 * s + 9, top + 8); }

class EditorRenderTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        plainStart();
        probe = std::make_unique<ProbeEffect>(client->systemInfo);
        client->laneEngines[static_cast<std::size_t>(KxLane::Crush)] = probe.get();
        editor = client->editor();
        ASSERT_TRUE(editor->open(nullptr, nullptr));
        editor->idle();
    }
    void TearDown() override
    {
        client->laneEngines[static_cast<std::size_t>(KxLane::Crush)] = nullptr;
        editor->close();
        CBitmap::setResourceFolder("");
        EngineTest::TearDown();
    }
    KxFrame& frame() { return *editor->kxFrame; }
    // Renders whole ticks up to (not including) tick `until`, keeping the output.
    void renderUntil(int until)
    {
        const int ticks = until - rendered;
        ASSERT_GT(ticks, 0);
        const Signal part = render(sine(static_cast<size_t>(ticks * kTick), 440.0, kRate, 0.5f), {kTick}).left;
        out.insert(out.end(), part.begin(), part.end());
        rendered = until;
        editor->idle();
    }
    void drag(CPoint a, CPoint b)
    {
        frame().injectMouseDown(a, kLButton);
        for (int x = static_cast<int>(a.x) + 18; x <= b.x; x += 18)
            frame().injectMouseMoved(CPoint(x, b.y), kLButton);
        frame().injectMouseMoved(b, kLButton);
        frame().injectMouseUp(b, 0);
        editor->idle();
    }
    // The window's pixel as written to the picture, and a picture's own pixel.
    std::uint32_t windowPixel(int x, int y)
    {
        cairo_surface_t* s = frame().getBackBuffer()->getSurface();
        cairo_surface_flush(s);
        std::uint32_t p;
        std::memcpy(&p, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x, 4);
        return p;
    }
    static std::uint32_t picturePixel(int id, int x, int y)
    {
        CBitmap* b = KxBitmapFactory::getBmp(id);
        const auto w = static_cast<int>(b->getWidth());
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w * b->getHeight() * 4));
        EXPECT_TRUE(b->CopyRawData(bytes.data()));
        const unsigned char* p = bytes.data() + 4 * (y * w + x);
        return std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    void writePicture()
    {
        ASSERT_TRUE(frame().writePNG(homeFile("editor.png").c_str()));
    }

    std::unique_ptr<ProbeEffect> probe;
    KxUniClientEditor* editor = nullptr;
    Signal out;
    int rendered = 0;
};

TEST_F(EditorRenderTest, AZoneDrawnDuringTheRenderShowsAndSwitchesItsLaneOnExactlyItsSteps)
{
    renderUntil(firstTickOfStep(2));

    // A click on the Crush label shows the Crush page.
    frame().injectMouseDown(CPoint(60, kCrushTop + 9), kLButton);
    frame().injectMouseUp(CPoint(60, kCrushTop + 9), 0);
    editor->idle();
    writePicture();
    EXPECT_EQ(kxr::get(client->pageSelector.page), 8);
    EXPECT_TRUE(editor->control(486)->isVisible());
    EXPECT_FALSE(editor->control(499)->isVisible());
    EXPECT_EQ(windowPixel(30, 420), picturePixel(1019, 26, 15)); // "BG CRUSH.bmp"

    // A drag over steps 4 to 7 of the Crush row, between two audio blocks.
    drag(stepAt(4, kCrushTop), stepAt(7, kCrushTop));
    writePicture();
    KxLaneZones& crush = *client->laneZones[static_cast<std::size_t>(KxLane::Crush)];
    ASSERT_EQ(crush.getNumZones(), 1ul);
    EXPECT_EQ(crush.IndexToZone(0)->lo, 4);
    EXPECT_EQ(crush.IndexToZone(0)->hi, 7);
    // (The play cursor lies over the step being played.)
    const int played = static_cast<int>(kxr::get(client->stepPosition));
    EXPECT_EQ(played, 1);
    for (int s = 0; s < 32; ++s) {
        if (s == played)
            continue;
        const int x = 184 + 18 * s + 9;
        const bool inZone = s >= 4 && s <= 7;
        EXPECT_EQ(windowPixel(x, kCrushTop + 8) != picturePixel(1000, x, kCrushTop + 8), inZone) << "step " << s;
    }

    // The lane is in from the first tick of step 4 to the first tick of step 8, with its
    // 5 ms attack and release, and nowhere else.
    const int open = firstTickOfStep(4);
    const int close = firstTickOfStep(8);
    const int ticks = close + 12;
    renderUntil(ticks);
    const float perTick = 44100.0f * 0.001f * (1.0f / 64.0f);
    const float length = perTick * 5.0f + 1e-18f;
    const float attack[] = {0.0f, 1.0f / length, 2.0f / length, 3.0f / length, 1.0f};
    std::vector<float> levels(static_cast<size_t>(ticks), 0.0f);
    for (int k = open; k < close; ++k)
        levels[static_cast<size_t>(k)] = k - open < 4 ? attack[k - open] : 1.0f;
    float level = 1.0f;
    for (int k = close; k < ticks; ++k) {
        levels[static_cast<size_t>(k)] = level;
        level = std::max(0.0f, level - 1.0f / length);
    }
    Signal expected;
    for (const float l : levels)
        expected.insert(expected.end(), kTick, l);
    expected = dcBlocked(expected);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-6f) << "frame " << i;
    EXPECT_EQ(firstAbove(out, 1e-6f), static_cast<long>((open + 1) * kTick));
}

TEST_F(EditorRenderTest, ADragInAStepTableChangesWhatTheEngineReadsAtTheNextTick)
{
    // Crush page, sub-page A: table 529 is the Crush lane's first table.
    client->setParameter(470, 8.0f * 0.071428575f);
    editor->idle();
    KxModSlot& slot = client->lanes[static_cast<std::size_t>(KxLane::Crush)].slotA;
    auto* table = dynamic_cast<KxTableXY*>(client->parameters.findByParamId(529)->object);
    ASSERT_EQ(slot.table, table);
    renderUntil(firstTickOfStep(10) + 2);
    const float before = slot.tableValue;
    const float atStep = table->getValue(10ul);
    EXPECT_EQ(before, atStep);
    // Drag the bar of step 10 to the top.
    frame().injectMouseDown(CPoint(185 + 18 * 10 + 9, 348), kLButton);
    frame().injectMouseUp(CPoint(185 + 18 * 10 + 9, 348), 0);
    editor->idle();
    const float edited = table->getValue(10ul);
    ASSERT_NE(edited, atStep);
    EXPECT_EQ(slot.tableValue, before); // nothing read yet
    renderUntil(rendered + 1);
    EXPECT_EQ(slot.tableValue, edited);
}

} // namespace
} // namespace kxtest
