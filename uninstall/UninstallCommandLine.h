// The uninstaller without a window system: the same window controller,
// driven from the command line.
//
//   Uninstall --list [--check LIST]
//   Uninstall --check LIST --password-answer ok|cancel
//
// LIST is "all", "none" or names from au, vst, vst3, aax, app, presets,
// separated by commas. --list prints the plan and asks for no rights; without
// --check it lists the boxes as the window description sets them. A run
// removes only what its --check names (there is no run without one), answers
// the password dialog as told and prints each item as removed, absent,
// refused, failed, kept or done. There is no window to show here: with no
// argument the program prints its usage.
#pragma once

#include <iosfwd>

namespace uninstall {

// [main thread] 0 when everything asked was done; 1 when rights were not
// granted, an item was refused (or could not be checked) or failed, or the
// window could not be loaded; 2 for a usage error. A listing is done when
// it is printed, whatever it shows refused.
int runCommandLine(int argc, const char** argv, std::ostream& out, std::ostream& err);

} // namespace uninstall
