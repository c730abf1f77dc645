// The slice view and the slice sampler panel driven through a frame: grabbing
// and re-sorting markers, auditioning, drops, the missing-file text and hostile
// windows and markers.
#include "CDragContainer.h"
#include "KxAudioSliceView.h"
#include "KxAudioZoomView.h"
#include "KxGoldenImage.h"
#include "KxSliceSamplerView.h"
#include "KxSliceViewRig.h"

#include <gtest/gtest.h>

namespace {

using kxtest::SliceViewTest;

// The colour of handle column j (0..16) in row band r (0 plain, 1 playing, 2 highlighted).
CColor handleColour(int j, int r)
{
    // Each cell gets its own colour, so one pixel tells both column and row: column 1 in row 2 is
    // {33, 220, 200}. The largest values, 20 + 13 * 16 = 228 and 60 + 80 * 2 = 220, still fit an
    // unsigned char.
    return CColor{static_cast<unsigned char>(20 + 13 * j), static_cast<unsigned char>(60 + 80 * r), 200, 255};
}

// A 524 x 93 slice view over the window 0..5000 of a 10,000-frame file: pos = (x - 12) * 10.
class SliceView : public SliceViewTest {
protected:
    void SetUp() override
    {
        SliceViewTest::SetUp();
        std::vector<kxtest::Block> blocks;
        // 17 columns of 21 pixels and 3 rows of 93 give the 357 x 279 bitmap made below; a change
        // to one size needs the other changed too.
        for (int j = 0; j < 17; ++j)
            for (int r = 0; r < 3; ++r)
                blocks.push_back({CRect(21 * j, 93 * r, 21 * j + 21, 93 * r + 93), handleColour(j, r)});
        // release() passes the bitmap on without freeing it, and from here the fixture's own
        // pointer gives it up.
        handles.reset(kxtest::blockBitmap(357, 279, blocks).release());
        frame = kxtest::frameOf(524, 93);
        view = new KxAudioSliceView(CRect(0, 0, 524, 93), &listener, 1, frame.get(), sampler.get());
        view->handleBitmap = handles.get();
        // The frame takes the view over here, so the fixture keeps only a bare pointer and must
        // not delete it.
        frame->addView(view);
    }
    void loadWithMarkers()
    {
        loadSample(10000);
        setWindow(0, 5000);
        // With this window the three markers lie at x 12, 112 and 212.
        setMarkers({0, 1000, 2000});
    }
    // The inverse of the mapping above: position 1400 lies at x 12 + 140 = 152.
    static CCoord xOf(uint64_t pos) { return 12 + static_cast<CCoord>(pos) / 10; }
    CColor shown(CPoint p)
    {
        // The qualified name calls the base class's redraw itself, whatever the frame's own type
        // declares. The update must follow it, so that the pixel read from the back buffer shows
        // the present state.
        frame->CFrame::redrawAll();
        frame->updateWindow();
        return frame->getBackBuffer()->getPoint(p);
    }

