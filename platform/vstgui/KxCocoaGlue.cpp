/*
 * Connects the kit's frame to Cocoa: it creates, scales, redraws and removes the editor's view,
 * opens manuals and URLs, asks for iCloud downloads and hosts the native text editors. Views reach
 * the caller as void pointers that carry the creation reference, so a create or add call needs its
 * matching destroy or remove call. A scaled editor lies inside a scroll view that magnifies it;
 * the caller still gets the inner view, and zoom and destroy look the scroll view up again.
 */
#include "KxCocoaGlue.h"

#include "AEffGUIEditor.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CTextEdit.h"
#include "Dispatch.h"
#include "KxCocoaViewZelvatrem.h"
#include "MacFolders.h"
#include "NSWorkspace.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

bool s_isAudioUnit = false;

void setKxConfiguration(bool isAudioUnit, bool) { s_isAudioUnit = isAudioUnit; }

namespace {

bool scaled(AEffGUIEditor* ed) {
    return ed != nullptr && ed->resizeHelper.scaledWidth != ed->resizeHelper.unscaledWidth;
}

// A name the manual path takes as one plain component.
bool plainName(const char* name) {
    // A leading dot also rules out "..". The cast matters because char may be signed: a UTF-8 byte
    // such as 0xC3 would then be negative and count as below 0x20.
    if (name == nullptr || name[0] == 0 || name[0] == '.') return false;
    for (const char* c = name; *c != 0; ++c)
        if (*c == '/' || *c == '\\' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
    return true;
}

// The longest whole-character prefix of text that fits capacity bytes with the terminator.
void copyWholeCharacters(const std::string& text, char* out, long capacity) {
    if (out == nullptr || capacity <= 0) return;
    size_t n = text.size();
    // If the first byte left out is a continuation byte, the cut splits a character and moves
    // back: "a" plus C3 A9 with capacity 3 starts at n = 2, finds A9 there and copies just "a".
    if (n > static_cast<size_t>(capacity - 1)) {
        n = static_cast<size_t>(capacity - 1);
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Takes a text editor out of the frame's view. When it had the window's keys, they go back to
// the frame's view, so the editor's shortcuts work again once the edit ends.
void removeHandingKeysBack(NSView* edit, NSView* frameView) {
    NSWindow* w = edit->window();
    // Read before the removal, since a view taken out of its superview has no window any more.
    const bool hadKeys = w != nullptr && w->firstResponder() == edit;
    edit->removeFromSuperview();
    if (hadKeys && frameView != nullptr && frameView->window() == w) w->makeFirstResponder(frameView);
}

} // namespace

void* createNSView(CFrame* frame, const CRect& size) {
    if (frame == nullptr || frame->getSystemWindow() == nullptr) return nullptr;
    NSView* parent = kxmac::hostParentView(frame->getSystemWindow());
    if (parent == nullptr) return nullptr;
    auto* view = new KxCocoaViewZelvatrem(frame, size);
    AEffGUIEditor* ed = kxEditorOf(frame);
    if (scaled(ed)) {
        const VSTGUI::KxResizeHelper& rh = ed->resizeHelper;
        auto* scroll = new NSScrollView(NSMakeRect(0, 0, rh.scaledWidth, rh.scaledHeight));
        scroll->setMagnification(rh.scaleFactor, NSPoint{rh.scaledWidth / 2.0, rh.scaledHeight / 2.0});
        scroll->setDocumentView(view);
        parent->addSubview(scroll);
        scroll->release(); // the parent holds it
    } else {
        parent->addSubview(view);
    }
    // The window's keys go to the editor from the moment it shows, as a host hands the keys of
    // a plug-in's window to its editor: the shortcuts need no click first.
    if (NSWindow* w = parent->window()) w->makeFirstResponder(view);
    view->setNeedsDisplay(true);
    return view;
}

void destroyNSView(void* v, bool) {
    auto* view = static_cast<KxCocoaViewZelvatrem*>(v);
    if (view == nullptr) return;
    // The view can outlive this call, kept by a block queued in invalidNSViewRect, so it is cut
    // off from the frame first.
    view->_vstFrame = nullptr;
    if (NSScrollView* scroll = kxEnclosingScrollView(view)) scroll->removeFromSuperview();
    view->removeFromSuperview();
    view->release(); // its creation reference
    // The host's parent goes with its last view: the host may free its record now.
    kxmac::dropUnusedHostParents();
}

// The target size comes from the editor's resizeHelper, which must hold the new values before this
// call. The host parent and the window change only when both dw and dh are nonzero; the scroll
// view is set either way.
void zoomNSView(void* v, float scale, int dw, int dh) {
    auto* view = static_cast<KxCocoaViewZelvatrem*>(v);
    if (view == nullptr || view->_vstFrame == nullptr || view->_vstFrame->getSystemWindow() == nullptr) return;
    NSView* parent = kxmac::hostParentView(view->_vstFrame->getSystemWindow());
    NSWindow* window = parent != nullptr ? parent->window() : nullptr;
    AEffGUIEditor* ed = kxEditorOf(view->_vstFrame);
    const int sw = ed != nullptr ? ed->resizeHelper.scaledWidth : static_cast<int>(view->frame().size.width);
    const int sh = ed != nullptr ? ed->resizeHelper.scaledHeight : static_cast<int>(view->frame().size.height);
    auto grow = [&] {
        if (dw == 0 || dh == 0 || window == nullptr) return;
        parent->setFrame(NSMakeRect(0, 0, sw, sh));
        NSRect f = window->frame();
        f.size.width += dw;
        f.size.height += dh;
        window->setFrame(f, true, false);
    };
    grow();
    if (NSScrollView* scroll = kxEnclosingScrollView(view)) {
        scroll->setFrame(NSMakeRect(0, 0, sw, sh));
        scroll->setMagnification(scale, NSPoint{sw / 2.0, sh / 2.0});
    }
}

void invalidNSViewRect(void* v, const CRect& rect) {
    auto* view = static_cast<KxCocoaViewZelvatrem*>(v);
    if (view == nullptr) return;
    // Copied into r now, because the block below may run after the caller's rect is gone.
    const NSRect r = NSMakeRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (view->loaderFlag != nullptr && view->loaderFlag->load(std::memory_order_relaxed) != 0) {
        // Drawing waits for the main thread; the block keeps the view until it ran.
        view->retain();
        dispatch_async(dispatch_get_main_queue(), [view, r] {
            view->setNeedsDisplayInRect(r);
            view->release();
        });
        return;
    }
    view->setNeedsDisplayInRect(r);
}

// Without a main screen both outputs stay as they were, so callers should set them beforehand.
void getSizeOfScreen(int* width, int* height) {
    NSScreen* screen = NSScreen::mainScreen();
    if (screen == nullptr) return;
    if (width != nullptr) *width = static_cast<int>(screen->frame().size.width);
    if (height != nullptr) *height = static_cast<int>(screen->frame().size.height);
}

// name becomes one folder of the path below Applications, which is why plainName has to accept it
// first; the result is the workspace's own answer.
bool openMacManual(const char* name) {
    if (!plainName(name)) return false;
    const std::string applications = macos::folderPath(macos::Folder::Applications);
    if (applications.empty()) return false;
    const std::string path = applications + "/Quintavelle/" + name + "/Manual";
    NSURL* url = NSURL::fileURLWithPath(path.c_str(), true);
    if (url == nullptr) return false;
    const bool opened = NSWorkspace::sharedWorkspace()->openURL(url);
    url->release();
    return opened;
}

bool openMacURL(const char* text) {
    NSURL* url = NSURL::URLWithString(text);
    if (url == nullptr) return false;
    const bool opened = NSWorkspace::sharedWorkspace()->openURL(url);
    url->release();
    return opened;
}

// False covers a path that makes no URL and the statuses None and Current; every other status
// counts as a download still needed.
bool needsDownloadFromiCloud(const char* path) {
    NSURL* url = NSURL::fileURLWithPath(path, false);
    if (url == nullptr) return false;
    const NSUbiquitousStatus status = NSFileManager::defaultManager()->ubiquitousItemDownloadingStatus(url);
    url->release();
    return status != NSUbiquitousStatus::None && status != NSUbiquitousStatus::Current;
}

// True means the download was requested, not finished. The && asks for it only when the item is a
// ubiquitous one.
bool startiCloudDownloadIfNeeded(const char* path) {
    NSURL* url = NSURL::fileURLWithPath(path, false);
    if (url == nullptr) return false;
    NSFileManager* files = NSFileManager::defaultManager();
    const bool started = files->isUbiquitousItemAtURL(url) && files->startDownloadingUbiquitousItemAtURL(url);
    url->release();
    return started;
}

void* addNSTextView(CFrame* frame, CTextEdit* edit) {
    if (frame == nullptr || edit == nullptr || frame->getPlatformView() == nullptr) return nullptr;
    return new KxTextViewZelvatrem(edit);
}

void moveNSTextView(void* view, CTextEdit*) {
    if (view != nullptr) static_cast<KxTextViewZelvatrem*>(view)->syncSize();
}

void removeNSTextView(void* view) {
    if (view == nullptr) return;
    auto* v = static_cast<KxTextViewZelvatrem*>(view);
    // Looked up before the removal: with a scroll view around the text, the frame's view is the
    // scroll view's superview, not the text's own.
    NSScrollView* scroll = kxEnclosingScrollView(v);
    removeHandingKeysBack(v, scroll != nullptr ? scroll->superview() : v->superview());
    // autorelease rather than release, so the object lasts until the pool drains, in case this
    // call came from one of its own handlers.
    v->autorelease();
}

bool getNSTextViewText(void* view, char* out, long maxLength) {
    if (view != nullptr) copyWholeCharacters(static_cast<KxTextViewZelvatrem*>(view)->string, out, maxLength);
    return true;
}

// The kit's single-line field.

void* addNSTextField(CFrame* frame, CTextEdit* edit) {
    if (frame == nullptr || edit == nullptr || frame->getPlatformView() == nullptr) return nullptr;
    auto* parent = static_cast<NSView*>(frame->getPlatformView());
    // The edit's rectangle is relative to its container, the field's to the frame's view: an edit
    // at (10, 10) in a container at (100, 50) puts the field at (110, 60).
    CPoint origin(edit->getViewSize().left, edit->getViewSize().top);
    edit->localToFrame(origin);
    auto* field = new NSTextField(
        NSMakeRect(origin.x, origin.y, edit->getViewSize().width(), edit->getViewSize().height()));
    field->stringValue = edit->getText();
    field->onEndEditing = [edit] { edit->looseFocus(); };
    parent->addSubview(field);
    if (NSWindow* w = parent->window()) w->makeFirstResponder(field);
    return field;
}

void removeNSTextField(void* f) {
    if (f == nullptr) return;
    auto* field = static_cast<NSTextField*>(f);
    // The callback holds a bare edit pointer and the field lives on until the pool drains, so it
    // is cleared first; an end of editing caused by the removal then does not reach looseFocus.
    field->onEndEditing = nullptr;
    removeHandingKeysBack(field, field->superview());
    field->autorelease();
}

bool getNSTextFieldText(void* f, char* out, long maxLength) {
    if (f != nullptr) copyWholeCharacters(static_cast<NSTextField*>(f)->stringValue, out, maxLength);
    return true;
}
