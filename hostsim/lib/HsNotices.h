// The notices a plug-in shows while hostsim works on it. The platform's message
// boxes print each notice to standard error as "[notice] TITLE: TEXT", a line of
// their own beside hostsim's; where hostsim reports the outcome itself (a preset
// or state refused) it takes the notices' texts into its one line instead. A file
// chooser that no one answers is cancelled, and printed in the same form:
// "[file chooser] TITLE: open|save|folder, answered Cancel".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace hostsim {

// A file chooser the plug-in opened, which was answered Cancel.
struct HsChooser {
    std::string title;
    std::string kind; // open, save or folder
};

class HsNoticeCatcher {
public:
    // [main thread] Standard error goes to a file of its own from here on.
    HsNoticeCatcher();
    // [main thread] Ends the catch when finish() did not, passing everything on.
    ~HsNoticeCatcher();
    HsNoticeCatcher(const HsNoticeCatcher&) = delete;
    HsNoticeCatcher& operator=(const HsNoticeCatcher&) = delete;

    // [main thread] Gives standard error back and writes to it what was no
    // notice; the notices too when `passOn`. The notices' texts, without the
    // blanks around them, joined by "; ". With `choosers` the file choosers go
    // there, in order, instead of to standard error.
    std::string finish(bool passOn, std::vector<HsChooser>* choosers = nullptr);

private:
    std::FILE* mCaught = nullptr;
    int mSaved = -1;
};

} // namespace hostsim
