/*
 * Gives views, windows, text widgets and the application object their behaviour, driven by records
 * that the host owns. hostParentView turns a record into a window with a content view; on each
 * mainLoopTurn the record's events go through sendEvent and hit testing to the views, queued work
 * runs, and views marked dirty draw into the record's pixels. Superviews hold a reference to their
 * children, while a window's first responder and pressed view are plain pointers that forget must
 * clear. Screen size, pasteboard and the logs of drags and actions sit in one process-wide state
 * without a lock, so calls must not overlap between threads.
 */
#include "AppKit.h"

#include "CFRunLoop.h"
#include "Dispatch.h"
#include "HostParentView.h"
#include "Utf8.h"

#include <algorithm>
#include <map>

NSRect NSUnionRect(const NSRect& a, const NSRect& b) {
    // An empty rectangle adds nothing, not even its origin, so a union can be built up from a
    // default NSRect as displayIfNeeded does.
    if (NSIsEmptyRect(a)) return b;
    if (NSIsEmptyRect(b)) return a;
    const double l = std::min(a.origin.x, b.origin.x), t = std::min(a.origin.y, b.origin.y);
    const double r = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double btm = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return NSMakeRect(l, t, r - l, btm - t);
}

NSRect NSIntersectionRect(const NSRect& a, const NSRect& b) {
    const double l = std::max(a.origin.x, b.origin.x), t = std::max(a.origin.y, b.origin.y);
    const double r = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double btm = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    // Rectangles that merely touch share no area and give the zero rectangle, not a sliver of zero
    // width at the shared edge.
    if (r <= l || btm <= t) return NSRect();
    return NSMakeRect(l, t, r - l, btm - t);
}

// Written as a negated test so that a NaN width or height counts as empty too; negative sizes do
// as well.
bool NSIsEmptyRect(const NSRect& r) { return !(r.size.width > 0 && r.size.height > 0); }

bool NSPointInRect(const NSPoint& p, const NSRect& r) {
    // Half-open, so a point on the border of two adjoining views belongs to one of them: with
    // frames 0 to 10 and 10 to 20, x = 10 falls in the second.
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width &&
           p.y < r.origin.y + r.size.height;
}

