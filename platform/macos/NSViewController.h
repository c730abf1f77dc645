// The application side of the AppKit stand-in, as far as a small windowed
// program uses it: buttons and check boxes, images by name from the
// application's resources, image views, view controllers whose outlets a
// window description connects, the application delegate, and
// NSApplicationMain.
//
// The window description is a text file of the application's resources
// ("Main.window"), one element a line:
//
//   window "Title" <width> <height>
//   controller <class>            the window's view controller
//   delegate <class>              the application's delegate
//   <kind> <outlet|-> <x> <y> <width> <height> [key=value ...]
//
// kinds: view, imageview, textfield, checkbox, button; keys: title, string,
// state (0, 1, -1), hidden (0, 1), image (a resource name), action (sent to
// the controller). Quoted values may hold spaces. The system finds classes by
// name; here the program registers the classes its description names.
#pragma once

#include "AppKit.h"

#include <functional>
#include <string>

enum : int {
    NSControlStateValueMixed = -1,
    NSControlStateValueOff = 0,
    NSControlStateValueOn = 1,
};

class NSImage : public NSObject {
public:
    // [main thread] The image "<name>.png" (or "<name>" as given) of the
    // application's resources, kept for the application's life; null when
    // there is none or it is no PNG file.
    static NSImage* imageNamed(const std::string& name);
    std::string name;
    std::string path;
    NSSize size;
};

class NSImageView : public NSView {
public:
    using NSView::NSView;
    NSImage* image() const { return shown; }
    void setImage(NSImage* image);

protected:
    ~NSImageView() override;

private:
    NSImage* shown = nullptr;
};

// A push button or, with isCheckBox, a check box whose state a click toggles.
class NSButton : public NSView {
public:
    using NSView::NSView;
    int state = NSControlStateValueOff;
    std::string title;
    bool isCheckBox = false;
    // Not retained (as the system keeps a target).
    NSResponder* target = nullptr;
    std::string action;
    // [main thread] A click: toggles a check box, then sends the action.
    void performClick(NSObject* sender);
    void mouseDown(NSEvent* e) override { performClick(this); (void)e; }
};

class NSViewController : public NSResponder {
public:
    NSView* view() const { return ownView; }
    void setView(NSView* view);
    // [main thread] Called once the view and the outlets are in place.
    virtual void viewDidLoad() {}
    // [main thread] Connects an outlet by name; false for a name the class has
    // no outlet of (the system raises an exception there).
    virtual bool setValueForKey(const std::string& key, NSObject* value) {
        (void)key;
        (void)value;
        return false;
    }

protected:
    ~NSViewController() override;

private:
    NSView* ownView = nullptr;
};

struct NSNotification {
    std::string name;
};

class NSApplicationDelegate {
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(NSNotification* notification) = 0;
    virtual void applicationWillTerminate(NSNotification* notification) = 0;
    virtual bool applicationSupportsSecureRestorableState(NSApplication* app) = 0;
};

// [main thread] Loads the main window description from the application's
// resources, launches the delegate and runs the main loop until terminate:
// or, headless, until nothing is left to do (no event ever arrives here).
// 0 when the application ran; 1, with a line on standard error, when the
// window description could not be loaded.
int NSApplicationMain(int argc, const char** argv);

namespace kxmac {

// [main thread] The classes a window description may name.
void registerViewControllerClass(const std::string& name, std::function<NSViewController*()> make);
void registerApplicationDelegateClass(const std::string& name, std::function<NSApplicationDelegate*()> make);

// [main thread] The folder of the application's resources: set here, or the
// folder "Resources" beside the running program.
void setResourceFolder(const std::string& folder);
std::string resourceFolder();

struct LoadedWindow {
    NSWindow* window = nullptr;             // owned: release it
    NSViewController* controller = nullptr; // owned: release it
    NSApplicationDelegate* delegate = nullptr; // owned: delete it
    std::string title;
    std::string error; // why nothing was loaded
};

// [main thread] Builds the window of the description "Main.window" of the
// resource folder: views, outlets connected, actions aimed at the
// controller, then viewDidLoad. Nothing but `error` when the file is missing
// or malformed, a class is unknown, or an outlet cannot be connected.
LoadedWindow loadMainWindow();

} // namespace kxmac
