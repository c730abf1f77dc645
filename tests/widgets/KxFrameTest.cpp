/*
 * Drives a KxFrame by hand: tests call idle, inject mouse events and read pixels back, while Probe
 * controls count their updates and log their deletion. A control is built with the frame as its
 * parent, which is enough for the frame to delete it later; it may then become a view, go into a
 * container or be shown as the modal.
 */
#include "KxWidgetProbe.h"

#include "CDrawContext.h"
#include "KxEditorBase.h"
#include "KxFrame.h"
#include "KxViewContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using kxtest::Probe;
using kxtest::ProbeLog;

// The editor is optional. The tests' coordinates rest on the frame being 200 x 100 with its origin
// at zero.
std::unique_ptr<KxFrame> makeFrame(KxEditorBase* editor = nullptr) {
    return std::make_unique<KxFrame>(CRect(0, 0, 200, 100), nullptr, editor, nullptr, nullptr, nullptr);
}

TEST(KxFrame, RedrawAllInvalidatesTheWholeFrameOnceAtTheNextIdle) {
    auto frame = makeFrame();
    frame->addView(new Probe("a", CRect(10, 10, 20, 20), frame.get(), nullptr));
    // This idle and the clearing drop whatever adding the view invalidated, so the one rectangle
    // counted below comes from the flag.
    frame->idle();
    frame->clearRecords();
    frame->redrawAll = true;
    frame->idle();
    ASSERT_EQ(frame->invalidatedRects().size(), 1u);
    EXPECT_EQ(frame->invalidatedRects()[0], CRect(0, 0, 200, 100));
    EXPECT_FALSE(frame->redrawAll);
    frame->clearRecords();
    frame->idle();
    EXPECT_TRUE(frame->invalidatedRects().empty());
}

TEST(KxFrame, WithMaskBit127OnlyKey100ControlsAndControlsWithoutAMaskUpdate) {
    auto frame = makeFrame();
    // Every bit is set except 127, which is bit 31 of the last word (3 * 32 + 31). Both controls
    // point at this one array, so changing it later reaches both.
    std::uint32_t mask[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFFu};
    auto* key100 = new Probe("key100", CRect(0, 0, 10, 10), frame.get(), nullptr);
    auto* key5 = new Probe("key5", CRect(20, 0, 30, 10), frame.get(), nullptr);
    auto* free = new Probe("free", CRect(40, 0, 50, 10), frame.get(), nullptr);
    key100->visibleKeyMask = key5->visibleKeyMask = mask;
    key100->visibleKey = 100;
    key5->visibleKey = 5;
    for (Probe* p : {key100, key5, free}) frame->addView(p);
    frame->idle();
    EXPECT_EQ(key100->updates, 1);
    EXPECT_EQ(key5->updates, 1);
    EXPECT_EQ(free->updates, 1);
    mask[3] |= 0x80000000u;
    frame->idle();
    EXPECT_EQ(key100->updates, 2);
    // Key 5's own bit is still set in the first word; bit 127 overrides it.
    EXPECT_EQ(key5->updates, 1) << "held back while bit 127 is set";
    EXPECT_EQ(free->updates, 2);
}

TEST(KxFrame, AModalOutsideTheViewsUpdatesAfterTheKitIdle) {
    auto frame = makeFrame();
    auto* view = new Probe("view", CRect(0, 0, 10, 10), frame.get(), nullptr);
    frame->addView(view);
    auto* list = new Probe("list", CRect(30, 30, 60, 60), frame.get(), nullptr);
    list->showModal(kModalCloseOutside); // never a view: drawn and updated by the frame itself
    EXPECT_FALSE(list->isAttached());
    frame->idle();
    EXPECT_EQ(list->updates, 1);
    EXPECT_EQ(list->ticksAtUpdate, view->ticksAtUpdate + 1) << "the kit's idle ran between the two";

    // It is drawn on top of the views, over the area it covers.
    auto* under = new Probe("under", CRect(20, 20, 70, 70), frame.get(), nullptr);
    under->color = CColor{0, 0, 255, 255};
    frame->addView(under);
    // The flag redrawAll in KxFrame hides the base method of the same name, so the call has to
    // name CFrame.
    frame->CFrame::redrawAll();
    // The point (40, 40) lies in both controls and shows the modal, although the view was added
    // after it; (25, 25) lies in the view alone.
    EXPECT_EQ(frame->getBackBuffer()->getPoint(CPoint(40, 40)), list->color);
    EXPECT_EQ(frame->getBackBuffer()->getPoint(CPoint(25, 25)), under->color);
}

TEST(KxFrame, AnEmptyDrawRectDrawsNothing) {
    auto frame = makeFrame();
    auto* view = new Probe("view", CRect(0, 0, 200, 100), frame.get(), nullptr);
    frame->addView(view);
    CDrawContext ctx(200, 100);
    ctx.setFillColor(CColor{255, 255, 255, 255});
    ctx.fillRect(CRect(0, 0, 200, 100));
    const int before = frame->drawCount;
    // The first rectangle has no width and the second has its bottom above its top. Both calls are
    // counted in drawCount but paint nothing.
    frame->drawRect(&ctx, CRect(10, 10, 10, 50));
    frame->drawRect(&ctx, CRect(10, 50, 60, 40));
    EXPECT_EQ(frame->drawCount, before + 2);
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 200; x += 3) ASSERT_EQ(ctx.getPoint(CPoint(x, y)), (CColor{255, 255, 255, 255}));
    // A proper rectangle does paint, which shows that the white pixels above were not due to a
    // view that never draws.
    frame->drawRect(&ctx, CRect(10, 10, 20, 20));
    EXPECT_EQ(ctx.getPoint(CPoint(15, 15)), view->color);
}

