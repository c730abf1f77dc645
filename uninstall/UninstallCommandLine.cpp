/*
 * Turns the arguments into Options, loads the main window without showing it, and works through
 * its controller. The check boxes carry the choice: a listing reads them into a plan and prints
 * it, while a run sends the window's own uninstall action and prints the report the controller
 * keeps. Arguments are checked before the window is loaded, but the names in LIST only after it,
 * when there are boxes to set.
 */
#include "UninstallCommandLine.h"

#include "ViewController.h"

#include "CFUserNotification.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace uninstall {

namespace {

const char* kUsage =
    "usage: Uninstall --list [--check LIST]\n"
    "       Uninstall --check LIST --password-answer ok|cancel\n"
    "LIST: all, none, or names from au,vst,vst3,aax,app,presets separated by commas\n";

// hasCheck tells a missing --check from a given one: a listing without it leaves the boxes as
// loaded. An empty answer means that --password-answer was not given.
struct Options {
    bool list = false;
    bool help = false;
    bool hasCheck = false;
    std::string check;
    std::string answer;
};

// Reads left to right and stops at the first error, so --help beside an unknown argument is still
// an error. A repeated --check or --password-answer replaces the earlier value.
bool parse(int argc, const char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like: in "--check --list" the list becomes
        // "--list", which setBoxes then refuses as an unknown box.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--list") o.list = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--check") {
            if (!value(o.check)) return false;
            // Nothing at all is no list, not the list "none".
            if (o.check.empty()) {
                error = "--check needs a LIST";
                return false;
            }
            o.hasCheck = true;
        } else if (a == "--password-answer") {
            if (!value(o.answer)) return false;
            if (o.answer != "ok" && o.answer != "cancel") {
                error = "--password-answer: \"" + o.answer + "\" is neither ok nor cancel";
                return false;
            }
        } else {
            error = "unknown argument \"" + a + "\"";
            return false;
        }
    }
    if (o.list || o.help) return true;
    // A run removes only what it is told to: the window's initial boxes are for one who sees
    // them before clicking.
    if (!o.hasCheck) {
        error = "a run needs --check LIST";
        return false;
    }
    if (o.answer.empty()) {
        error = "a run needs --password-answer";
        return false;
    }
    return true;
}

// Sets the window's check boxes from LIST.
bool setBoxes(ViewController* c, const std::string& list, std::string& error) {
    // Boxes and names are paired by index, so both arrays must keep the same order.
    NSButton* boxes[] = {c->pluginAU(), c->pluginVST(), c->pluginVST3(), c->pluginAAX(), c->standalone(), c->presets()};
    static const char* names[] = {"au", "vst", "vst3", "aax", "app", "presets"};
    bool on[6] = {};
    if (list == "all") {
        for (bool& b : on) b = true;
    } else if (list != "none") {
        std::stringstream ss(list);
        std::string name;
        // An empty name between commas, as in "au,,vst", is refused as unknown, but a trailing
        // comma, as in "au,", adds no name and passes. No box has changed when an error returns.
        while (std::getline(ss, name, ',')) {
            bool known = false;
            for (int i = 0; i < 6; ++i)
                if (name == names[i]) on[i] = known = true;
            if (!known) {
                error = "--check: unknown box \"" + name + "\"";
                return false;
            }
        }
    }
    for (int i = 0; i < 6; ++i)
        if (boxes[i] != nullptr) boxes[i]->state = on[i] ? NSControlStateValueOn : NSControlStateValueOff;
    return true;
}

} // namespace

int runCommandLine(int argc, const char** argv, std::ostream& out, std::ostream& err) {
    if (argc <= 1) {
        err << kUsage;
        return 2;
    }
    Options o;
    std::string error;
    if (!parse(argc, argv, o, error)) {
        err << "Uninstall: " << error << "\n" << kUsage;
        return 2;
    }
    if (o.help) {
        out << kUsage;
        return 0;
    }
    kxmac::LoadedWindow window = kxmac::loadMainWindow();
    auto* controller = dynamic_cast<ViewController*>(window.controller);
    int status = 0;
    if (controller == nullptr) {
        err << "Uninstall: " << (window.error.empty() ? "the window has no uninstall controller" : window.error) << "\n";
        status = 1;
    } else if (o.hasCheck && !setBoxes(controller, o.check, error)) {
        err << "Uninstall: " << error << "\n" << kUsage;
        status = 2;
    } else if (o.list) {
        out << describePlan(planFor(controller->checkedBoxes()));
    } else {
        const macos::NoticeAnswer answer =
            o.answer == "ok" ? macos::NoticeAnswer::Default : macos::NoticeAnswer::Alternate;
        // The policy must be in place before the action is sent, as it gives the answer to the
        // notices raised there; the empty one afterwards takes it away again.
        macos::setNoticePolicy([answer](const macos::Notice&) { return answer; });
        NSApplication::sharedApplication()->sendAction("onUninstall:", controller, nullptr);
        macos::setNoticePolicy({});
        const UninstallReport& report = controller->lastReport();
        out << describeReport(report);
        status = report.rightsGranted && !report.anyRefusedOrFailed() ? 0 : 1;
    }
    // Reached on success and failure alike once loading was tried, hence the null checks. It must
    // follow the printing, because report refers into the controller.
    delete window.delegate;
    if (window.controller != nullptr) window.controller->release();
    if (window.window != nullptr) window.window->release();
    return status;
}

} // namespace uninstall
