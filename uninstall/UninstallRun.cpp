/*
 * Turns the checked boxes into a plan, carries it out under one authorization and renders plan and
 * report as text. The plan and its results are parallel vectors matched by index, which the icon
 * check and the report text both rely on. When rights are refused both stay empty, so no icon
 * shows and the text says so instead of listing items.
 */
#include "UninstallRun.h"

#include "UninstallNames.h"

#include "Foundation.h"

namespace uninstall {

namespace {

std::string itemText(const UninstallItem& item) {
    if (item.action == UninstallAction::ReloadPreferences) return item.label + ": /usr/bin/killall -9 cfprefsd";
    std::string text = item.label + ": " + item.path;
    if (item.action == UninstallAction::RemoveIfEmpty) text += " (when empty)";
    return text;
}

} // namespace

bool UninstallReport::iconShown(UninstallIcon icon) const {
    bool any = false;
    for (size_t i = 0; i < plan.size() && i < results.size(); ++i) {
        if (plan[i].icon != icon) continue;
        any = true;
        // An absent item counts as done: Removed, Absent gives true, while Removed, Failed returns
        // false at the second item.
        if (results[i].outcome != Outcome::Removed && results[i].outcome != Outcome::Absent) return false;
    }
    // Without the any test, an icon with no item in the plan would show as done.
    return any && icon != UninstallIcon::None;
}

bool UninstallReport::anyRefusedOrFailed() const {
    for (const ItemResult& r : results)
        if (r.outcome == Outcome::Failed || r.outcome == Outcome::Refused) return true;
    return false;
}

std::optional<std::string> storedInstrumentsPath() {
    NSUserDefaults* defaults = NSUserDefaults::initWithSuiteName(kPreferenceDomain);
    if (defaults == nullptr) return std::nullopt;
    std::optional<std::string> path;
    // A missing key stays nullopt, so callers can tell it from a stored value.
    if (defaults->hasObjectForKey(kInstrumentsPathKey)) path = defaults->stringForKey(kInstrumentsPathKey);
    defaults->release();
    return path;
}

std::vector<UninstallItem> planFor(const UninstallBoxes& boxes) {
    std::optional<std::string> instruments;
    // The stored path is looked up only when allFormats() holds; otherwise the plan is made with
    // nullopt.
    if (boxes.allFormats()) instruments = storedInstrumentsPath();
    return makeUninstallPlan(boxes, UninstallFolders::ofSystem(), instruments);
}

UninstallReport runUninstall(const UninstallBoxes& boxes) {
    UninstallReport report;
    AuthorizationRef authorization = nullptr;
    report.rightsGranted = GetPrevilegeRights(&authorization);
    if (report.rightsGranted) {
        report.plan = planFor(boxes);
        // Results are appended in plan order, which keeps results[i] the outcome of plan[i].
        for (const UninstallItem& item : report.plan) report.results.push_back(carryOut(authorization, item));
    }
    // Tests the reference, not rightsGranted, so one handed back along with a refusal is freed
    // too.
    if (authorization != nullptr) AuthorizationFree(authorization, kAuthorizationFlagDefaults);
    return report;
}

std::string describePlan(const std::vector<UninstallItem>& plan) {
    std::string text;
    int n = 0;
    for (const UninstallItem& item : plan) {
        text += std::to_string(++n) + ". " + itemText(item);
        if (item.privileged) text += " [administrator]";
        if (!item.refusal.empty()) text += " -- refused: " + item.refusal;
        text += "\n";
    }
    return text;
}

std::string describeReport(const UninstallReport& report) {
    // An empty plan yields an empty string, so refusal needs its own message.
    if (!report.rightsGranted) return "administrator rights were not granted: nothing was removed\n";
    std::string text;
    for (size_t i = 0; i < report.plan.size() && i < report.results.size(); ++i) {
        text += std::string(outcomeName(report.results[i].outcome)) + " " + itemText(report.plan[i]);
        if (!report.results[i].detail.empty()) text += " (" + report.results[i].detail + ")";
        text += "\n";
    }
    return text;
}

} // namespace uninstall
