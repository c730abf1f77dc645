/*
 * Carries window events and display requests to the kit's frame, and lays a native multi-line
 * editor over a text edit. Mouse, wheel and key events pass through buttonsOf or keyCodeOf and
 * then into the frame, keys by way of the kit editor when there is one. Drawing wraps the current
 * context's pixels in a cairo surface that the frame paints, after a possible correction of the
 * scale. The handlers do nothing while _vstFrame is null, and since a call into the kit can clear
 * it, it is tested again afterwards. The text editor lives inside a scroll view that is created
 * and removed with it.
 */
#include "KxCocoaViewZelvatrem.h"

#include "AEffGUIEditor.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CTextEdit.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Decodes the first character from one to three UTF-8 bytes: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
// Empty text, a sequence cut short and four-byte characters give 0.
int utf8First(const std::string& s) {
    if (s.empty()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xE0) == 0xC0 && s.size() >= 2) return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0 && s.size() >= 3) return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return 0;
}

NSColor colorOf(const CColor& c) {
    NSColor n;
    n.red = c.red / 255.0;
    n.green = c.green / 255.0;
    n.blue = c.blue / 255.0;
    n.alpha = c.alpha / 255.0;
    return n;
}

} // namespace

AEffGUIEditor* kxEditorOf(CFrame* frame) {
    return frame != nullptr ? dynamic_cast<AEffGUIEditor*>(frame->getEditor()) : nullptr;
}

// A document view sits in a clip view, and that in the scroll view, so the scroll view is two
// levels up.
NSScrollView* kxEnclosingScrollView(NSView* view) {
    NSView* clip = view != nullptr ? view->superview() : nullptr;
    return clip != nullptr ? dynamic_cast<NSScrollView*>(clip->superview()) : nullptr;
}

// The host view.

KxCocoaViewZelvatrem::KxCocoaViewZelvatrem(CFrame* frame, const CRect& size)
    : NSView(NSMakeRect(0, 0, size.width(), size.height())), _vstFrame(frame) {
    // The pointer is fetched once here, so the flag can be read later without going through the
    // frame.
    if (frame != nullptr && frame->getEditor() != nullptr) loaderFlag = frame->getEditor()->programLoaderFlag();
}

long KxCocoaViewZelvatrem::buttonsOf(const NSEvent* e) {
    static const long byNumber[] = {kLButton, kRButton, kMButton, kButton4, kButton5};
    long b = e->buttonNumber >= 0 && e->buttonNumber < 5 ? byNumber[e->buttonNumber] : 0;
    const bool mouseEvent = e->type != NSEventTypeMouseMoved && e->type != NSEventTypeScrollWheel;
    // Moves and wheel turns report no button, only modifiers; drags keep theirs.
    if (!mouseEvent) b = 0;
    if (e->modifierFlags & NSEventModifierFlagShift) b |= kShift;
    if (e->modifierFlags & NSEventModifierFlagCommand) b |= kControl;
    if (e->modifierFlags & NSEventModifierFlagOption) b |= kAlt;
    if (e->modifierFlags & NSEventModifierFlagControl) b |= kApple;
    if (e->clickCount > 1) b |= kDoubleClick;
    // Runs last because it needs both the button and the modifier bits. Other modifiers survive:
    // Control and Shift with a left press give kRButton | kShift.
    if ((b & kLButton) && (b & kApple)) b = (b & ~(kLButton | kApple)) | kRButton;
    return b;
}

