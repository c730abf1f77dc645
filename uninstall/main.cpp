// The uninstaller. Here no window system shows its window, and a launch without
// arguments would end at once without a word: the command line drives the window's
// controller instead, and gives its usage when there is nothing to do.
#include "AppDelegate.h"
#include "UninstallCommandLine.h"

#include <iostream>

int main(int argc, const char** argv) {
    AppDelegate::registerClasses();
    return uninstall::runCommandLine(argc, argv, std::cout, std::cerr);
}
