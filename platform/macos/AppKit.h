// The AppKit stand-in the kit's host view runs on, headless and recorded: a
// reference-counted view tree (every view flipped: y grows downwards), a
// scroll view that magnifies its document view, windows with a first
// responder, a main screen of settable size or none, a single-line text field
// and a multi-line text view, actions sent along the responder chain, and
// recorded file drags.
//
// A host's parent view (HostParentView.h) becomes the content view of a
// window of the host's size. Once per main-loop turn (mainLoopTurn, which the
// host's view-timer wake-up runs) the queued events reach the views, the main
// dispatch queue and the run-loop timers run, then every view with a dirty
// area draws it into the record's pixels, at its magnification times the
// record's backing scale.
#pragma once

#include "NSObject.h"

#include <functional>
#include <string>
#include <vector>

struct KxHostParentView;

struct NSPoint {
    double x = 0, y = 0;
};
struct NSSize {
    double width = 0, height = 0;
};
struct NSRect {
    NSPoint origin;
    NSSize size;
};
inline NSRect NSMakeRect(double x, double y, double w, double h) { return NSRect{{x, y}, {w, h}}; }
inline bool NSEqualRects(const NSRect& a, const NSRect& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}
NSRect NSUnionRect(const NSRect& a, const NSRect& b);
NSRect NSIntersectionRect(const NSRect& a, const NSRect& b);
bool NSIsEmptyRect(const NSRect& r);
bool NSPointInRect(const NSPoint& p, const NSRect& r);

enum NSEventType {
    NSEventTypeLeftMouseDown,
    NSEventTypeLeftMouseUp,
    NSEventTypeRightMouseDown,
    NSEventTypeRightMouseUp,
    NSEventTypeOtherMouseDown,
    NSEventTypeOtherMouseUp,
    NSEventTypeMouseMoved,
    NSEventTypeLeftMouseDragged,
    NSEventTypeKeyDown,
    NSEventTypeKeyUp,
    NSEventTypeScrollWheel,
};

enum : unsigned {
    NSEventModifierFlagShift = 1u << 17,
    NSEventModifierFlagControl = 1u << 18,
    NSEventModifierFlagOption = 1u << 19,
    NSEventModifierFlagCommand = 1u << 20,
};

// Mac key codes the kit translates.
enum : unsigned short {
    kVK_ANSI_A = 0,
    kVK_ANSI_X = 7,
    kVK_ANSI_C = 8,
    kVK_ANSI_V = 9,
    kVK_ANSI_Z = 6,
    kVK_ANSI_RightBracket = 30,
    kVK_ANSI_Slash = 44,
    kVK_Return = 36,
    kVK_Tab = 48,
    kVK_Space = 49,
    kVK_Delete = 51,
    kVK_Escape = 53,
    kVK_ANSI_Keypad0 = 82,
    kVK_LeftArrow = 123,
    kVK_RightArrow = 124,
    kVK_DownArrow = 125,
    kVK_UpArrow = 126,
    kVK_Help = 114, // Insert on PC keyboards
    kVK_F2 = 120,
    kVK_PageDown = 121,
};

struct NSEvent {
    NSEventType type = NSEventTypeLeftMouseDown;
    NSPoint locationInWindow;
    int buttonNumber = 0;
    int clickCount = 1;
    unsigned modifierFlags = 0;
    unsigned short keyCode = 0;
    std::string characters; // UTF-8
    double deltaY = 0;
};

class NSView;
class NSWindow;

class NSColor {
public:
    double red = 0, green = 0, blue = 0, alpha = 1;
    static NSColor whiteColor() { return NSColor{1, 1, 1, 1}; }
};

// The layer behind a layer-backed view; only its background colour is kept.
class CALayer : public NSObject {
public:
    NSColor backgroundColor{0, 0, 0, 0};
};

