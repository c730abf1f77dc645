// The one road to every system folder the product names. Each maps under the
// user's home folder, so a test that points HOME at a fresh temporary folder
// never touches a real home or system folder.
#pragma once

#include <string>

namespace macos {

enum class Folder {
    Home,         // $HOME
    Documents,    // $HOME/Documents
    Preferences,  // $HOME/Library/Preferences
    Applications, // $HOME/Applications
    Library,      // $HOME/Library
    Desktop,      // $HOME/Desktop
};

// [any thread] The folder's path without a trailing "/". HOME comes from the
// environment, or from the password database when HOME is unset or empty;
// empty when neither knows it.
std::string folderPath(Folder folder);

} // namespace macos
