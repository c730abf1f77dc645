// The uninstaller's window controller: six check boxes choose what goes,
// each with a done-icon that shows once its items are gone. Its outlets are
// weak (the window's views own themselves) and are connected by the window
// description.
#pragma once

#include "UninstallRun.h"

#include "NSViewController.h"

class ViewController : public NSViewController {
public:
    // [main thread] all of these.
    void viewDidLoad() override;
    void onUninstall(NSObject* sender);
    void onQuit(NSObject* sender);
    bool tryToPerform(const std::string& action, NSObject* sender) override;
    bool setValueForKey(const std::string& key, NSObject* value) override;

    // The boxes as they stand now: only the on state counts as checked.
    uninstall::UninstallBoxes checkedBoxes() const;
    // What the last uninstall run did.
    const uninstall::UninstallReport& lastReport() const { return report; }

    NSView* uninstallTitleBG() const { return _uninstallTitleBG; }
    void setUninstallTitleBG(NSView* v) { _uninstallTitleBG = v; }
    NSImageView* uninstallImage() const { return _uninstallImage; }
    void setUninstallImage(NSImageView* v) { _uninstallImage = v; }
    NSTextField* uninstallTitle() const { return _uninstallTitle; }
    void setUninstallTitle(NSTextField* v) { _uninstallTitle = v; }
    NSButton* pluginAU() const { return _pluginAU; }
    void setPluginAU(NSButton* v) { _pluginAU = v; }
    NSButton* pluginVST() const { return _pluginVST; }
    void setPluginVST(NSButton* v) { _pluginVST = v; }
    NSButton* pluginVST3() const { return _pluginVST3; }
    void setPluginVST3(NSButton* v) { _pluginVST3 = v; }
    NSButton* pluginAAX() const { return _pluginAAX; }
    void setPluginAAX(NSButton* v) { _pluginAAX = v; }
    NSButton* standalone() const { return _standalone; }
    void setStandalone(NSButton* v) { _standalone = v; }
    NSButton* presets() const { return _presets; }
    void setPresets(NSButton* v) { _presets = v; }
    NSImageView* pluginAUIcon() const { return _pluginAUIcon; }
    void setPluginAUIcon(NSImageView* v) { _pluginAUIcon = v; }
    NSImageView* pluginVSTIcon() const { return _pluginVSTIcon; }
    void setPluginVSTIcon(NSImageView* v) { _pluginVSTIcon = v; }
    NSImageView* pluginVST3Icon() const { return _pluginVST3Icon; }
    void setPluginVST3Icon(NSImageView* v) { _pluginVST3Icon = v; }
    NSImageView* pluginAAXIcon() const { return _pluginAAXIcon; }
    void setPluginAAXIcon(NSImageView* v) { _pluginAAXIcon = v; }
    NSImageView* standaloneIcon() const { return _standaloneIcon; }
    void setStandaloneIcon(NSImageView* v) { _standaloneIcon = v; }
    NSImageView* presetsIcon() const { return _presetsIcon; }
    void setPresetsIcon(NSImageView* v) { _presetsIcon = v; }

private:
    NSView* _uninstallTitleBG = nullptr;
    NSImageView* _uninstallImage = nullptr;
    NSTextField* _uninstallTitle = nullptr;
    NSButton* _pluginAU = nullptr;
    NSButton* _pluginVST = nullptr;
    NSButton* _pluginVST3 = nullptr;
    NSButton* _pluginAAX = nullptr;
    NSButton* _standalone = nullptr;
    NSButton* _presets = nullptr;
    NSImageView* _pluginAUIcon = nullptr;
    NSImageView* _pluginVSTIcon = nullptr;
    NSImageView* _pluginVST3Icon = nullptr;
    NSImageView* _pluginAAXIcon = nullptr;
    NSImageView* _standaloneIcon = nullptr;
    NSImageView* _presetsIcon = nullptr;
    uninstall::UninstallReport report;
};
