// The base of every widget of the library: a kit control that registers with
// its editor frame, is shown by page through the editor's visible-key mask,
// follows its bound value at every frame idle (update), shows info controls
// after the pointer has rested on it, can be shown modal on top of the frame,
// opens undo steps before user edits, and draws a drop shadow. Mouse handlers
// answer 0 (not implemented), 1 (handled, keep the pointer's moves and
// release), 2 (not handled) or 3 (handled, nothing more wanted).
// Everything here runs on the main (GUI) thread.
#pragma once

#include "CControl.h"
#include "CDrawContext.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CFontDesc;
class KxChunkableClass;
class KxFrame;
class KxPictureFont;
class KxUndoManager;

enum KxControlTypes : std::int32_t {
    kKxPlainControl = 0,
    kKxDisplay = 1,
    kKxKnob = 2,
    kKxOptionMenu = 3,
    kKxTextEdit = 5,
    kKxButton = 7,
    kKxImage = 8,
    kKxKeyboard = 9,
    kKxViewContainer = 10,
    kKxMenuHelper = 11,
    kKxMouseArea = 13,
};

// How a modal control takes presses and releases (see KxViewContainer.h).
enum KxModalMode : std::int32_t {
    kModalInsideOnly = 0,
    kModalAll = 1,
    kModalCloseOutside = 2,
    kModalCloseInside = 3,
    kModalCloseAnywhere = 4,
    kModalCloseOnRelease = 5,
    kModalReleaseOutsideCloses = 6,
    kModalPassOutside = 7,
    kModalPassOutside2 = 8,
    kModalCloseAndPass = 9,
    kModalNone = 10,
};

enum KxUndoMode : std::int32_t { undoNone = 0, undoParameter = 1, undoWholeState = 2 };

enum KxDrawFlags : std::int32_t {
    kKxDrawNoBackground = 1,
    kKxDrawBackColor = 2,
    kKxDrawBitmap = 4,
    kKxDrawShadow = 8,
    kKxDrawResizable = 16,
};

// [main thread] A bound float as the engine last wrote it: the engine's
// threads write it, the GUI polls it (relaxed, never torn).
inline float kxPollBound(const float* value) {
    return value != nullptr ? std::atomic_ref<float>(*const_cast<float*>(value)).load(std::memory_order_relaxed)
                            : 0.0f;
}

// A rectangle of width and height of `size` beside anchor: side 0 left, 1
// right (vertically centred), 2 above, 3 below (horizontally centred), gap
// pixels away, pulled back to x, y >= 0; other sides {0, 0, w, h}.
CRect calcPosition(int side, const CRect& anchor, const CRect& size, int gap);

class KxControl : public CControl {
public:
    KxControl(const CRect& size, CControlListener* listener, long tag, KxFrame* frame, CBitmap* background = nullptr);
    ~KxControl() override;

    // Kit operations with the library's meaning.
    void draw(CDrawContext* context) override { (void)context; }
    bool isDirty() const override;
    void setVisible(bool state) override;
    bool isVisible() const override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    void looseFocus() override;
    CView* newCopy() const override { return nullptr; }
    bool isTypeOf(const char* type) const override;

    // The library's own operations.
    virtual bool dropRequest(void** items, int type, int kind, CPoint& where, bool drop);
    virtual void doModal() {}
    virtual void showModal(KxModalMode mode, CPoint* where = nullptr, long id = 0, CRect* area = nullptr,
                           bool flag = false);
    virtual CRect getSizeDirect() const { return size; }
    // Places this (info) control beside anchor.
    virtual void autoPlacement(const CRect& anchor);
    virtual const char* getInfoText() { return "no info"; }
    virtual bool isViewContainer() const { return false; }
    virtual long getVirtualHeight() { return static_cast<long>(size.bottom - size.top); }
    // Per frame idle: subclasses re-read their bound values first.
    virtual void update(CDrawContext* context);
    // The view rectangle; the mouseable area is rect grown by mouseMargin.
    // (Hides the kit's two-argument form, which keeps the mouseable area.)
    virtual void setViewSize(CRect rect);
    virtual void setViewAndMouseSize(CRect rect);
    // Inside a view container rect's corner is a position relative to it.
    virtual void setViewAndMouseSizeVCAware(CRect rect);
    virtual void addMenu(KxControl* menu) { (void)menu; }
    virtual void setAdditionalID(long id) { (void)id; }
    virtual void setAdditionalIDOffset(long offset) { (void)offset; }
    virtual long getAdditionalID() { return -1; }
    virtual long getAdditionalIDOffset() { return -1; }
    virtual void setMouseOverControl(KxControl* info);
    virtual void setMouseControl(KxControl* info);
    // Image controls carry a placement rectangle that moves with them; null for others.
    virtual CRect* getPlacementRect() { return nullptr; }

    // The control's key is set in the mask (always, without a mask).
    bool keyBitSet() const;
    void updateInfo();
    void showInfo();
    void hideInfo();
    // Undo step before a user change, by undoMode; nothing without a frame,
    // plug-in context or undo manager.
    void KxBeginEdit();
    void KxBeginEditChunkClass(KxChunkableClass* object);
    bool getVCRelatedPosition(int& x, int& y);
    void fixPosition();
    void adjustAlignment(int mode, int a, int b, float f);
    bool checkForOverlapAndFail(const CRect& r);
    void setRectDirty(CRect r, bool unused);
    void drawShadow(CDrawContext* context, CRect* r);

    KxFrame* frame;
    CColor backColor;
    CColor fontColor;
    float fontSpace = 0.0f;
    std::int32_t mouseMargin[4] = {0, 0, 0, 0}; // left, top, right, bottom
    KxControl* previousModal = nullptr;
    std::int32_t undoMode = undoNone;
    KxPictureFont* pictureFont = nullptr;
    std::uint32_t* visibleKeyMask = nullptr; // four words: the editor's 128 keys
    CFontDesc* font = nullptr;
    std::vector<KxControl*> mouseOverControls; // in-place info controls (not owned)
    std::vector<KxControl*> mouseControls;     // auto-placed info controls (not owned)
    std::int32_t drawFlags = kKxDrawNoBackground;
    std::int32_t visibleKey = 0;
    KxControlTypes controlType = kKxPlainControl;
    std::int32_t fontSize = 0;
    std::int64_t infoHideTime = -1;
    std::int64_t infoShowTime = -1;
    std::int32_t shadowAlpha = 128;
    std::int32_t shadowAlphaStep = -20;
    std::int32_t shadowWidth = 5;
    bool visible = true;
    bool alphaDraw = false;
    bool sendBeginEndEdit = true;
    bool infoShown = false;
    bool autoPlace = true;

protected:
    KxUndoManager* undoManager() const;
};
