// The key-velocity mapping editor on a 127-pixel grid: its geometry, zones made
// by double clicks and drops, moving a selected zone, the scroll pad's press,
// and its picture.
#include "KxAnalysedSampleFixtures.h"
#include "KxMappingEditor.h"
#include "KxSampleZone.h"
#include "KxScrollXY.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The editor at (20, 20, 161, 159): its grid is (20, 20, 147, 147), 127 pixels
// each way, so key k starts at x = 20 + k and velocity v at y = 147 - v.
class KxMappingEditorTest : public kxtest::TempHomeTest {
protected:
    // The editor works on the fixture's own vector through a pointer, so zones it makes show up in
    // ranges(), and zones pushed by addZone() reach it without any call.
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        rig = std::make_unique<kxtest::WidgetRig>(200, 200);
        editor = new KxMappingEditor(CRect(20, 20, 161, 159), &rig->listener, 5, rig->frame.get(), false);
        editor->zones = &zones;
        rig->frame->addView(editor);
    }
    // The rig goes first: the editor in its frame points at the zone vector, so it must not be
    // used once the zones are deleted. The base class comes last, the reverse of SetUp.
    void TearDown() override {
        rig.reset();
        for (KxSampleZone* z : zones) delete z;
        kxtest::TempHomeTest::TearDown();
    }
    // Pushes the zone straight into the vector, so the listener hears nothing. It has no sample
    // until a test loads one, and TearDown deletes it.
    KxSampleZone* addZone(int lowKey, int highKey, int root, int lowVel, int highVel) {
        auto* z = new KxSampleZone();
        z->lowKey = lowKey;
        z->highKey = highKey;
        z->rootKey = root;
        z->lowVel = lowVel;
        z->highVel = highVel;
        zones.push_back(z);
        return z;
    }
    std::string wav(const std::string& name) {
        const std::string path = homeFile(name);
        EXPECT_TRUE(kxtest::writeFloatAudio(path, std::vector<float>(500, 0.25f), 44100));
        return path;
    }
    struct Range {
        int lowKey, highKey, root, lowVel, highVel;
        bool operator==(const Range&) const = default;
    };
    std::vector<Range> ranges() const {
        std::vector<Range> out;
        for (const KxSampleZone* z : zones) out.push_back({z->lowKey, z->highKey, z->rootKey, z->lowVel, z->highVel});
        return out;
    }
    // Paints on a fresh black canvas at each call, so a pixel read before a change can be compared
    // with one read after it.
    CColor drawnAt(CPoint p) {
        CDrawContext canvas(200, 200);
        canvas.setFillColor(kBlackCColor);
        canvas.fillRect(CRect(0, 0, 200, 200));
        editor->draw(&canvas);
        return canvas.getPoint(p);
    }

    std::vector<KxSampleZone*> zones;
    std::unique_ptr<kxtest::WidgetRig> rig;
    KxMappingEditor* editor = nullptr;
};


TEST_F(KxMappingEditorTest, KeysAndVelocitiesLieOnePixelApartOnA127PixelGrid)
{
    ASSERT_EQ(editor->graphRect, CRect(20, 20, 147, 147));
    // Runs to 128 because a key's column ends where the next one starts. Velocity grows upwards: 0
    // lies at y = 147 and 127 at y = 20.
    for (long k = 0; k <= 128; ++k) {
        ASSERT_EQ(editor->keytopix(k), 20 + k) << k;
        ASSERT_EQ(editor->velotopix(k), 147 - k) << k;
    }
    for (long k = 0; k < 127; ++k) {
        ASSERT_EQ(editor->pixtokey(20 + k), k) << k;
        ASSERT_EQ(editor->pixtoVelo(147 - k), k) << k;
    }
    EXPECT_EQ(editor->keytopix(9), 29) << "not one short";
    EXPECT_EQ(editor->pixtokey(20 + 63), 63);
    EXPECT_EQ(editor->keytopix(128), 148) << "key 127's column ends one pixel past the grid";
}

