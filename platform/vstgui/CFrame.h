// The kit's frame: the top view of an editor window. Headless here: the
// window is an image of the frame's size that the frame draws into (its back
// buffer), events are injected by calling the frame (inject* set the current
// mouse location and buttons first, as a window would), and what a window
// would show can be written out as PNG.
//
// - The modal view, when set, receives every mouse event; otherwise the
//   container's routing applies (CViewContainer.h). A press outside the focus
//   view takes the focus away from it.
// - Keys go to the focus view, then the modal view; an unused tab key moves
//   the focus to the next view that wants it (backwards with Shift); -1 when
//   nobody takes a key.
// - idle() advances the tick count, invalidates the dirty views and draws the
//   invalidated area into the back buffer; invalidated and drawn rectangles and
//   cursor changes are recorded for tests.
// - Given a system window (the host's parent view), the frame shows itself in
//   a host view made there (KxCocoaGlue.h): invalidations mark the host view,
//   which draws when the host's main loop displays it; the back buffer is
//   then drawn only when written out. Control with +, - and keypad 0 (or '0')
//   step the editor's scale (AEffGUIEditor::setScaleFactor).
#pragma once

#include "CViewContainer.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class AEffGUIEditor;
class CDrawContext;

// What the frame asks of the editor it belongs to.
class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;
    // [main thread]
    virtual void doIdleStuff() {}
    virtual long getKnobMode() const { return 0; }
    virtual void beginEdit(long index) { (void)index; }
    virtual void endEdit(long index) { (void)index; }
    virtual CFrame* getFrame() const { return frame; }
    // [any thread] The plug-in object's program-loader flag, when the editor
    // has one: while it is set, the host view posts its redraws to the main
    // queue. It must outlive every window of the editor.
    virtual const std::atomic<std::int32_t>* programLoaderFlag() const { return nullptr; }

protected:
    CFrame* frame = nullptr;
};

// Told when the pointer enters or leaves a view (not used by the kit itself).
class IMouseObserver {
public:
    virtual ~IMouseObserver() = default;
    virtual void onMouseEntered(CView* view, CFrame* frame) = 0;
    virtual void onMouseExited(CView* view, CFrame* frame) = 0;
};

class CFrame : public CViewContainer {
public:
    // [main thread] A frame of size's width and height at the origin.
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor,
           void* systemWindowController = nullptr);
    ~CFrame() override;

    // [main thread] all of these.
    virtual bool open(void* systemWindow = nullptr);
    virtual bool close();
    virtual bool isOpen() const { return openFlag; }
    virtual void idle();
    virtual void doIdleStuff();
    virtual unsigned long getTicks() const { return ticks; }
    virtual long getKnobMode() const;
    virtual bool setPosition(CCoord x, CCoord y);
    virtual bool getPosition(CCoord& x, CCoord& y) const;
    virtual bool setSize(CCoord width, CCoord height);
    virtual bool getSize(CRect* rect) const;
    virtual bool getSize(CRect& rect) const { return getSize(&rect); }
    virtual long setModalView(CView* view);
    virtual CView* getModalView() const { return modalView; }
    virtual void beginEdit(long index);
    virtual void endEdit(long index);
    // false until the first injected event.
    virtual bool getCurrentMouseLocation(CPoint& where) const;
    virtual long getCurrentMouseButtons() const { return mouseButtons; }
    virtual void setCursor(CCursorType type);
    virtual void setFocusView(CView* view);
    virtual CView* getFocusView() const { return focusView; }
    virtual void onViewRemoved(CView* view);
    virtual void setDropActive(bool state) { dropActive = state; }
    virtual bool isDropActive() const { return dropActive; }
    virtual void setOpenFlag(bool state) { openFlag = state; }
    virtual bool getOpenFlag() const { return openFlag; }
    // rect in frame coordinates.
    virtual void invalidate(const CRect& rect);
    virtual IMouseObserver* getMouseObserver() const { return mouseObserver; }
    virtual void setMouseObserver(IMouseObserver* observer) { mouseObserver = observer; }
    VSTGUIEditorInterface* getEditor() const override { return editor; }
    void* getSystemWindowController() const { return systemWindowController; }
    // The host's parent view given at construction, and the host view made in it.
    void* getSystemWindow() const { return systemWindow; }
    void* getPlatformView() const { return platformView; }

    // Host view and scaling.
    // Drops the host view and, with a system window, makes a new one.
    void recreateNSView();
    // Magnifies the host view to the editor's scale; the window grows by dw, dh.
    void reinit(int dw, int dh);
    void getScreenSize(int* width, int* height);
    // Links and content files.
    bool openManual(const char* name);
    // https addresses only.
    bool openWeblink(const char* url);
    bool isZoomSupported() const { return true; }
    bool needsDownloadFromCloud(const char* path);
    bool startCloudDownloadIfNeeded(const char* path);

    // A file a widget wants dragged out of the editor; the host view's next
    // mouse-down starts the drag and clears it.
    std::string dragFilePath;

    void invalidRect(CRect rect) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    bool isTypeOf(const char* type) const override;

    // Headless window.
    // The back buffer: what the window shows.
    CDrawContext* getBackBuffer() const { return backBuffer; }
    // Draws everything invalidated so far into the back buffer.
    void updateWindow();
    // Draws the whole frame into the back buffer.
    void redrawAll();
    // Draws what is pending and writes the back buffer; false on failure.
    bool writePNG(const char* path);

    // Events as a window delivers them: the current location and buttons are
    // set, then the frame's handler runs.
    CMouseEventResult injectMouseDown(CPoint where, long buttons, unsigned pointerIndex = 0);
    CMouseEventResult injectMouseUp(CPoint where, long buttons, unsigned pointerIndex = 0);
    CMouseEventResult injectMouseMoved(CPoint where, long buttons, unsigned pointerIndex = 0);
    bool injectWheel(CPoint where, float distance, long buttons = 0);
    long injectKeyDown(VstKeyCode key);
    long injectKeyUp(VstKeyCode key);
    void setCurrentMouseLocation(const CPoint& where, long buttons);

    // Records for tests.
    const std::vector<CRect>& invalidatedRects() const { return invalidated; }
    const std::vector<CRect>& drawnRects() const { return drawn; }
    const std::vector<int>& cursorHistory() const { return cursors; }
    int getCursor() const { return cursors.empty() ? kCursorDefault : cursors.back(); }
    void clearRecords();

protected:
    void childRemoved(CView* view) override;

private:
    VSTGUIEditorInterface* editor = nullptr;
    void* systemWindowController = nullptr;
    void* systemWindow = nullptr;
    void* platformView = nullptr;
    CDrawContext* backBuffer = nullptr;
    CView* modalView = nullptr;
    CView* focusView = nullptr;
    IMouseObserver* mouseObserver = nullptr;
    CRect pending;
    std::vector<CRect> invalidated;
    std::vector<CRect> drawn;
    std::vector<int> cursors;
    CPoint mouseLocation;
    long mouseButtons = 0;
    bool mouseKnown = false;
    unsigned long ticks = 0;
    bool openFlag = false;
    bool dropActive = false;
};
