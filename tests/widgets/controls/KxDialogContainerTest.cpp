// The dialog and the offscreen container on the widget rig: the dialog's box,
// its press forwarding and its tick without a draw context; the container's
// one-time drawing, its coordinates for presses and its fixed place.
#include "KxDialog.h"
#include "KxOffScreenContainer.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace {

// A child that fills its rectangle and records where presses reach it.
class Patch : public KxControl {
public:
    // In answer(answer) the outer name is the member and the inner one the parameter. The answer
    // tells the parent whether to go on to its next child, so tests pick it per patch.
    Patch(const CRect& r, KxFrame* frame, CColor c, CMouseEventResult answer = kMouseEventHandled)
        : KxControl(r, nullptr, 0, frame), colour(c), answer(answer) {}
    void draw(CDrawContext* context) override {
        context->setFillColor(colour);
        context->fillRect(size);
        // Without this the patch would still count as dirty after it has been painted.
        setDirty(false);
    }
    // The point is kept exactly as the parent passed it, so presses shows which coordinates the
    // parent uses for its children.
    CMouseEventResult onMouseDown(CPoint& where, const long&, unsigned) override {
        presses.push_back(where);
        return answer;
    }
    CColor colour;
    CMouseEventResult answer;
    std::vector<CPoint> presses;
};

} // namespace

TEST(KxOffScreenContainer, ChildrenAreDrawnOnceAndNotAgain) {
    WidgetRig rig(120, 80);
    auto* container = new KxOffScreenContainer(CRect(20, 20, 80, 60), nullptr, 0, rig.frame.get());
    // The child's rectangle counts from the container's own corner: (0, 0, 30, 20) appears in the
    // frame at (20, 20, 50, 40).
    auto* patch = new Patch(CRect(0, 0, 30, 20), rig.frame.get(), stripColour(1));
    container->addControls(patch);
    rig.frame->addView(container);
    rig.idle();
    EXPECT_EQ(rig.pixel(CPoint(20, 20)), stripColour(1));
    // Right and bottom edges are exclusive, so the child's last pixel is 20 + 30 - 1 = 49 across
    // and 20 + 20 - 1 = 39 down; (50, 40) is the first one past it.
    EXPECT_EQ(rig.pixel(CPoint(49, 39)), stripColour(1));
    EXPECT_EQ(rig.pixel(CPoint(50, 40)), kBlackCColor) << "the offscreen image's black";
    patch->colour = stripColour(2);
    // Both the child and the container are marked, so an unchanged pixel means the finished image
    // was shown again, not that a redraw was never asked for.
    patch->setDirty(true);
    container->invalid();
    rig.idle();
    EXPECT_EQ(rig.pixel(CPoint(20, 20)), stripColour(1)) << "a child changed later is not redrawn";
}