VstKeyCode KxCocoaViewZelvatrem::keyCodeOf(const NSEvent* e) {
    VstKeyCode k{0, 0, 0};
    if (e->modifierFlags & NSEventModifierFlagShift) k.modifier |= MODIFIER_SHIFT;
    if (e->modifierFlags & NSEventModifierFlagOption) k.modifier |= MODIFIER_ALTERNATE;
    if (e->modifierFlags & NSEventModifierFlagCommand) k.modifier |= MODIFIER_COMMAND;
    if (e->modifierFlags & NSEventModifierFlagControl) k.modifier |= MODIFIER_CONTROL;
    switch (e->keyCode) {
    case 30: k.virt = VKEY_ADD; break;
    case 44: k.virt = VKEY_SUBTRACT; break;
    case kVK_ANSI_Keypad0: k.virt = VKEY_NUMPAD0; break;
    case 83: case 84: case 85: case 86: case 87: case 88: case 89:
        // Key codes 83 to 89 are the digits 1 to 7, so 85 gives VKEY_NUMPAD0 + 3. Code 90 is no
        // digit, which is why 8 and 9 have cases of their own.
        k.virt = static_cast<unsigned char>(VKEY_NUMPAD0 + (e->keyCode - 82));
        break;
    case 91: k.virt = static_cast<unsigned char>(VKEY_NUMPAD0 + 8); break;
    case 92: k.virt = static_cast<unsigned char>(VKEY_NUMPAD0 + 9); break;
    case kVK_Tab: k.virt = VKEY_TAB; break;
    case kVK_Return: k.virt = VKEY_RETURN; break;
    case kVK_Escape: k.virt = VKEY_ESCAPE; break;
    case kVK_Delete: k.virt = VKEY_BACK; break;
    case kVK_Space: k.virt = VKEY_SPACE; break;
    case 117: k.virt = VKEY_DELETE; break;
    case kVK_LeftArrow: k.virt = VKEY_LEFT; break;
    case kVK_RightArrow: k.virt = VKEY_RIGHT; break;
    case kVK_DownArrow: k.virt = VKEY_DOWN; break;
    case kVK_UpArrow: k.virt = VKEY_UP; break;
    case kVK_PageDown: k.virt = VKEY_PAGEDOWN; break;
    case kVK_Help: k.virt = VKEY_INSERT; break;
    case kVK_F2: k.virt = VKEY_F2; break;
    default: break;
    }
    // A key carries either a virtual code or a character, not both; the modifiers are set in
    // either case.
    if (k.virt == 0) k.character = utf8First(e->characters);
    return k;
}

void KxCocoaViewZelvatrem::drawRect(NSRect) {
    CFrame* frame = _vstFrame;
    if (frame == nullptr) return;
    // The scale is settled before anything is drawn, because a new factor can replace this very
    // view.
    if (AEffGUIEditor* ed = kxEditorOf(frame); ed != nullptr && ed->resizeHelper.checkWindowWidth) {
        VSTGUI::KxResizeHelper& rh = ed->resizeHelper;
        // Cleared first, so that one request leads to one check even if the rescaling causes
        // another draw.
        rh.checkWindowWidth = false;
        NSWindow* w = window();
        const int width = w != nullptr ? static_cast<int>(w->frame().size.width) : 0;
        if (std::abs(rh.scaledWidth - width) >= 21) {
            // Looks for the factor that matches the window: with a design width of 1000, a default
            // scale of 1 and a window 1205 wide, 1.2 gives 1200 and is taken.
            float f = rh.getFactorForWidth(width, 20);
            // Without a match the present factor is applied again. The division is needed because
            // setScaleFactor takes a factor relative to the default: a total of 0.75 over 0.5 is
            // 1.5.
            if (!(f > 0.0f)) f = rh.scaleFactor / rh.defaultScaleFactor;
            ed->setScaleFactor(f, false);
            // A rebuilt host view draws itself at the next display.
            if (_vstFrame == nullptr || frame->getPlatformView() != this) return;
        }
    }
    NSGraphicsContext* g = NSGraphicsContext::currentContext();
    if (g == nullptr || g->pixels == nullptr) return;
    // The surface draws straight into the context's pixels without a copy, so it must be gone
    // before they are.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(g->pixels, CAIRO_FORMAT_ARGB32, g->pixelWidth, g->pixelHeight, g->stride);
    // Cairo reports failure through an error surface rather than null, hence the status test; that
    // surface is destroyed as well.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    {
        // The inner block ends the drawing context before its surface is flushed and destroyed.
        CDrawContext context(surface);
        // Points to device pixels: shapes and text are drawn at the device's
        // resolution, bitmaps scaled by the kit's one filter.
        cairo_translate(context.getCairo(), g->originX, g->originY);
        // Scaling after the translation keeps the origin in device pixels: with origin 10 and
        // scale 2, x = 5 lands on pixel 20.
        cairo_scale(context.getCairo(), g->scale, g->scale);
        context.resetClipRect();
        for (const NSRect& r : getRectsBeingDrawn()) {
            // The conversion to whole numbers cuts the right and bottom edges short, so they grow
            // by 2 and the others by 1: x 10.5 with width 20 becomes 9 to 32.
            const CRect grown(static_cast<long>(r.origin.x - 1), static_cast<long>(r.origin.y - 1),
                              static_cast<long>(r.origin.x + r.size.width + 2),
                              static_cast<long>(r.origin.y + r.size.height + 2));
            frame->drawRect(&context, grown);
        }
        context.flush();
    }
    // Completes pending drawing into the pixels while the surface still exists.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

