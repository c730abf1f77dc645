/*
 * Gives the application factories that build the view controller and the delegate by class name;
 * the launch and termination callbacks have empty bodies.
 */
#include "AppDelegate.h"

#include "ViewController.h"

void AppDelegate::applicationDidFinishLaunching(NSNotification*) {}

void AppDelegate::applicationWillTerminate(NSNotification*) {}

bool AppDelegate::applicationSupportsSecureRestorableState(NSApplication*) { return true; }

void AppDelegate::registerClasses() {
    kxmac::registerViewControllerClass("ViewController", [] { return new ViewController; });
    kxmac::registerApplicationDelegateClass("AppDelegate", [] { return new AppDelegate; });
}