TEST(KxOffScreenContainer, APressAtItsCornerReachesTheChildrenAtTheOrigin) {
    WidgetRig rig(120, 80);
    auto* container = new KxOffScreenContainer(CRect(20, 20, 80, 60), nullptr, 0, rig.frame.get());
    // The three patches share one rectangle and differ in their answers: the first declines, so
    // the search goes on; the second accepts, so it ends there.
    auto* first = new Patch(CRect(0, 0, 30, 20), rig.frame.get(), stripColour(1), kMouseEventNotHandled);
    auto* second = new Patch(CRect(0, 0, 30, 20), rig.frame.get(), stripColour(2),
                             kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    auto* third = new Patch(CRect(0, 0, 30, 20), rig.frame.get(), stripColour(3));
    for (Patch* p : {first, second, third}) container->addControls(p);
    rig.frame->addView(container);
    // The container subtracts its corner before it asks the children: (20, 20) - (20, 20) = (0,
    // 0). The second patch's answer comes back unchanged.
    EXPECT_EQ(rig.press(CPoint(20, 20)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(first->presses, std::vector<CPoint>{CPoint(0, 0)});
    EXPECT_EQ(second->presses, std::vector<CPoint>{CPoint(0, 0)});
    EXPECT_TRUE(third->presses.empty()) << "the first child that handles the press ends the search";

    // With no child to ask, the container still answers that the press is handled, unlike the
    // dialog, which declines when it has no children.
    KxOffScreenContainer empty(CRect(0, 0, 10, 10), nullptr, 0, nullptr);
    CPoint p(5, 5);
    EXPECT_EQ(empty.onMouseDown(p, kLButton, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
}

TEST(KxOffScreenContainer, SetViewSizeChangesNothing) {
    KxOffScreenContainer container(CRect(20, 20, 80, 60), nullptr, 0, nullptr);
    // The new size is ignored by both the view rectangle and the mouse rectangle.
    container.setViewSize(CRect(0, 0, 200, 100));
    EXPECT_EQ(container.getViewSize(), CRect(20, 20, 80, 60));
    EXPECT_EQ(container.getMouseableArea(), CRect(20, 20, 80, 60));
}

TEST(KxOffScreenContainer, ChildrenGoWithItWhicheverWasMadeFirst) {
    // Children made before the container are deleted by it, not again by the frame.
    ProbeLog log;
    {
        // The rig lives in an inner scope so that its end deletes the frame and the views before
        // the log is read. The log stands outside because the probes write to it while they are
        // being deleted.
        WidgetRig rig(120, 80);
        auto* early = new Probe("early", CRect(0, 0, 10, 10), rig.frame.get(), &log);
        auto* container = new KxOffScreenContainer(CRect(20, 20, 80, 60), nullptr, 0, rig.frame.get());
        container->addControls(early);
        container->addControls(new Probe("late", CRect(0, 0, 10, 10), rig.frame.get(), &log));
        rig.frame->addView(container);
    }
    // Each name must appear once, in the order added; a second deletion of early would put its
    // name here twice.
    EXPECT_EQ(log.deleted, (std::vector<std::string>{"early", "late"}));
}

TEST(KxDialog, WithoutChildrenItDrawsAGreenBoxInARedFrameAndTakesNoPress) {
    WidgetRig rig(120, 80);
    CRect r(10, 10, 60, 40);
    auto* dialog = new KxDialog(r, nullptr, 0, rig.frame.get());
    rig.frame->addView(dialog);
    // The box covers x 10 to 59 and y 10 to 39. Its frame is one pixel wide, so (11, 11) and (58,
    // 38) are the outermost green corners.
    EXPECT_EQ(rig.pixel(CPoint(10, 10)), kRedCColor);
    EXPECT_EQ(rig.pixel(CPoint(59, 39)), kRedCColor);
    EXPECT_EQ(rig.pixel(CPoint(11, 11)), kGreenCColor);
    EXPECT_EQ(rig.pixel(CPoint(58, 38)), kGreenCColor);
    for (const long buttons : {long(kLButton), long(kRButton)}) {
        CPoint p(30, 20);
        EXPECT_EQ(dialog->onMouseDown(p, buttons, 0), kMouseEventNotHandled);
    }
}

TEST(KxDialog, APressGoesToTheFirstChildHit) {
    WidgetRig rig(120, 80);
    CRect r(10, 10, 110, 70);
    auto* dialog = new KxDialog(r, nullptr, 0, rig.frame.get());
    // This patch starts at (80, 50), away from the press at (30, 30), so the hit test must pass it
    // over.
    auto* missed = new Patch(CRect(80, 50, 100, 60), rig.frame.get(), stripColour(1));
    auto* first = new Patch(CRect(20, 20, 60, 40), rig.frame.get(), stripColour(2),
                            kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    auto* second = new Patch(CRect(20, 20, 60, 40), rig.frame.get(), stripColour(3));
    // The null entry comes first on purpose: drawing and the press search must both step over it,
    // and childCount still counts it.
    KxControl* children[] = {nullptr, missed, first, second};
    // The dialog keeps a pointer to this local array rather than its own list, so the array must
    // stay alive as long as childCount is not zero.
    dialog->children = children;
    dialog->childCount = 4;
    rig.frame->addView(dialog);
    EXPECT_EQ(rig.pixel(CPoint(30, 30)), stripColour(3)) << "children draw in order over the box";
    CPoint p(30, 30);
    EXPECT_EQ(dialog->onMouseDown(p, kLButton, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(missed->presses.empty());
    // The point arrives in frame coordinates, not shifted by the dialog's corner at (10, 10); the
    // offscreen container does shift it.
    EXPECT_EQ(first->presses, std::vector<CPoint>{CPoint(30, 30)});
    EXPECT_TRUE(second->presses.empty());
    dialog->childCount = 0; // the array goes before the frame
}

TEST(KxDialog, ADirtyDialogTickedWithoutAContextDrawsAtTheNextDraw) {
    WidgetRig rig(120, 80);
    CRect r(10, 10, 60, 40);
    auto* dialog = new KxDialog(r, nullptr, 0, rig.frame.get());
    auto* patch = new Patch(CRect(20, 20, 40, 30), rig.frame.get(), stripColour(1));
    KxControl* children[] = {patch};
    dialog->children = children;
    dialog->childCount = 1;
    rig.frame->addView(dialog);
    // This tick draws the dialog once, so the colour change below can show up only through a later
    // draw.
    rig.idle();
    patch->colour = stripColour(2);
    dialog->setDirty(true);
    // A tick with no context must leave the dirty mark in place; clearing it here would lose the
    // redraw, and the pixel would keep the first colour.
    dialog->update(nullptr);
    EXPECT_TRUE(dialog->isDirty()) << "nothing to draw into yet";
    rig.idle();
    EXPECT_EQ(rig.pixel(CPoint(25, 25)), stripColour(2));
    EXPECT_FALSE(dialog->isDirty());
    // Locals are destroyed in reverse order, so the array is gone before the rig deletes the
    // dialog; a count of zero leaves the dialog nothing to read from it.
    dialog->childCount = 0;
}