void KxCocoaViewZelvatrem::mouseDown(NSEvent* e) {
    if (_vstFrame == nullptr) return;
    const NSPoint p = convertPointFromWindow(e->locationInWindow);
    if (NSWindow* w = window()) w->makeFirstResponder(this);
    retain(); // the press may close the editor
    CPoint where(p.x, p.y);
    _vstFrame->injectMouseDown(where, buttonsOf(e), 0);
    // The press may have cleared the frame, so it is tested again. A path left in dragFilePath by
    // the press asks for a file drag.
    if (_vstFrame != nullptr && !_vstFrame->dragFilePath.empty()) {
        // Copied and emptied before the drag begins, so the same path does not start a second one.
        const std::string path = _vstFrame->dragFilePath;
        _vstFrame->dragFilePath.clear();
        dragFile(path, NSMakeRect(p.x, p.y, 0, 0), true, e);
    }
    release();
}

void KxCocoaViewZelvatrem::mouseUp(NSEvent* e) {
    if (_vstFrame == nullptr) return;
    const NSPoint p = convertPointFromWindow(e->locationInWindow);
    _vstFrame->injectMouseUp(CPoint(p.x, p.y), buttonsOf(e), 0);
}

void KxCocoaViewZelvatrem::mouseDragged(NSEvent* e) {
    if (_vstFrame == nullptr) return;
    const NSPoint p = convertPointFromWindow(e->locationInWindow);
    // Shares the frame's move entry with mouseMoved; the button bits from buttonsOf tell a drag
    // from a plain move.
    _vstFrame->injectMouseMoved(CPoint(p.x, p.y), buttonsOf(e), 0);
}

void KxCocoaViewZelvatrem::mouseMoved(NSEvent* e) {
    if (_vstFrame == nullptr) return;
    const NSPoint p = convertPointFromWindow(e->locationInWindow);
    _vstFrame->injectMouseMoved(CPoint(p.x, p.y), buttonsOf(e), 0);
}

void KxCocoaViewZelvatrem::scrollWheel(NSEvent* e) {
    if (_vstFrame == nullptr) return;
    const NSPoint p = convertPointFromWindow(e->locationInWindow);
    // Only vertical travel is passed on.
    _vstFrame->injectWheel(CPoint(p.x, p.y), static_cast<float>(e->deltaY), buttonsOf(e));
}

// The window's keys reach the editor first, as a VST 2 host hands them over: it keeps its
// shortcuts and passes the rest on to the frame.
void KxCocoaViewZelvatrem::keyDown(NSEvent* e) {
    if (_vstFrame == nullptr) return;
    // Keeps this view alive until the key is handled, as for a press in mouseDown.
    retain();
    VstKeyCode key = keyCodeOf(e);
    if (AEffGUIEditor* ed = kxEditorOf(_vstFrame)) ed->onKeyDown(key);
    else _vstFrame->injectKeyDown(key);
    release();
}

void KxCocoaViewZelvatrem::keyUp(NSEvent* e) {
    if (_vstFrame == nullptr) return;
    retain();
    VstKeyCode key = keyCodeOf(e);
    if (AEffGUIEditor* ed = kxEditorOf(_vstFrame)) ed->onKeyUp(key);
    else _vstFrame->injectKeyUp(key);
    release();
}

// The multi-line editor.