class NSResponder : public NSObject {
public:
    // [main thread] all of these; the defaults pass the event on to the next responder.
    virtual void mouseDown(NSEvent* e);
    virtual void rightMouseDown(NSEvent* e);
    virtual void otherMouseDown(NSEvent* e);
    virtual void mouseUp(NSEvent* e);
    virtual void rightMouseUp(NSEvent* e);
    virtual void otherMouseUp(NSEvent* e);
    virtual void mouseDragged(NSEvent* e);
    virtual void mouseMoved(NSEvent* e);
    virtual void scrollWheel(NSEvent* e);
    virtual void keyDown(NSEvent* e);
    virtual void keyUp(NSEvent* e);
    // A key with Command, before keyDown; true when used.
    virtual bool performKeyEquivalent(NSEvent* e);
    // An action ("copy:", "undo:", ...) sent along the responder chain; true when performed.
    virtual bool tryToPerform(const std::string& action, NSObject* sender);
    virtual NSResponder* nextResponder() const { return nullptr; }
    virtual bool acceptsFirstResponder() const { return true; }
};

class NSView : public NSResponder {
public:
    explicit NSView(NSRect frame = NSRect());

    // [main thread] all of these.
    NSRect frame() const { return frameRect; }
    virtual void setFrame(NSRect r);
    NSRect bounds() const { return NSMakeRect(0, 0, frameRect.size.width, frameRect.size.height); }
    NSView* superview() const { return parent; }
    const std::vector<NSView*>& subviews() const { return children; }
    // The superview keeps a reference while the view is inside it.
    void addSubview(NSView* view);
    virtual void removeFromSuperview();
    NSWindow* window() const;
    NSResponder* nextResponder() const override;

    // Dirty area, in the view's coordinates.
    void setNeedsDisplayInRect(NSRect r);
    void setNeedsDisplay(bool on);
    bool needsDisplay() const { return !dirty.empty(); }
    // While drawRect runs: the rectangles being drawn.
    const std::vector<NSRect>& getRectsBeingDrawn() const { return drawing; }
    // Draws into the current graphics context (NSGraphicsContext).
    virtual void drawRect(NSRect dirtyRect);
    // Points in the window's coordinates and this view's.
    NSPoint convertPointFromWindow(NSPoint p) const;
    NSPoint convertPointToWindow(NSPoint p) const;
    // How much a unit of this view's coordinates measures in the window.
    double scaleInWindow() const;
    // The deepest view under p (the superview's coordinates), or null.
    NSView* hitTest(NSPoint p);
    // Recorded: the file drag a mouse-down starts.
    void dragFile(const std::string& path, NSRect fromRect, bool slideBack, NSEvent* event);

    // A hidden view is never hit by the mouse.
    bool isHidden() const { return hiddenFlag; }
    void setHidden(bool on) { hiddenFlag = on; }
    // setWantsLayer(true) gives the view a layer (kept while the view lives).
    void setWantsLayer(bool on);
    bool wantsLayer() const { return viewLayer != nullptr; }
    CALayer* layer() const { return viewLayer; }

    // Scale from this view's coordinates to its subviews' frames (a clip view's magnification).
    virtual double boundsScale() const { return 1.0; }

    // The main loop's display pass: draws the dirty parts of this tree.
    void displayIfNeeded(KxHostParentView* record);

protected:
    ~NSView() override;

private:
    friend class NSWindow;
    NSRect frameRect;
    NSView* parent = nullptr;
    NSWindow* ownWindow = nullptr; // set for a window's content view
    std::vector<NSView*> children;
    std::vector<NSRect> dirty;
    std::vector<NSRect> drawing;
    bool hiddenFlag = false;
    CALayer* viewLayer = nullptr;
};

class NSClipView : public NSView {
public:
    using NSView::NSView;
    double boundsScale() const override { return magnification; }
    NSView* documentView() const { return subviews().empty() ? nullptr : subviews().front(); }
    double magnification = 1.0;
};

class NSScrollView : public NSView {
public:
    explicit NSScrollView(NSRect frame);
    void setFrame(NSRect r) override;
    NSClipView* contentView() const { return clip; }
    void setDocumentView(NSView* view);
    NSView* documentView() const { return clip->documentView(); }
    double magnification() const { return clip->magnification; }
    void setMagnification(double m, NSPoint centeredAtPoint);

    bool autoresizesSubviews = true;
    bool hasBorder = true;
    bool hasVerticalScroller = true;
    bool hasHorizontalScroller = true;
    bool elasticityNone = false;
    bool zeroInsets = false;
    NSColor backgroundColor;
    NSPoint lastMagnificationCentre;

private:
    NSClipView* clip; // a subview
};

