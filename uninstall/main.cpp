// The uninstaller: the window, or the command line when given arguments.
#include "AppDelegate.h"
#include "UninstallCommandLine.h"

#include <iostream>

int main(int argc, const char** argv) {
    AppDelegate::registerClasses();
    if (uninstall::wantsCommandLine(argc, argv)) return uninstall::runCommandLine(argc, argv, std::cout, std::cerr);
    // What launching left autoreleased goes before the main loop starts.
    kxmac::drainAutoreleasePool();
    return NSApplicationMain(argc, argv);
}