TEST_F(KxMappingEditorTest, ADoubleClickMakesAOneKeyZoneAtTheKeyUnderThePointer)
{
    // x = 80 is key 80 - 20 = 60. y = 60 would be velocity 87, yet the new zone takes the full 0
    // to 127 and not a band around the pointer.
    CPoint at(80, 60);
    EXPECT_EQ(editor->onMouseDown(at, kLButton | kDoubleClick, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(ranges(), (std::vector<Range>{{60, 60, 60, 0, 127}}));
    EXPECT_EQ(zones[0]->tune, 0.0f);
}

TEST_F(KxMappingEditorTest, DraggingASelectedZoneTenKeysRightMovesItsKeysAndRootAndReportsOne)
{
    addZone(60, 62, 61, 20, 100);
    // The press is on key 61 at velocity 87, inside the zone. The pointer ends 10 pixels further
    // right, which is 10 keys; low, high and root shift together, so the zone keeps its width.
    rig->drag(CPoint(81, 60), {CPoint(86, 60), CPoint(91, 60)});
    EXPECT_EQ(ranges(), (std::vector<Range>{{70, 72, 71, 20, 100}})) << "velocities stay without a vertical move";
    // The press reports 0 as it selects the zone, then each of the two moves reports 1.
    EXPECT_EQ(rig->listener.values, (std::vector<float>{0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(editor->selectedZone, zones[0]);
    // This press must hit the zone where it now lies, on keys 70 to 72; x = 91 is key 71. Ten
    // pixels up raises both velocity limits by 10.
    rig->drag(CPoint(91, 60), {CPoint(91, 50)});
    EXPECT_EQ(ranges(), (std::vector<Range>{{70, 72, 71, 30, 110}}));
}

TEST_F(KxMappingEditorTest, OverlappingZonesAreEachReportedAndTheLastStaysSelected)
{
    addZone(50, 70, 60, 0, 127);
    KxSampleZone* last = addZone(55, 65, 60, 0, 127);
    // Key 60 lies in both zones, 50 to 70 and 55 to 65. Each is reported with a 0, and the one
    // added later ends as the selection.
    rig->click(CPoint(80, 60));
    EXPECT_EQ(rig->listener.values, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(editor->selectedZone, last);
}

TEST_F(KxMappingEditorTest, APressOnThePadFirstClearsTheSelectionThenGoesToThePad)
{
    addZone(60, 62, 61, 0, 127);
    rig->click(CPoint(81, 60));
    ASSERT_NE(editor->selectedZone, nullptr);
    // Drops the report of the selecting click, so the one change counted below comes from the
    // press on the pad.
    rig->listener.clear();
    CPoint pad(153, 153);
    ASSERT_TRUE(editor->scrollPad->getViewSize().pointInside(pad));
    EXPECT_EQ(editor->onMouseDown(pad, kLButton, 0), kMouseEventHandled);
    EXPECT_EQ(editor->selectedZone, nullptr);
    EXPECT_EQ(rig->listener.count("changed"), 1);
    EXPECT_EQ(editor->scrollPad->lastPoint, pad);
}

TEST_F(KxMappingEditorTest, FilesDroppedSideBySideTakeTheirWidthFromThePointersHeight)
{
    const std::vector<std::string> paths = {wav("kick.wav"), homeFile("missing.wav"), wav("hat.wav")};
    struct Case {
        CCoord y;
        std::vector<Range> zones;
    };
    // x = 56 is key 36. At the grid's top, y = 20, each zone covers 25 keys, so three fill 36 to
    // 110; at the view's bottom edge, y = 159, each shrinks to one key. The root is the zone's
    // lowest key.
    for (const Case& c : {Case{20, {{36, 60, 36, 0, 127}, {61, 85, 61, 0, 127}, {86, 110, 86, 0, 127}}},
                          Case{159, {{36, 36, 36, 0, 127}, {37, 37, 37, 0, 127}, {38, 38, 38, 0, 127}}}}) {
        for (KxSampleZone* z : zones) delete z;
        zones.clear();
        rig->listener.clear();
        std::vector<CDragContainer::Item> items;
        for (const std::string& p : paths) items.push_back({CDragContainer::kFile, p});
        CDragContainer drag(items);
        editor->onDragEnter(&drag, CPoint(56, c.y));
        EXPECT_TRUE(drag.isAccepted());
        EXPECT_TRUE(editor->previewShown);
        EXPECT_EQ(editor->dropNames, (std::vector<std::string>{"kick", "missing", "hat"}));
        editor->onDragMove(&drag, CPoint(56, c.y));
        EXPECT_TRUE(editor->onDrop(&drag, CPoint(56, c.y)));
        EXPECT_EQ(ranges(), c.zones) << c.y;
        EXPECT_EQ(editor->selectedZone, zones[0]);
        EXPECT_EQ(rig->listener.values, std::vector<float>{0.0f});
        EXPECT_FALSE(editor->previewShown);
        EXPECT_EQ(zones[0]->sample.frames, 500);
        EXPECT_EQ(zones[1]->sample.left, nullptr) << "the missing file still makes its zone";
    }
}

TEST_F(KxMappingEditorTest, StackedDropsShareTheKeyInRisingVelocityBands)
{
    editor->stackDrops = true;
    CDragContainer drag({{CDragContainer::kFile, wav("a.wav")}, {CDragContainer::kFile, wav("b.wav")},
                         {CDragContainer::kFile, wav("c.wav")}});
    editor->onDragEnter(&drag, CPoint(56, 20));
    EXPECT_EQ(editor->previewKeyWidth, 1);
    editor->onDragMove(&drag, CPoint(56, 20));
    editor->onDrop(&drag, CPoint(56, 20));
    // The zones stay on key 36, although y = 20 gives 25 keys each when files lie side by side. A
    // band starts at the velocity where the one before it ends, so neighbours share a value: 2,
    // then 3.
    EXPECT_EQ(ranges(), (std::vector<Range>{{36, 36, 36, 1, 2}, {36, 36, 36, 2, 3}, {36, 36, 36, 3, 4}}));
}

TEST_F(KxMappingEditorTest, AProgrammaticDropUsesTheDropWidthAndRootOffsetAndTellsNoOne)
{
    KxSampleZone* chosen = addZone(0, 10, 5, 0, 127);
    rig->click(CPoint(25, 60));
    ASSERT_EQ(editor->selectedZone, chosen);
    rig->listener.clear();
    // The width is added to the low key, so 4 covers five keys: 36 to 40, then 41 to 45. The root
    // is the low key plus 2, giving 38 and 43.
    editor->dropZoneWidth = 4;
    editor->dropRootOffset = 2;
    const std::string a = wav("a.wav");
    const std::string b = homeFile("nothing.wav");
    void* paths[] = {const_cast<char*>(a.c_str()), const_cast<char*>(b.c_str())};
    std::vector<KxSampleZone*> created;
    CPoint at(56, 90);
    EXPECT_TRUE(editor->onDrop(paths, 2, 0, at, &created));
    EXPECT_EQ(ranges(), (std::vector<Range>{{0, 10, 5, 0, 127}, {36, 40, 38, 0, 127}, {41, 45, 43, 0, 127}}));
    // The out list holds the same pointers as the zone vector, which still owns them, so nothing
    // may be deleted through it.
    EXPECT_EQ(created, (std::vector<KxSampleZone*>{zones[1], zones[2]}));
    EXPECT_TRUE(rig->listener.events.empty());
    EXPECT_EQ(editor->selectedZone, chosen);
}

TEST_F(KxMappingEditorTest, ZonesWithoutSamplesAreRedUntilThereAreMoreThan300)
{
    // Inside the zone, off its outline, root marker and the velocity lines.
    const CPoint inside(85, 80);
    const CColor grid = drawnAt(inside);
    // The zones lie exactly on top of one another, so only their number differs between the two
    // pictures: 300 still get the red fill, and one more turns it off.
    for (int i = 0; i < 300; ++i) addZone(60, 70, 60, 0, 127);
    EXPECT_EQ(drawnAt(inside), kRedCColor);
    addZone(60, 70, 60, 0, 127);
    EXPECT_EQ(drawnAt(inside), grid) << "outlines only: the grid shows through";
}

TEST_F(KxMappingEditorTest, AZoneImageIsBlendedInAtAlpha136)
{
    const CPoint inside(85, 80);
    const CColor under = drawnAt(inside);
    KxSampleZone* z = addZone(60, 70, 60, 0, 127);
    ASSERT_TRUE(z->sample.load(wav("tone.wav").c_str()));
    auto image = kxtest::solidBitmap(200, 200, CColor{10, 200, 90, 255});
    editor->zoneImage = image.get();
    addZone(100, 110, 100, 0, 127)->sample.load(wav("tone.wav").c_str());
    const CColor blended = drawnAt(inside);
    const CColor imageColour{10, 200, 90, 255};
    // Weighs the image by 136/255 and what lay beneath by 119/255: 200 over 0 gives 106.67,
    // rounded to 107. The checks allow 1 either way for rounding.
    auto mix = [](unsigned char top, unsigned char bottom) {
        return static_cast<int>(std::lround((top * 136.0 + bottom * (255.0 - 136.0)) / 255.0));
    };
    EXPECT_NEAR(blended.red, mix(imageColour.red, under.red), 1);
    EXPECT_NEAR(blended.green, mix(imageColour.green, under.green), 1);
    EXPECT_NEAR(blended.blue, mix(imageColour.blue, under.blue), 1);
    // The editor holds a bare pointer to an image that ends with this test body, so clearing it
    // also keeps the editor from pointing at a freed bitmap.
    editor->zoneImage = nullptr;
    EXPECT_EQ(drawnAt(inside), kGreenCColor) << "green without an image";
}

TEST_F(KxMappingEditorTest, ItsPictureShowsKeysVelocityLinesZonesRootsAndTheSelection)
{
    addZone(10, 30, 20, 0, 60)->sample.load(wav("a.wav").c_str());
    addZone(40, 60, 45, 30, 127);
    KxSampleZone* found = addZone(70, 90, 80, 64, 100);
    found->sample.load(wav("b.wav").c_str());
    found->selected = true;
    KxSampleZone* chosen = addZone(100, 120, 110, 10, 50);
    chosen->sample.load(wav("c.wav").c_str());
    chosen->sample.name = "";
    editor->selectedZone = chosen;
    // Two pixels a key, so the key columns show between their edge lines.
    editor->setViewSize(CRect(5, 5, 273, 205));
    // The view is 268 wide and 14 of that lie outside the grid, which leaves 254 = 2 x 127.
    ASSERT_EQ(editor->graphRect.getWidth(), 254);
    CDrawContext canvas(280, 210);
    canvas.setFillColor(kBlackCColor);
    canvas.fillRect(CRect(0, 0, 280, 210));
    editor->draw(&canvas);
    EXPECT_TRUE(kxtest::matchesGolden(canvas.getSurface(), "widgets", "mapping-editor-zones", kxtest::exactWithin(0)));
}

TEST_F(KxMappingEditorTest, AnUnknownChildTagShowsItsMessageAndScrollReportsRedraw)
{
    kxtest::NoticeRecorder notices;
    KxControl stranger(CRect(0, 0, 5, 5), nullptr, 7, rig->frame.get());
    editor->setDirty(false);
    editor->valueChanged(&stranger);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"unknown value in patternvaluechanged : val:"});
    // The unknown child must leave the editor clean; otherwise the dirty flag checked after the
    // pad's report would prove nothing.
    EXPECT_FALSE(editor->isDirty());
    editor->valueChanged(editor->scrollPad);
    EXPECT_TRUE(editor->isDirty());
}

} // namespace