class NSWindow : public NSObject {
public:
    explicit NSWindow(NSRect frame);
    NSRect frame() const { return frameRect; }
    // Recorded (windowFrames); display and animate as asked.
    virtual void setFrame(NSRect r, bool display, bool animate);
    NSView* contentView() const { return content; }
    void setContentView(NSView* view);
    NSResponder* firstResponder() const { return responder; }
    bool makeFirstResponder(NSResponder* r);
    // Sends an event as the window does: mouse events to the view under the
    // pointer (moves and the release to the view that took the press), keys
    // to the first responder (a key with Command first as a key equivalent).
    void sendEvent(NSEvent* e);
    // A subtree leaves the window: it stops being first responder or mouse target.
    void forget(NSView* subtree);

    std::vector<NSRect> windowFrames;

protected:
    ~NSWindow() override;

private:
    NSRect frameRect;
    NSView* content = nullptr;
    NSResponder* responder = nullptr;
    NSView* mouseView = nullptr;
};

class NSScreen {
public:
    // [main thread] Null when there is no main screen.
    static NSScreen* mainScreen();
    NSRect frame() const { return frameRect; }
    NSRect frameRect;
};

// The single-line field the kit edits a text in.
class NSTextField : public NSView {
public:
    using NSView::NSView;
    std::string stringValue;
    // Return or Escape end the edit.
    std::function<void()> onEndEditing;
    void keyDown(NSEvent* e) override;
    bool tryToPerform(const std::string& action, NSObject* sender) override;
};

// The multi-line text editor: its string, its look, and the standard actions
// on a whole-text selection.
class NSTextView : public NSView {
public:
    using NSView::NSView;
    void keyDown(NSEvent* e) override;
    bool performKeyEquivalent(NSEvent* e) override;
    bool tryToPerform(const std::string& action, NSObject* sender) override;

    std::string string; // UTF-8
    std::string fontName;
    double fontSize = 12;
    NSColor backgroundColor, textColor, insertionPointColor;
    bool importsGraphics = true;
    bool allSelected = false;
    // Actions performed, in order ("copy:", "undo:", ...).
    std::vector<std::string> performed;
};

class NSApplication {
public:
    static NSApplication* sharedApplication();
    // [main thread] Ends the application's main loop (NSApplicationMain returns).
    void terminate(NSObject* sender);
    bool isTerminated() const { return terminated; }
    // [main thread, tests] Lets the application run again.
    void resetTermination() { terminated = false; }
    // [main thread] Sends an action to target, or with a null target along
    // the responder chain from the sender's window's first responder; true
    // when someone performed it.
    bool sendAction(const std::string& action, NSResponder* target, NSView* from);

private:
    bool terminated = false;
};

namespace kxmac {

struct DraggedFile {
    std::string path;
    NSRect fromRect;
    bool slideBack;
};

// [main thread] The main screen's size; none makes mainScreen() null. The
// stand-in starts with a 1920 x 1080 screen.
void setMainScreenSize(int width, int height);
void setNoMainScreen();

// [main thread] The view standing for a host's parent record (made on first
// use, in a window of the record's size); null for a null record or one of
// another version. It lives while it has subviews: one left empty is dropped
// by dropUnusedHostParents (which the kit calls when it lets its view go, and
// the main loop at the start of each turn).
NSView* hostParentView(void* record);
void dropUnusedHostParents();
// [main thread] Host parent views kept now.
int hostParentViewCount();

// [main thread] One turn of the main loop: queued events of every host
// parent, the main dispatch queue, the run-loop timers, then hostTimer (the
// host's view timer), then the display pass and the autorelease pool.
void mainLoopTurn(const std::function<void()>& hostTimer = {});

// [main thread, tests] What was dragged and sent.
std::vector<DraggedFile> draggedFiles();
std::vector<std::string> sentActions();
void clearAppKitRecords();
// [main thread] The pasteboard's text.
std::string pasteboardText();
void setPasteboardText(const std::string& text);

} // namespace kxmac

// The graphics context drawRect draws into: the record's pixels, and the
// transform from the drawing view's coordinates to device pixels.
struct NSGraphicsContext {
    static NSGraphicsContext* currentContext();
    unsigned char* pixels = nullptr;
    int pixelWidth = 0, pixelHeight = 0, stride = 0;
    double scale = 1.0;   // device pixels per unit of the view
    double originX = 0, originY = 0; // device position of the view's origin
};