    kxtest::RecordingListener listener;
    KxAudioSliceView* view = nullptr;
    // The bitmap is reference counted, so the deleter gives up its reference with forget() where
    // the default one would call delete.
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> handles{nullptr, [](CBitmap* b) { b->forget(); }};
};

TEST_F(SliceView, HandleStripGrabsTheNearerMarkerAndDraggingKeepsMarkersSorted)
{
    loadWithMarkers();
    // Position 1400 is 400 from marker 1 and 600 from marker 2, so marker 1 is grabbed, and the
    // press alone already moves it there.
    frame->injectMouseDown(CPoint(xOf(1400), 85), kLButton);
    EXPECT_EQ(view->grabbedMarker, 1);
    EXPECT_EQ(sampler->markers[0][1], 1400u);
    EXPECT_EQ(view->getValue(), 1.0f);
    // This passes marker 2 at 2000. Sorting swaps the two, so the grabbed index must change from 1
    // to 2 for the drag to stay with the same marker.
    frame->injectMouseMoved(CPoint(xOf(2500), 85), kLButton);
    EXPECT_EQ(view->grabbedMarker, 2);
    EXPECT_EQ(sampler->markers[0][0], 0u);
    EXPECT_EQ(sampler->markers[0][1], 2000u);
    EXPECT_EQ(sampler->markers[0][2], 2500u);
    EXPECT_EQ(view->getValue(), 2.0f);
    frame->injectMouseUp(CPoint(xOf(2500), 85), 0);
    EXPECT_EQ(view->grabbedMarker, -1);
    // One change for the press and one for the move; the release reports none.
    EXPECT_EQ(listener.count("changed"), 2);
}

TEST_F(SliceView, PressAboveTheStripAuditionsTheSliceUnderThePointerButNoneAfterTheLastMarker)
{
    loadWithMarkers();
    // 1500 lies between the markers at 1000 and 2000, which makes it slice 1.
    frame->injectMouseDown(CPoint(xOf(1500), 30), kLButton);
    EXPECT_EQ(sampler->pendingAudition.load(), 1.0f);
    // Put back to -1 so that the next press, after the last marker, can be seen to leave it alone.
    sampler->pendingAudition.store(-1.0f);
    frame->injectMouseDown(CPoint(xOf(3000), 30), kLButton);
    EXPECT_EQ(sampler->pendingAudition.load(), -1.0f);
    // In the strip after the last marker the last marker is grabbed.
    frame->injectMouseDown(CPoint(xOf(3000), 85), kLButton);
    EXPECT_EQ(view->grabbedMarker, 2);
    EXPECT_EQ(sampler->markers[0][2], 3000u);
}

TEST_F(SliceView, DragEnterAcceptsAudioFileTypesAndHostDragText)
{
    struct Case {
        long type;
        const char* data;
        bool accepted;
    };
    // The mixed-case Wav shows that the extension is compared without regard to case; text counts
    // only when it is a host's drag description.
    for (const Case& c : {Case{CDragContainer::kFile, "/a/beat.aiff", true}, Case{CDragContainer::kFile, "/a/beat.m4a", false},
                          Case{CDragContainer::kFile, "/a/beat.Wav", true}, Case{CDragContainer::kFile, "/a/beat.mp3", true},
                          Case{CDragContainer::kFile, "/a/noextension", false},
                          Case{CDragContainer::kText, "<vst-xml><filename>x</filename></vst-xml>", true},
                          Case{CDragContainer::kText, "just text", false}}) {
        CDragContainer drag({{c.type, c.data}});
        // Starting from accepted means a refusal has to come from the view itself.
        drag.setAccepted(true);
        view->onDragEnter(&drag, CPoint(100, 30));
        EXPECT_EQ(drag.isAccepted(), c.accepted) << c.data;
    }
    CDragContainer empty({});
    empty.setAccepted(true);
    view->onDragEnter(&empty, CPoint(100, 30));
    EXPECT_FALSE(empty.isAccepted());
}

TEST_F(SliceView, HostDragItemLoadsItsFileSetsTheStartAndReslices)
{
    const std::string path = homeFile("samples/loop.wav");
    // Decaying bursts every 5,000 samples: transients to slice at.
    std::vector<float> bursts(44100, 0.0f);
    // The sign flips every 7 samples, and the level falls by a factor of e every 300. It starts
    // again at each multiple of 5,000, where the old burst has long died away, so each restart is
    // a sharp attack.
    for (std::size_t i = 0; i < bursts.size(); ++i)
        bursts[i] = ((i / 7) % 2 ? 0.9f : -0.9f) * std::exp(-static_cast<float>(i % 5000) / 300.0f);
    ASSERT_TRUE(kxtest::writeFloatAudio(path, bursts, 44100));
    // An end of 0 does not make an empty window: it stands for the end of the file, as the check
    // on slotEnd shows.
    const std::string text = "<vst-xml><item><filename>" + path +
                             "</filename><start>4410</start><end>0</end></item></vst-xml>";
    CDragContainer drag({{CDragContainer::kText, text}});
    EXPECT_TRUE(frame->onDrop(&drag, CPoint(100, 30)));
    EXPECT_TRUE(sampler->slotLoaded[0].load());
    EXPECT_EQ(sampler->slotLength[0], 44100u);
    EXPECT_EQ(sampler->slotStart[0], 4410u);
    EXPECT_GE(sampler->slotEnd[0], 44099u);
    ASSERT_GE(sampler->markerCount[0], 2u);
    // The burst at sample 0 lies before the window's start, so slicing must not leave a marker
    // there.
    for (uint64_t j = 0; j < sampler->markerCount[0]; ++j) EXPECT_GE(sampler->markers[0][j], 4410u) << j;
    // Loading, moving the start and slicing again reach the listener as a single change.
    EXPECT_EQ(listener.count("changed"), 1);
}

TEST_F(SliceView, MissingFileShowsItsStoredPath)
{
    sampler->requestedPath[0] = "/Samples/gone/beat.wav";
    frame->CFrame::redrawAll();
    frame->updateWindow();
    // Text pixels vary with font rendering, so this picture is compared by its mean difference,
    // not exactly.
    EXPECT_TRUE(kxtest::matchesGolden(frame->getBackBuffer()->getSurface(), "widgets", "slice-view-missing",
                                      kxtest::meanBelow(2.0)));
    // The word "empty" as the stored path means no file, so no text may be drawn: a point at the
    // lower left matches one at the upper right.
    sampler->requestedPath[0] = "empty";
    EXPECT_EQ(shown(CPoint(20, 70)), shown(CPoint(500, 20)));
}

TEST_F(SliceView, HandlesShowPlainPlayingAndHighlightedRows)
{
    loadWithMarkers();
    sampler->voices[0].active = true;
    sampler->voices[0].sliceIndex = 0;
    sampler->voices[0].position = 300.0;
    // The fraction is dropped: 1.2 highlights marker 1.
    sampler->highlightedMarker = 1.2f;
    frame->idle();
    // Marker 0 at x 12 plays (row 93), marker 1 at x 112 is highlighted (186), the last
    // marker at x 212 comes from column 336.
    EXPECT_EQ(shown(CPoint(14, 50)), handleColour(0, 1));
    EXPECT_EQ(shown(CPoint(114, 50)), handleColour(1, 2));
    EXPECT_EQ(shown(CPoint(214, 50)), handleColour(16, 0));
    EXPECT_TRUE(kxtest::matchesGolden(frame->getBackBuffer()->getSurface(), "widgets", "slice-view-handles",
                                      kxtest::exactWithin(0)));
    sampler->voices[0].active = false;
}

TEST_F(SliceView, HostileWindowsAndMarkersNeverReadOutsideTheAudioOrTheMarkerTable)
{
    loadSample(10000);
    struct Case {
        uint64_t start, end, count;
    };
    // In turn: an empty window, a reversed one, one that ends past the file, one wholly past it,
    // and the largest start and count a 64-bit value holds.
    for (const Case& c : {Case{5000, 5000, 3}, Case{9000, 100, 17}, Case{0, 900000, 40}, Case{800000, 900000, 2},
                          Case{~0ull, 7, ~0ull}}) {
        setWindow(c.start, c.end);
        setMarkers({9999, 5, ~0ull, 500000, 12});
        // Set after the markers so that it disagrees with them: 40 claims far more than the five
        // values given, 2 fewer.
        sampler->markerCount[0] = c.count;
        sampler->highlightedMarker = 30.0f;
        view->preDraw();
        frame->CFrame::redrawAll();
        frame->updateWindow();
        frame->injectMouseDown(CPoint(300, 85), kLButton);
        // The drag leaves the 524-pixel view on the left and then on the right, where the mapping
        // gives positions outside the window.
        frame->injectMouseMoved(CPoint(-50, 85), kLButton);
        frame->injectMouseMoved(CPoint(600, 85), kLButton);
        frame->injectMouseUp(CPoint(600, 85), 0);
        frame->injectMouseDown(CPoint(300, 20), kLButton);
        // Even a window set to end at 900,000 must come back within the file's 10,000 frames.
        EXPECT_LE(sampler->slotEnd[0], 10000u);
    }
}

// The panel: strip on top, slice view below, each telling the other.
class SliceSamplerPanel : public SliceViewTest {};

TEST_F(SliceSamplerPanel, StacksTheStripAndTheSliceViewAndKeepsThemInStep)
{
    frame = kxtest::frameOf(524, 140);
    auto* panel = new KxSliceSamplerView(CRect(0, 0, 524, 125), nullptr, 3, frame.get(), sampler.get());
    frame->addView(panel);
    // 31 rows of strip, one row of gap and 93 rows of slice view make up the panel's 125.
    EXPECT_EQ(panel->zoomView->getViewSize(), CRect(0, 0, 524, 31));
    EXPECT_EQ(panel->sliceView->getViewSize(), CRect(0, 32, 524, 125));
    loadSample(10000);
    setWindow(0, 5000);
    setMarkers({0, 1000, 2000});
    // A marker moved in the slice view reaches the panel, which rebuilds the strip.
    frame->injectMouseDown(CPoint(12 + 140, 32 + 85), kLButton);
    // The press is 140 pixels into the inner area at 10 samples each, and 85 rows below the slice
    // view's top at 32.
    EXPECT_EQ(sampler->markers[0][1], 1400u);
    // Cleared first so that a true value can only come from the panel's reaction to the strip.
    panel->sliceView->redraw = false;
    panel->valueChanged(panel->zoomView);
    EXPECT_TRUE(panel->sliceView->redraw);

    const std::string other = homeFile("samples/other.wav");
    ASSERT_TRUE(kxtest::writeFloatAudio(other, kxtest::sliceViewSignal(7000), 44100));
    CDragContainer drag({{CDragContainer::kFile, other}});
    panel->onDragEnter(&drag, CPoint(10, 10));
    EXPECT_TRUE(drag.isAccepted());
    EXPECT_TRUE(panel->onDrop(&drag, CPoint(10, 10)));
    EXPECT_EQ(sampler->slotLength[0], 7000u);
    // Without a plug-in object there is no dialog and nothing changes.
    panel->doFileLoadDialog();
    EXPECT_EQ(sampler->slotLength[0], 7000u);
    // A hidden panel must pass the mouse on, even at a point inside its bounds.
    panel->setVisible(false);
    CPoint p(100, 50);
    EXPECT_EQ(panel->onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
}

} // namespace