namespace {

// The current context is non-null just while a drawRect runs; displayIfNeeded puts it there and
// restores the previous one.
struct AppKitState {
    int screenWidth = 1920;
    int screenHeight = 1080;
    bool hasScreen = true;
    std::vector<kxmac::DraggedFile> drags;
    std::vector<std::string> actions;
    std::string pasteboard;
    NSGraphicsContext* current = nullptr;
};

AppKitState& appKit() {
    static AppKitState s;
    return s;
}

// Removes one UTF-8 code point from the end. Continuation bytes (10xxxxxx) are popped until the
// byte that starts the character goes too: for C3 A9, A9 is dropped and the loop goes on, then C3
// is dropped and it stops. An empty string stays as it is.
void eraseLastCharacter(std::string& s) {
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

// Judges by the first byte: control characters such as tab (0x09) and DEL are refused, while the
// lead byte of a multi-byte character is above 0x7F and passes.
bool typable(const std::string& chars) {
    return !chars.empty() && static_cast<unsigned char>(chars[0]) >= 0x20 && chars[0] != 0x7F;
}

} // namespace

// Responder defaults: pass on.
void NSResponder::mouseDown(NSEvent* e) {
    // A view that does not override a handler hands the event to its superview, and so on up; at a
    // root view the chain ends and the event is dropped.
    if (NSResponder* n = nextResponder()) n->mouseDown(e);
}
void NSResponder::rightMouseDown(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->rightMouseDown(e);
}
void NSResponder::otherMouseDown(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->otherMouseDown(e);
}
void NSResponder::mouseUp(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->mouseUp(e);
}
void NSResponder::rightMouseUp(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->rightMouseUp(e);
}
void NSResponder::otherMouseUp(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->otherMouseUp(e);
}
void NSResponder::mouseDragged(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->mouseDragged(e);
}
void NSResponder::mouseMoved(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->mouseMoved(e);
}
void NSResponder::scrollWheel(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->scrollWheel(e);
}
void NSResponder::keyDown(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->keyDown(e);
}
void NSResponder::keyUp(NSEvent* e) {
    if (NSResponder* n = nextResponder()) n->keyUp(e);
}
// These two do not climb: sendEvent and sendAction walk the chain themselves and take false to
// mean "ask the next one".
bool NSResponder::performKeyEquivalent(NSEvent*) { return false; }
bool NSResponder::tryToPerform(const std::string&, NSObject*) { return false; }

NSView::NSView(NSRect frame) : frameRect(frame) {}

NSView::~NSView() {
    if (viewLayer != nullptr) viewLayer->release();
    // Children can outlive this view when others hold references, so their parent pointer is
    // cleared before the reference is given up.
    for (NSView* child : children) {
        child->parent = nullptr;
        child->release();
    }
}

void NSView::setFrame(NSRect r) { frameRect = r; }

void NSView::setWantsLayer(bool on) {
    // Turning the wish off keeps an existing layer; it is released with the view.
    if (on && viewLayer == nullptr) viewLayer = new CALayer;
}

void NSView::addSubview(NSView* view) {
    if (view == nullptr || view == this) return;
    // Retained before leaving the old superview, whose reference may be the last one. This
    // reference then becomes the new superview's. Adding a view to the parent it already has moves
    // it to the end, which is the front.
    view->retain();
    if (view->parent != nullptr) view->removeFromSuperview();
    view->parent = this;
    children.push_back(view);
}

void NSView::removeFromSuperview() {
    NSView* p = parent;
    if (p == nullptr) return;
    // Must come before the view is detached: both window() and forget follow the parent pointers,
    // and afterwards the window could no longer be reached from here.
    if (NSWindow* w = window()) w->forget(this);
    p->children.erase(std::remove(p->children.begin(), p->children.end(), this), p->children.end());
    parent = nullptr;
    release(); // the superview's reference; may be the last
}

NSWindow* NSView::window() const {
    const NSView* v = this;
    while (v->parent != nullptr) v = v->parent;
    // The root of a tree is the one that knows its window, so a view in a detached tree gets null.
    return v->ownWindow;
}

NSResponder* NSView::nextResponder() const { return parent; }

void NSView::setNeedsDisplayInRect(NSRect r) {
    // Clipped to the view's own area; a mark wholly outside leaves no trace and causes no drawing.
    r = NSIntersectionRect(r, bounds());
    if (NSIsEmptyRect(r)) return;
    dirty.push_back(r);
}

void NSView::setNeedsDisplay(bool on) {
    // The whole bounds replace the smaller marks, since they cover them all. With false the
    // pending marks are withdrawn.
    dirty.clear();
    if (on) dirty.push_back(bounds());
}

void NSView::drawRect(NSRect) {}

namespace {

// Window position of a view's origin and the window size of its unit.
void transformOf(const NSView* v, double& scale, double& ox, double& oy) {
    if (v->superview() == nullptr) {
        scale = v->boundsScale();
        ox = v->frame().origin.x;
        oy = v->frame().origin.y;
        return;
    }
    double ps, px, py;
    // A frame is given in the superview's units, so its origin is scaled by everything above it,
    // while the view's own scale applies to what lies inside. With a root at (10, 20) of scale 2
    // and a child at (5, 5) of scale 1, the child's origin is (20, 30) and its scale 2, so its
    // point (3, 3) lands at (26, 36).
    transformOf(v->superview(), ps, px, py);
    ox = px + ps * v->frame().origin.x;
    oy = py + ps * v->frame().origin.y;
    scale = ps * v->boundsScale();
}

} // namespace

NSPoint NSView::convertPointFromWindow(NSPoint p) const {
    double s, ox, oy;
    transformOf(this, s, ox, oy);
    // The inverse of convertPointToWindow; it divides by the accumulated scale, which therefore
    // must not be zero.
    return NSPoint{(p.x - ox) / s, (p.y - oy) / s};
}

NSPoint NSView::convertPointToWindow(NSPoint p) const {
    double s, ox, oy;
    transformOf(this, s, ox, oy);
    return NSPoint{ox + s * p.x, oy + s * p.y};
}

double NSView::scaleInWindow() const {
    double s, ox, oy;
    transformOf(this, s, ox, oy);
    return s;
}

NSView* NSView::hitTest(NSPoint p) {
    // The point comes in the superview's coordinates, like the frame. A hidden view, or one the
    // point misses, rules out its whole subtree, even children that reach beyond its frame.
    if (hiddenFlag || !NSPointInRect(p, frameRect)) return nullptr;
    const double s = boundsScale();
    const NSPoint q{(p.x - frameRect.origin.x) / s, (p.y - frameRect.origin.y) / s};
    // Later children lie in front, so they are asked first; the deepest hit wins, and the view
    // itself answers when no child does.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (NSView* hit = (*it)->hitTest(q)) return hit;
    return this;
}

void NSView::dragFile(const std::string& path, NSRect fromRect, bool slideBack, NSEvent*) {
    appKit().drags.push_back({path, fromRect, slideBack});
}

void NSView::displayIfNeeded(KxHostParentView* record) {
    if (!dirty.empty() && record != nullptr && record->pixels != nullptr) {
        NSGraphicsContext context;
        context.pixels = record->pixels;
        context.pixelWidth = record->pixelWidth;
        context.pixelHeight = record->pixelHeight;
        context.stride = record->stride;
        double s, ox, oy;
        transformOf(this, s, ox, oy);
        const double backing = record->backingScale > 0 ? record->backingScale : 1.0;
        // Scale and origin go from window units to pixels: a view scaled by 2 on a backing of 2
        // draws 4 pixels per unit.
        context.scale = s * backing;
        context.originX = ox * backing;
        context.originY = oy * backing;
        // The marks move to a separate list, so a mark made by drawRect does not alter the list
        // being drawn.
        drawing.swap(dirty);
        dirty.clear();
        NSRect all;
        for (const NSRect& r : drawing) all = NSUnionRect(all, r);
        NSGraphicsContext* before = appKit().current;
        appKit().current = &context;
        // Keeps the object alive until its members have been read for the last time.
        retain(); // drawing may remove the view
        drawRect(all);
        appKit().current = before;
        drawing.clear();
        ++record->drawCount;
        // Worked out before the release, which may delete the view. A view that is now neither in
        // a superview nor a window's content must not go on to its children.
        const bool gone = parent == nullptr && ownWindow == nullptr;
        release();
        if (gone) return;
    }
    dirty.clear();
    // Drawing a child can add, remove or free its siblings, so the walk uses a retained copy. The
    // parent check skips those taken out or moved elsewhere in the meantime.
    const std::vector<NSView*> now = children;
    for (NSView* child : now) child->retain();
    for (NSView* child : now) {
        if (child->parent == this) child->displayIfNeeded(record);
        child->release();
    }
}

NSGraphicsContext* NSGraphicsContext::currentContext() { return appKit().current; }

NSScrollView::NSScrollView(NSRect frame) : NSView(frame) {
    clip = new NSClipView(bounds());
    addSubview(clip);
    // The clip view now lives by its superview's reference; the one from its creation is handed
    // back, and the plain pointer stays valid while it remains a subview.
    clip->release();
}

void NSScrollView::setFrame(NSRect r) {
    NSView::setFrame(r);
    clip->setFrame(bounds());
}

void NSScrollView::setDocumentView(NSView* view) {
    while (!clip->subviews().empty()) clip->subviews().back()->removeFromSuperview();
    if (view != nullptr) clip->addSubview(view);
}

void NSScrollView::setMagnification(double m, NSPoint centre) {
    // Refuses zero, negative values and NaN, since coordinate conversion divides by this scale.
    if (!(m > 0)) return;
    clip->magnification = m;
    // The centre is just recorded; no scroll position is derived from it.
    lastMagnificationCentre = centre;
    clip->setNeedsDisplay(true);
}

NSWindow::NSWindow(NSRect frame) : frameRect(frame) {}

NSWindow::~NSWindow() {
    if (content != nullptr) {
        // Someone else may still hold the content view, and its window() must not lead to a
        // destroyed window.
        content->ownWindow = nullptr;
        content->release();
    }
}

void NSWindow::setFrame(NSRect r, bool, bool) {
    frameRect = r;
    windowFrames.push_back(r);
}

void NSWindow::setContentView(NSView* view) {
    // The new view is retained before the old one is released, so passing the present content view
    // again does not destroy it.
    if (view != nullptr) view->retain();
    if (content != nullptr) {
        forget(content);
        content->ownWindow = nullptr;
        content->release();
    }
    content = view;
    if (content != nullptr) content->ownWindow = this;
}

bool NSWindow::makeFirstResponder(NSResponder* r) {
    // A refusal leaves the previous responder in place; null is accepted and clears it. No
    // reference is taken, which is why forget has to run whenever a view leaves the window.
    if (r != nullptr && !r->acceptsFirstResponder()) return false;
    responder = r;
    return true;
}

void NSWindow::forget(NSView* subtree) {
    auto inside = [subtree](NSResponder* r) {
        // Climbs from the responder or pressed view towards the root, so both are dropped when
        // they lie anywhere inside the departing subtree. A null or a responder that is not a view
        // counts as outside.
        for (auto* v = dynamic_cast<NSView*>(r); v != nullptr; v = v->superview())
            if (v == subtree) return true;
        return false;
    };
    if (inside(responder)) responder = nullptr;
    if (inside(mouseView)) mouseView = nullptr;
}

void NSWindow::sendEvent(NSEvent* e) {
    if (e == nullptr || content == nullptr) return;
    switch (e->type) {
    case NSEventTypeLeftMouseDown:
    case NSEventTypeRightMouseDown:
    case NSEventTypeOtherMouseDown: {
        NSView* hit = content->hitTest(e->locationInWindow);
        // Remembered before the handler runs: drags and the release go to the pressed view even
        // when the pointer has left it, and a handler that removes the view clears this again
        // through forget.
        mouseView = hit;
        if (hit == nullptr) return;
        if (e->type == NSEventTypeLeftMouseDown) hit->mouseDown(e);
        else if (e->type == NSEventTypeRightMouseDown) hit->rightMouseDown(e);
        else hit->otherMouseDown(e);
        return;
    }
    case NSEventTypeLeftMouseUp:
    case NSEventTypeRightMouseUp:
    case NSEventTypeOtherMouseUp: {
        NSView* target = mouseView != nullptr ? mouseView : content->hitTest(e->locationInWindow);
        // The capture ends before the handler runs, so the handler may remove the view. Releasing
        // any button ends it.
        mouseView = nullptr;
        if (target == nullptr) return;
        if (e->type == NSEventTypeLeftMouseUp) target->mouseUp(e);
        else if (e->type == NSEventTypeRightMouseUp) target->rightMouseUp(e);
        else target->otherMouseUp(e);
        return;
    }
    case NSEventTypeLeftMouseDragged:
        if (NSView* target = mouseView != nullptr ? mouseView : content->hitTest(e->locationInWindow))
            target->mouseDragged(e);
        return;
    case NSEventTypeMouseMoved:
        // Moves and wheel turns ignore the capture and go to whatever lies under the pointer.
        if (NSView* target = content->hitTest(e->locationInWindow)) target->mouseMoved(e);
        return;
    case NSEventTypeScrollWheel:
        if (NSView* target = content->hitTest(e->locationInWindow)) target->scrollWheel(e);
        return;
    case NSEventTypeKeyDown:
        if (responder == nullptr) return;
        // With Command held, the responder and then its superviews may claim the key as a
        // shortcut; if none does, it arrives as ordinary input below.
        if (e->modifierFlags & NSEventModifierFlagCommand)
            for (NSResponder* r = responder; r != nullptr; r = r->nextResponder())
                if (r->performKeyEquivalent(e)) return;
        responder->keyDown(e);
        return;
    case NSEventTypeKeyUp:
        if (responder != nullptr) responder->keyUp(e);
        return;
    }
}

NSScreen* NSScreen::mainScreen() {
    static NSScreen screen;
    AppKitState& s = appKit();
    if (!s.hasScreen) return nullptr;
    // One object serves all callers and is refreshed on each call, so a pointer kept from before
    // shows the new size after the next call.
    screen.frameRect = NSMakeRect(0, 0, s.screenWidth, s.screenHeight);
    return &screen;
}

void NSTextField::keyDown(NSEvent* e) {
    if (e->keyCode == kVK_Return || e->keyCode == kVK_Escape) {
        // The edit's end may remove this field and drop its handler.
        const std::function<void()> end = onEndEditing;
        if (end) end();
        return;
    }
    if (e->keyCode == kVK_Delete) {
        eraseLastCharacter(stringValue);
        return;
    }
    // There is no caret: typing, deleting and pasting all work at the end of the text.
    if (typable(e->characters)) stringValue += e->characters;
}

// The field has no selection, so copy takes the whole text. Unhandled actions return false and let
// sendAction try the superview.
bool NSTextField::tryToPerform(const std::string& action, NSObject*) {
    if (action == "paste:") {
        stringValue += appKit().pasteboard;
        return true;
    }
    if (action == "copy:") {
        appKit().pasteboard = stringValue;
        return true;
    }
    return false;
}

void NSTextView::keyDown(NSEvent* e) {
    if (e->keyCode == kVK_Delete) {
        // The selection is all or nothing, so a delete removes either the entire text or its last
        // character.
        if (allSelected) string.clear();
        else eraseLastCharacter(string);
        allSelected = false;
        return;
    }
    // Return becomes a newline here, which typable would refuse as a control character; hence the
    // exception in the next test. A refused key leaves the selection untouched.
    const std::string typed = e->keyCode == kVK_Return ? std::string("\n") : e->characters;
    if (!typable(typed) && typed != "\n") return;
    if (allSelected) string.clear();
    allSelected = false;
    string += typed;
}

// True stops the walk in sendEvent, so the shortcut's letter is not typed into the text as well.
bool NSTextView::performKeyEquivalent(NSEvent* e) {
    if (!(e->modifierFlags & NSEventModifierFlagCommand)) return false;
    switch (e->keyCode) {
    case kVK_ANSI_Z: return tryToPerform("undo:", this);
    case kVK_ANSI_A: return tryToPerform("selectAll:", this);
    case kVK_ANSI_X: return tryToPerform("cut:", this);
    case kVK_ANSI_C: return tryToPerform("copy:", this);
    case kVK_ANSI_V: return tryToPerform("paste:", this);
    default: return false;
    }
}

bool NSTextView::tryToPerform(const std::string& action, NSObject*) {
    AppKitState& s = appKit();
    if (action == "selectAll:") allSelected = true;
    else if (action == "copy:") s.pasteboard = allSelected ? string : std::string();
    else if (action == "cut:") {
        s.pasteboard = allSelected ? string : std::string();
        if (allSelected) string.clear();
        allSelected = false;
    } else if (action == "paste:") {
        if (allSelected) string.clear();
        string += s.pasteboard;
        allSelected = false;
    } else if (action != "undo:") {
        return false;
    }
    // Unknown actions have already returned, so the log holds just the accepted ones. "undo:" is
    // among them although it leaves the text alone.
    performed.push_back(action);
    return true;
}

NSApplication* NSApplication::sharedApplication() {
    static NSApplication app;
    return &app;
}

// Sets a flag and returns; the process goes on running.
void NSApplication::terminate(NSObject*) { terminated = true; }

bool NSApplication::sendAction(const std::string& action, NSResponder* target, NSView* from) {
    // Logged before delivery, so the log also includes actions that nobody takes.
    appKit().actions.push_back(action);
    // A named target is asked alone, without trying its superviews.
    if (target != nullptr) return target->tryToPerform(action, from);
    NSWindow* w = from != nullptr ? from->window() : nullptr;
    // Without a target the walk starts at the window's first responder, not at the sender; the
    // sender is the start just when it has no window. A window without a first responder yields
    // false.
    NSResponder* r = w != nullptr ? w->firstResponder() : from;
    for (; r != nullptr; r = r->nextResponder())
        if (r->tryToPerform(action, from)) return true;
    return false;
}

namespace {

// The host's parent view: the content view of a window of the host's size.
class HostWindow : public NSWindow {
public:
    HostWindow(KxHostParentView* r)
        : NSWindow(NSMakeRect(0, 0, r->windowWidth, r->windowHeight)), record(r) {}
    // Size changes made through the window are reported to the host: the record gets the new size,
    // cut to whole numbers (640.9 becomes 640), and its change count goes up.
    void setFrame(NSRect f, bool display, bool animate) override {
        NSWindow::setFrame(f, display, animate);
        record->windowWidth = static_cast<int32_t>(f.size.width);
        record->windowHeight = static_cast<int32_t>(f.size.height);
        ++record->windowChanges;
    }
    KxHostParentView* record;
};

class HostParentNSView : public NSView {
public:
    explicit HostParentNSView(NSRect frame) : NSView(frame) {}
};

// Keyed by the record's address. Each entry owns its window through the reference from creation,
// given up in dropUnusedHostParents.
std::map<KxHostParentView*, HostWindow*>& hostWindows() {
    static std::map<KxHostParentView*, HostWindow*> windows;
    return windows;
}

} // namespace

namespace kxmac {

void setMainScreenSize(int width, int height) {
    appKit().hasScreen = true;
    appKit().screenWidth = width;
    appKit().screenHeight = height;
}

void setNoMainScreen() { appKit().hasScreen = false; }

NSView* hostParentView(void* r) {
    auto* record = static_cast<KxHostParentView*>(r);
    // The version is compared before other fields are read, as a record of another version may be
    // laid out differently.
    if (record == nullptr || record->version != KX_HOST_VIEW_VERSION) return nullptr;
    auto& windows = hostWindows();
    const double backing = record->backingScale > 0 ? record->backingScale : 1.0;
    // The view is measured in units, not pixels: 2400 pixels at a backing scale of 2 make 1200
    // units.
    const NSRect bounds = NSMakeRect(0, 0, record->pixelWidth / backing, record->pixelHeight / backing);
    auto at = windows.find(record);
    if (at != windows.end()) {
        NSView* view = at->second->contentView();
        // Left empty since the last turn: the host may have given a new record at this address.
        if (view->subviews().empty()) {
            // The base version is called on purpose: the override would write the size back into
            // the record and count it as a change asked for by the window. Clearing the frame log
            // then hides this step there too.
            at->second->NSWindow::setFrame(NSMakeRect(0, 0, record->windowWidth, record->windowHeight), false, false);
            at->second->windowFrames.clear();
            view->setFrame(bounds);
        }
        return view;
    }
    auto* window = new HostWindow(record);
    auto* view = new HostParentNSView(bounds);
    window->setContentView(view);
    // The window holds the view from here on, so the creation reference is returned.
    view->release();
    windows[record] = window;
    return view;
}

int hostParentViewCount() { return static_cast<int>(hostWindows().size()); }

// Empty means unused, even for a parent just created: a view has to be added before the next turn,
// or the pointer from hostParentView goes stale.
void dropUnusedHostParents() {
    auto& windows = hostWindows();
    for (auto it = windows.begin(); it != windows.end();) {
        NSView* content = it->second->contentView();
        if (content == nullptr || content->subviews().empty()) {
            it->second->release();
            it = windows.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

std::string utf8Of(uint32_t c) {
    std::string s;
    // Zero stands for a key without a character and gives an empty string, not a string holding a
    // NUL byte.
    if (c != 0) macos::appendUtf8(s, c);
    return s;
}

NSEvent eventOf(const KxHostViewEvent& h) {
    NSEvent e;
    e.locationInWindow = NSPoint{h.x, h.y};
    e.buttonNumber = h.button;
    e.clickCount = h.clickCount;
    e.modifierFlags = h.modifiers;
    e.keyCode = static_cast<unsigned short>(h.keyCode);
    e.characters = utf8Of(h.character);
    e.deltaY = h.wheelDelta;
    // Button 0 is left and 1 is right; all other numbers become the "other" kind. The number
    // itself stays in the event.
    const bool left = h.button == 0, right = h.button == 1;
    switch (h.type) {
    case kKxHostMouseDown:
        e.type = left ? NSEventTypeLeftMouseDown : right ? NSEventTypeRightMouseDown : NSEventTypeOtherMouseDown;
        break;
    case kKxHostMouseUp:
        e.type = left ? NSEventTypeLeftMouseUp : right ? NSEventTypeRightMouseUp : NSEventTypeOtherMouseUp;
        break;
    // Drags carry the left-button type whatever the button, as sendEvent routes by the pressed
    // view instead.
    case kKxHostMouseDragged: e.type = NSEventTypeLeftMouseDragged; break;
    case kKxHostMouseMoved: e.type = NSEventTypeMouseMoved; break;
    case kKxHostKeyDown: e.type = NSEventTypeKeyDown; break;
    case kKxHostKeyUp: e.type = NSEventTypeKeyUp; break;
    // Any type not listed above is handled as a wheel turn.
    default: e.type = NSEventTypeScrollWheel; break;
    }
    return e;
}

} // namespace

void mainLoopTurn(const std::function<void()>& hostTimer) {
    // A parent left empty is dropped before its record is read again: the
    // host may have freed the record after closing the view.
    dropUnusedHostParents();
    // Windows may come and go while events run: walk a held copy.
    std::vector<HostWindow*> windows;
    for (auto& [record, window] : hostWindows()) windows.push_back(window);
    for (HostWindow* w : windows) w->retain();
    for (HostWindow* w : windows) {
        KxHostParentView* record = w->record;
        const uint32_t count = std::min<uint32_t>(record->eventCount, KX_HOST_VIEW_MAX_EVENTS);
        // The batch is copied and the count reset before the first handler runs, so an event the
        // host adds meanwhile is kept for the next turn. The clamp above keeps an oversized count
        // within the limit.
        std::vector<KxHostViewEvent> events(record->events, record->events + count);
        record->eventCount = 0;
        for (const KxHostViewEvent& h : events) {
            NSEvent e = eventOf(h);
            w->sendEvent(&e);
        }
    }
    for (HostWindow* w : windows) w->release();
    // Queued work, run loop and host timer come after the events and before drawing, so whatever
    // they mark dirty appears in this same turn.
    mainQueueDrain();
    runLoopPump();
    if (hostTimer) hostTimer();
    // Collected afresh, because the work above may have opened or dropped host parents.
    windows.clear();
    for (auto& [record, window] : hostWindows()) windows.push_back(window);
    for (HostWindow* w : windows) w->retain();
    for (HostWindow* w : windows)
        if (NSView* content = w->contentView()) content->displayIfNeeded(w->record);
    for (HostWindow* w : windows) w->release();
    // Comes last, so autoreleased objects stay usable through event handling and drawing.
    drainAutoreleasePool();
}

std::vector<DraggedFile> draggedFiles() { return appKit().drags; }
std::vector<std::string> sentActions() { return appKit().actions; }

// Empties the two logs; pasteboard and screen settings stay as they are.
void clearAppKitRecords() {
    appKit().drags.clear();
    appKit().actions.clear();
}

std::string pasteboardText() { return appKit().pasteboard; }
void setPasteboardText(const std::string& text) { appKit().pasteboard = text; }

} // namespace kxmac
