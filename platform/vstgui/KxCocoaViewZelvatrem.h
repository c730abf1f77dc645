// The kit's Cocoa side: the host view a frame draws into and takes its events
// from, and the multi-line text editor of a text edit. Reached from the kit's
// C++ side only through the free functions of KxCocoaGlue.h.
//
// Event translation (the kit's): buttons 0 to 4 are left, right, middle,
// fourth and fifth; Shift, Command, Option and Control become kShift,
// kControl, kAlt and kApple; a click count above 1 adds kDoubleClick; a left
// press with Control arrives as the right button alone (without kApple).
// Keys: modifiers Shift 1, Option 2, Command 4, Control 8; key codes 30 and
// 44 are the zoom keys VKEY_ADD and VKEY_SUBTRACT, the keypad digits
// VKEY_NUMPAD0 to 9, the arrows, Page Down, Help (Insert) and F2 their keys;
// other keys carry their typed character.
#pragma once

#include "AppKit.h"
#include "CGeometry.h"
#include "VstKeyCode.h"

#include <atomic>
#include <cstdint>

class AEffGUIEditor;
class CFrame;
class CTextEdit;
class CDragContainer;

// [main thread] The kit editor a frame belongs to, or null.
AEffGUIEditor* kxEditorOf(CFrame* frame);
// [main thread] The scroll view a view is the document of, or null.
NSScrollView* kxEnclosingScrollView(NSView* view);

class KxCocoaViewZelvatrem : public NSView {
public:
    // [main thread] A view of the frame's size at the origin.
    KxCocoaViewZelvatrem(CFrame* frame, const CRect& size);
    CFrame* getVstFrame() const { return _vstFrame; }

    // [main thread] all of these.
    void drawRect(NSRect dirtyRect) override;
    void mouseDown(NSEvent* e) override;
    void rightMouseDown(NSEvent* e) override { mouseDown(e); }
    void otherMouseDown(NSEvent* e) override { mouseDown(e); }
    void mouseUp(NSEvent* e) override;
    void rightMouseUp(NSEvent* e) override { mouseUp(e); }
    void otherMouseUp(NSEvent* e) override { mouseUp(e); }
    void mouseDragged(NSEvent* e) override;
    void mouseMoved(NSEvent* e) override;
    void scrollWheel(NSEvent* e) override;
    void keyDown(NSEvent* e) override;
    void keyUp(NSEvent* e) override;

    // The kit's translations.
    static long buttonsOf(const NSEvent* e);
    static VstKeyCode keyCodeOf(const NSEvent* e);

    // Cleared when the frame lets the view go.
    CFrame* _vstFrame;
    CDragContainer* _dragContainer = nullptr;
    // The plug-in object's program-loader flag (outlives the view's frame).
    const std::atomic<std::int32_t>* loaderFlag = nullptr;
};

class KxTextViewZelvatrem : public NSTextView {
public:
    // [main thread] Opens over the text edit, inside its own scroll view in
    // the frame's host view, as the window's first responder.
    explicit KxTextViewZelvatrem(CTextEdit* edit);
    void syncSize();
    // Command with A, X, C or V goes through the responder chain as
    // selectAll:, cut:, copy:, paste:; everything else to the text view.
    bool performKeyEquivalent(NSEvent* e) override;
    // Takes its scroll view along.
    void removeFromSuperview() override;

    CTextEdit* _textEdit;

private:
    NSScrollView* scroll = nullptr; // its creation reference
};
