// The uninstaller's application delegate: nothing to do at launch or at the
// end, and secure restorable state is supported.
#pragma once

#include "NSViewController.h"

class AppDelegate : public NSObject, public NSApplicationDelegate {
public:
    // [main thread] all of these.
    void applicationDidFinishLaunching(NSNotification* notification) override;
    void applicationWillTerminate(NSNotification* notification) override;
    bool applicationSupportsSecureRestorableState(NSApplication* app) override;

    // [main thread] Makes the classes of the window description known to the application.
    static void registerClasses();
};
