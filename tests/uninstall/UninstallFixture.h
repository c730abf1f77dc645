// The uninstaller's tests run only in a fresh temporary HOME, where the
// platform maps /Library, /Applications and the home folder; SetUp asserts
// that before anything can run. Helpers install the product's items, open
// the real window description and answer the password dialog.
#pragma once

#include "KxNoticeRecorder.h"
#include "KxTestHome.h"

#include "UninstallPlan.h"
#include "UninstallRemoval.h"
#include "ViewController.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kxtest {

class UninstallTest : public TempHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string library() const { return homeFile("Library"); }
    std::string applications() const { return homeFile("Applications"); }

    // Every item the plan names, each with a file inside (bundles and folders).
    struct Installed {
        std::string au, auMidi, vst, vst3, aax, app, presets, support, plist, instruments, instrumentsFile;
    };
    Installed installAll();
    // Stores "InstrumentsPath" in the product's preference domain.
    void storeInstrumentsPath(const std::string& value);

    // The window of the real description, its boxes set to the given states
    // (au, vst, vst3, aax, standalone, presets).
    struct Window {
        kxmac::LoadedWindow loaded;
        ViewController* controller = nullptr;
        ~Window();
    };
    std::unique_ptr<Window> openWindow();
    static void setBoxes(ViewController* c, const std::vector<int>& states);
    // Clicks the uninstall button's action with the dialog answered as given.
    void uninstallWith(ViewController* c, macos::NoticeAnswer answer);

    static std::vector<std::string> labels(const std::vector<uninstall::UninstallItem>& plan);
    // The paths of the removal tools' runs (rm and rmdir: the folder each started in and the last name
    // it was given), and of those run with privileges.
    static std::vector<std::string> removedByTool(bool privilegedOnly);

    std::unique_ptr<NoticeRecorder> notices;
};

// Every outlet's view, by its outlet name, in the outlet table's order.
std::vector<std::pair<std::string, NSView*>> outlets(ViewController* c);

} // namespace kxtest

namespace uninstall {
// An outcome in a failed expectation reads as the report words it.
inline void PrintTo(Outcome outcome, std::ostream* os) { *os << outcomeName(outcome); }
} // namespace uninstall
