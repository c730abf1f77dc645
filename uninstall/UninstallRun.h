// One uninstall run: the administrator's rights, then the plan carried out
// item by item (a failure does not stop the run), then the report that the
// window's done-icons and the command line read.
#pragma once

#include "UninstallPlan.h"
#include "UninstallRemoval.h"

#include <optional>
#include <string>
#include <vector>

namespace uninstall {

struct UninstallReport {
    bool rightsGranted = false;
    std::vector<UninstallItem> plan;
    std::vector<ItemResult> results; // one per item of the plan once rights were granted
    // A done-icon shows when every item behind it is removed or was absent.
    bool iconShown(UninstallIcon icon) const;
    // Not everything asked was done: an item was refused (beyond checking too) or failed.
    bool anyRefusedOrFailed() const;
};

// [main thread] The stored "InstrumentsPath" of the product's preference
// domain, when it holds an object that reads as a string.
std::optional<std::string> storedInstrumentsPath();

// [main thread] The plan for these boxes on this machine (no rights needed).
std::vector<UninstallItem> planFor(const UninstallBoxes& boxes);

// [main thread] Asks for the rights; when granted, carries out the plan.
// Nothing is touched when they are refused or cancelled.
UninstallReport runUninstall(const UninstallBoxes& boxes);

// The plan as a listing and the report as lines of "<outcome> <label>: <path>".
std::string describePlan(const std::vector<UninstallItem>& plan);
std::string describeReport(const UninstallReport& report);

} // namespace uninstall
