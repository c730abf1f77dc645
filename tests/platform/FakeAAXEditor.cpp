/*
 * Builds a fixed drawing surface for the fake effect out of three views in one frame. Opening
 * creates the frame on the host's parent and adds a backdrop, a pad that changes colour on
 * presses, and a bitmap filled pixel by pixel. The pad stores its colour on a press and marks
 * itself invalid, so the change shows at the next draw. Closing drops the frame and allows a later
 * open.
 */
#include "FakeAAXEditor.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

namespace fakeaax {

namespace {

class Backdrop : public CView {
public:
    using CView::CView;
    void draw(CDrawContext* context) override {
        context->setFillColor(CColor{20, 30, 40, 255});
        context->fillRect(size);
        context->setFrameColor(CColor{255, 255, 255, 255});
        context->frameRect(CRect(10, 10, 390, 290));
        context->drawLine(CPoint(10, 150), CPoint(389, 150));
        context->setFontColor(CColor{255, 255, 255, 255});
        context->drawString("Zelvatrem", CRect(150, 100, 350, 130), false, kLeftText);
        setDirty(false);
    }
};

class Pad : public CView {
public:
    using CView::CView;
    void draw(CDrawContext* context) override {
        context->setFillColor(colour);
        context->fillRect(size);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint&, const long& buttons, unsigned) override {
        // kDoubleClick is tested before the buttons, so a press carrying both it and kLButton
        // turns blue and not green.
        if (buttons & kDoubleClick) colour = CColor{0, 0, 255, 255};
        else if (buttons & kRButton) colour = CColor{255, 0, 0, 255};
        else if (buttons & kLButton) colour = CColor{0, 255, 0, 255};
        invalid();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    CColor colour{128, 128, 128, 255};
};

class Checker : public CView {
public:
    // The view takes its own reference and gives it back in the destructor, so the caller may drop
    // its own at once.
    Checker(const CRect& r, CBitmap* b) : CView(r), bitmap(b) { bitmap->remember(); }
    ~Checker() override { bitmap->forget(); }
    void draw(CDrawContext* context) override {
        bitmap->draw(context, size);
        setDirty(false);
    }
    CBitmap* bitmap;
};

} // namespace

Editor::Editor() : AEffGUIEditor(nullptr) {
    rect = ERect{0, 0, kHeight, kWidth};
}

Editor::~Editor() { close(); }

bool Editor::open(void* parent, void* windowController) {
    // A second open while a frame exists is refused, so the first frame is not lost.
    if (frame != nullptr || parent == nullptr) return false;
    AEffEditor::open(parent, windowController);
    frame = new CFrame(CRect(0, 0, kWidth, kHeight), parent, this, windowController);
    frame->addView(new Backdrop(CRect(0, 0, kWidth, kHeight)));
    frame->addView(new Pad(CRect(20, 20, 120, 80)));
    CBitmap* bitmap = new CBitmap(*frame, 4, 4);
    unsigned char* bits = bitmap->allocatePixels();
    for (int i = 0; i < 16; ++i) {
        // Column plus row decides the shade: i = 5 is column 1, row 1, sum 2, so light; i = 1 sums
        // to 1, so dark.
        const bool light = ((i % 4) + (i / 4)) % 2 == 0;
        unsigned char* p = bits + i * 4; // A, R, G, B
        p[0] = 255;
        p[1] = light ? 250 : 0;
        p[2] = light ? 200 : 0;
        p[3] = light ? 0 : 90;
    }
    bitmap->setBitsDirty();
    frame->addView(new Checker(CRect(300, 200, 304, 204), bitmap));
    // Gives up the creator's reference; the Checker's keeps the bitmap alive.
    bitmap->forget();
    return true;
}

void Editor::close() {
    if (frame == nullptr) return;
    CFrame* f = frame;
    // Cleared before the frame is let go, so isOpen() already answers false during the teardown
    // and a repeated close() returns early.
    frame = nullptr;
    f->forget();
    AEffEditor::close();
}

} // namespace fakeaax