TEST(KxFrame, DestructionDeletesEveryRegisteredControlOnceAndClosesTheModal) {
    // The log stands outside the inner scope because the probes write to it while the frame is
    // being destroyed.
    ProbeLog log;
    {
        auto frame = makeFrame();
        frame->addView(new Probe("view", CRect(0, 0, 10, 10), frame.get(), &log));
        new Probe("never-added", CRect(0, 0, 10, 10), frame.get(), &log);
        // Built before the container and then moved into it, this probe could be reached both
        // through the container and through the frame, yet it must be deleted once.
        auto* early = new Probe("built-before-its-container", CRect(0, 0, 10, 10), frame.get(), &log);
        auto* container = new KxViewContainer(CRect(50, 20, 150, 90), nullptr, 1, frame.get());
        container->addControl(new Probe("child1", CRect(0, 0, 10, 10), frame.get(), &log), 5, 5);
        container->addControl(new Probe("child2", CRect(0, 0, 10, 10), frame.get(), &log), 25, 5);
        container->addControl(early, 45, 5);
        container->showModal(kModalCloseInside);
        EXPECT_EQ(frame->modalControl, container);
    }
    // Sorting leaves the order of deletion open, while a control deleted twice would still show up
    // as an extra entry.
    std::sort(log.deleted.begin(), log.deleted.end());
    const std::vector<std::string> expected = {"built-before-its-container", "child1", "child2", "never-added",
                                               "view"};
    EXPECT_EQ(log.deleted, expected);
}

TEST(KxFrame, DestructionGivesUpOnAModalThatWillNotCloseAfterEightTries) {
    ProbeLog log;
    // Counted outside the probe, which no longer exists when the number is checked.
    int looseFocusCalls = 0;
    {
        auto frame = makeFrame();
        auto* stubborn = new Probe("stubborn", CRect(0, 0, 10, 10), frame.get(), &log);
        frame->addView(stubborn);
        // The probe stays modal however often it is asked to let go. The limit of eight tries
        // keeps the frame's destructor from looping forever, and the probe is still deleted.
        stubborn->stayModal = true;
        stubborn->looseFocusCounter = &looseFocusCalls;
        stubborn->showModal(kModalAll);
    }
    EXPECT_EQ(looseFocusCalls, 8);
    EXPECT_EQ(log.deleted, std::vector<std::string>{"stubborn"});
}

class HookEditor : public KxEditorBase {
public:
    HookEditor() : KxEditorBase(nullptr) {}
    void preMouseDown() override { ++downs; }
    void preMouseMove() override { ++moves; }
    int downs = 0;
    int moves = 0;
};

TEST(KxFrame, TheEditorHearsOfEveryPressAndMoveBeforeTheyAreRouted) {
    // Declared before the frame so that it outlives the frame, which holds a pointer to it.
    HookEditor editor;
    auto frame = makeFrame(&editor);
    frame->injectMouseDown(CPoint(5, 5), kLButton);
    frame->injectMouseMoved(CPoint(6, 6), kLButton);
    frame->injectMouseMoved(CPoint(7, 6), kLButton);
    frame->injectMouseUp(CPoint(7, 6), kLButton);
    EXPECT_EQ(editor.downs, 1);
    EXPECT_EQ(editor.moves, 2);
    EXPECT_EQ(frame->getSystemInfo(), nullptr) << "no plug-in object";
    // A new editor starts with key 0 alone visible.
    EXPECT_EQ(editor.visibleKeyMask[0], 1u);
    editor.setKey(127, true);
    EXPECT_TRUE(editor.testKey(127));
    // Four words of 32 bits hold keys 0 to 127, so 128 is out of range and answers false.
    EXPECT_FALSE(editor.testKey(128));
    editor.grabAllKeys(true);
    EXPECT_TRUE(editor.grabAllKeysFlag);
}

TEST(KxFrame, GetViewAtLooksIntoContainersAndPassesOverEmptyPartsOfThem) {
    auto frame = makeFrame();
    auto* back = new Probe("back", CRect(0, 0, 200, 100), frame.get(), nullptr);
    frame->addView(back);
    auto* container = new KxViewContainer(CRect(50, 20, 150, 90), nullptr, 1, frame.get());
    auto* child = new Probe("child", CRect(0, 0, 10, 10), frame.get(), nullptr);
    container->addControl(child, 5, 5);
    frame->addView(container);
    // The child sits at 5, 5 inside a container at 50, 20 and so covers 55..65 by 25..35 in the
    // frame. The next point is inside the container but on no child, so the search goes on to the
    // view behind.
    EXPECT_EQ(frame->getViewAt(CPoint(57, 27)), child);
    EXPECT_EQ(frame->getViewAt(CPoint(120, 60)), back);
    EXPECT_EQ(frame->getViewAt(CPoint(200, 100)), back) << "edges included";
}

} // namespace
