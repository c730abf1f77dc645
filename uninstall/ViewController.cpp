/*
 * Connects the window's views by key, reads the check boxes, starts the uninstall and reveals the
 * icons of finished groups. Outlets arrive through setValueForKey and actions through
 * tryToPerform, both matched by string. Any outlet may still be null, so each use of a view checks
 * it first. The report of the latest run is kept in the controller and decides which icons appear.
 */
#include "ViewController.h"

#include "UninstallNames.h"

#include <cstdio>

namespace {

// A box that was never connected counts as unchecked, so its group is left out of the run.
bool checked(const NSButton* box) { return box != nullptr && box->state == NSControlStateValueOn; }

// Stores value through the given setter only if it has the outlet's type T. A null value passes
// and clears the outlet.
template <class T>
bool connect(NSObject* value, void (ViewController::*set)(T*), ViewController* controller) {
    T* typed = dynamic_cast<T*>(value);
    // A text field offered for "pluginAU" casts to null while value is not null, so this returns
    // false and the old outlet stays.
    if (value != nullptr && typed == nullptr) return false;
    (controller->*set)(typed);
    return true;
}

} // namespace

void ViewController::viewDidLoad() {
    NSViewController::viewDidLoad();
    if (_uninstallTitleBG != nullptr) {
        // The layer must be requested first, since a view without one has no layer to colour on
        // the next line.
        _uninstallTitleBG->setWantsLayer(true);
        _uninstallTitleBG->layer()->backgroundColor = NSColor::whiteColor();
    }
    if (NSImage* image = NSImage::imageNamed(uninstall::kProductName); image != nullptr && _uninstallImage != nullptr)
        _uninstallImage->setImage(image);
    if (_uninstallTitle != nullptr) {
        char title[uninstall::kPathCapacity] = {};
        // snprintf cuts a title that is too long to the buffer and still terminates it.
        std::snprintf(title, sizeof title, "Uninstall %s", uninstall::kProductName);
        _uninstallTitle->stringValue = title;
    }
}

uninstall::UninstallBoxes ViewController::checkedBoxes() const {
    uninstall::UninstallBoxes boxes;
    boxes.au = checked(_pluginAU);
    boxes.vst = checked(_pluginVST);
    boxes.vst3 = checked(_pluginVST3);
    boxes.aax = checked(_pluginAAX);
    boxes.standalone = checked(_standalone);
    boxes.presets = checked(_presets);
    return boxes;
}

void ViewController::onUninstall(NSObject*) {
    // Replaces the previous report, so the icon loop below judges this run alone.
    report = uninstall::runUninstall(checkedBoxes());
    using uninstall::UninstallIcon;
    const std::pair<UninstallIcon, NSImageView*> icons[] = {
        {UninstallIcon::AU, _pluginAUIcon},     {UninstallIcon::VST, _pluginVSTIcon},
        {UninstallIcon::VST3, _pluginVST3Icon}, {UninstallIcon::AAX, _pluginAAXIcon},
        {UninstallIcon::Standalone, _standaloneIcon}, {UninstallIcon::Presets, _presetsIcon},
    };
    // Icons shown once stay shown.
    for (const auto& [icon, view] : icons)
        if (view != nullptr && report.iconShown(icon)) view->setHidden(false);
}

void ViewController::onQuit(NSObject* sender) { NSApplication::sharedApplication()->terminate(sender); }

// Action names carry the trailing colon and must match exactly; others go to the base class. True
// means the action was handled, not that the uninstall succeeded, which lastReport() tells.
bool ViewController::tryToPerform(const std::string& action, NSObject* sender) {
    if (action == "onUninstall:") onUninstall(sender);
    else if (action == "onQuit:") onQuit(sender);
    else return NSViewController::tryToPerform(action, sender);
    return true;
}

// Each key picks both the outlet and the view type it accepts, so a new outlet needs its own line
// here. False means either an unknown key or a value of the wrong type.
bool ViewController::setValueForKey(const std::string& key, NSObject* value) {
    if (key == "uninstallTitleBG") return connect<NSView>(value, &ViewController::setUninstallTitleBG, this);
    if (key == "uninstallImage") return connect<NSImageView>(value, &ViewController::setUninstallImage, this);
    if (key == "uninstallTitle") return connect<NSTextField>(value, &ViewController::setUninstallTitle, this);
    if (key == "pluginAU") return connect<NSButton>(value, &ViewController::setPluginAU, this);
    if (key == "pluginVST") return connect<NSButton>(value, &ViewController::setPluginVST, this);
    if (key == "pluginVST3") return connect<NSButton>(value, &ViewController::setPluginVST3, this);
    if (key == "pluginAAX") return connect<NSButton>(value, &ViewController::setPluginAAX, this);
    if (key == "standalone") return connect<NSButton>(value, &ViewController::setStandalone, this);
    if (key == "presets") return connect<NSButton>(value, &ViewController::setPresets, this);
    if (key == "pluginAUIcon") return connect<NSImageView>(value, &ViewController::setPluginAUIcon, this);
    if (key == "pluginVSTIcon") return connect<NSImageView>(value, &ViewController::setPluginVSTIcon, this);
    if (key == "pluginVST3Icon") return connect<NSImageView>(value, &ViewController::setPluginVST3Icon, this);
    if (key == "pluginAAXIcon") return connect<NSImageView>(value, &ViewController::setPluginAAXIcon, this);
    if (key == "standaloneIcon") return connect<NSImageView>(value, &ViewController::setStandaloneIcon, this);
    if (key == "presetsIcon") return connect<NSImageView>(value, &ViewController::setPresetsIcon, this);
    return false;
}