KxTextViewZelvatrem::KxTextViewZelvatrem(CTextEdit* edit) : _textEdit(edit) {
    // The edit must not be null. Without a frame or host view the editor is still built, but is
    // neither shown nor focused.
    CFrame* frame = edit->getFrame();
    auto* parent = static_cast<NSView*>(frame != nullptr ? frame->getPlatformView() : nullptr);
    CPoint origin(edit->getViewSize().left, edit->getViewSize().top);
    edit->localToFrame(origin);
    const double w = edit->getViewSize().width(), h = edit->getViewSize().height();
    scroll = new NSScrollView(NSMakeRect(origin.x, origin.y, w, h));
    scroll->autoresizesSubviews = true;
    scroll->hasBorder = false;
    scroll->backgroundColor = colorOf(edit->getBackColor());
    scroll->hasVerticalScroller = false;
    scroll->hasHorizontalScroller = false;
    scroll->elasticityNone = true;
    scroll->zeroInsets = true;
    setFrame(NSMakeRect(0, 0, w, h));
    if (CFontRef font = edit->getFont()) {
        fontName = font->getName();
        fontSize = font->getSize();
    }
    string = edit->getText();
    backgroundColor = colorOf(edit->getBackColor());
    textColor = colorOf(edit->getFontColor());
    importsGraphics = false;
    // The scroll view must exist and hold this view before syncSize, which gives both their final
    // frames.
    scroll->setDocumentView(this);
    syncSize();
    // Has to come before the focus request, since the view has no window until its scroll view is
    // in the parent.
    if (parent != nullptr) parent->addSubview(scroll);
    if (NSWindow* win = window()) win->makeFirstResponder(this);
    insertionPointColor = NSColor{1, 1, 1, 1};
}

void KxTextViewZelvatrem::syncSize() {
    if (_textEdit == nullptr || scroll == nullptr) return;
    CRect v = _textEdit->getVisibleSize();
    v.top -= 2;
    v.bottom += 2;
    // Converting (-2, 0) gives the edit's shift to frame coordinates less 2 points, so both
    // rectangles below move into the frame and 2 points left.
    CPoint o(-2, 0);
    _textEdit->localToFrame(o);
    v.offset(o.x, o.y);
    scroll->setFrame(NSMakeRect(v.left, v.top, v.width(), v.height()));
    CRect view = _textEdit->getViewSize();
    view.offset(o.x, o.y);
    // Placed relative to the scroll view, with y taken between the bottom edges. A fully visible
    // edit gives 0, 0; one with 10 points hidden below gives y = -10, and 5 hidden on the left
    // give x = -5.
    setFrame(NSMakeRect(view.left - v.left, v.bottom - (view.bottom + 2), view.width(), view.height() + 2));
    // During construction the scroll view has no parent yet, so no redraw is requested.
    if (NSView* parent = scroll->superview())
        parent->setNeedsDisplayInRect(NSMakeRect(v.left - 15, v.top - 15, v.width() + 30, v.height() + 30));
}

bool KxTextViewZelvatrem::performKeyEquivalent(NSEvent* e) {
    // Only the Command bit is tested, so further modifiers do not prevent a match.
    if (e->type == NSEventTypeKeyDown && (e->modifierFlags & NSEventModifierFlagCommand)) {
        const char* action = nullptr;
        switch (e->keyCode) {
        case kVK_ANSI_A: action = "selectAll:"; break;
        case kVK_ANSI_X: action = "cut:"; break;
        case kVK_ANSI_C: action = "copy:"; break;
        case kVK_ANSI_V: action = "paste:"; break;
        default: break;
        }
        // The null target sends the action along the responder chain, so these keys need no menu
        // item; the result tells whether anything took it.
        if (action != nullptr) return NSApplication::sharedApplication()->sendAction(action, nullptr, this);
    }
    return NSTextView::performKeyEquivalent(e);
}

void KxTextViewZelvatrem::removeFromSuperview() {
    if (scroll != nullptr && kxEnclosingScrollView(this) == scroll) {
        // Both members are cleared before the removal, so a nested call takes the plain path below
        // and syncSize does nothing from here on.
        _textEdit = nullptr;
        NSScrollView* s = scroll;
        scroll = nullptr;
        retain(); // the scroll view lets this view go with it
        s->removeFromSuperview();
        s->release();
        NSTextView::removeFromSuperview();
        release();
        return;
    }
    NSTextView::removeFromSuperview();
}

