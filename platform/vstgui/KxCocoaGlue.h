// The kit's road to the Cocoa side: free functions that take and return the
// platform's objects as untyped pointers, so the kit's C++ side holds no
// Cocoa type. The frame makes, magnifies, invalidates and drops its host view
// through them; links open through the workspace; content files are checked
// for their cloud status; the multi-line text editor is made and read here.
#pragma once

class CFrame;
class CTextEdit;
struct CRect;

// [main thread] The frame's new host view inside its system window (the
// host's parent view), wrapped in a magnifying scroll view while the editor
// is scaled; null without a system window or when the parent is refused.
void* createNSView(CFrame* frame, const CRect& size);
// [main thread] Takes the view (and its scroll view) out of the parent and
// releases them; the flag is ignored.
void destroyNSView(void* view, bool isAudioUnit);
// [main thread] Magnifies the view by scale; with dw and dh both nonzero the
// window grows by them.
void zoomNSView(void* view, float scale, int dw, int dh);
// [any thread] Marks rect (frame coordinates) for redrawing; while the
// plug-in object loads a program, the mark is posted to the main queue (the
// block keeps the view alive until it has run).
void invalidNSViewRect(void* view, const CRect& rect);
// [main thread] The main screen's size; both left as they are without one.
void getSizeOfScreen(int* width, int* height);
// [main thread] Opens the maker's manual folder of the named product
// (a plain name: no "/", no leading ".") in the applications folder.
bool openMacManual(const char* name);
// [main thread] Opens a URL through the workspace; false when the text is no
// URL or the workspace refuses.
bool openMacURL(const char* url);
// [main thread] True for a cloud file whose local copy is missing or old.
bool needsDownloadFromiCloud(const char* path);
// [main thread] Starts fetching a cloud file; false for any other file.
bool startiCloudDownloadIfNeeded(const char* path);
// [main thread] The multi-line editor of a text edit, and its upkeep.
void* addNSTextView(CFrame* frame, CTextEdit* edit);
void moveNSTextView(void* view, CTextEdit* edit);
void removeNSTextView(void* view);
// [main thread] The editor's text as UTF-8, cut to the longest whole-character
// prefix that fits maxLength bytes with the terminator; true.
bool getNSTextViewText(void* view, char* out, long maxLength);
// [main thread] The kit's single-line field, and its counterparts.
void* addNSTextField(CFrame* frame, CTextEdit* edit);
void removeNSTextField(void* field);
bool getNSTextFieldText(void* field, char* out, long maxLength);

// Library configuration: kept, and handed to destroyNSView, which ignores it.
extern bool s_isAudioUnit;
void setKxConfiguration(bool isAudioUnit, bool unused);
