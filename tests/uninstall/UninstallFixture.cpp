/*
 * Keeps each uninstaller test inside a temporary home and gives it items to remove, a window to
 * drive and records to check. Setup first proves that the platform's folders and the uninstaller's
 * own lie in that home, then resets the state that tests in one process share: tool runs, scripted
 * exits, authorization and notices. Teardown drops hooks and scripts again before the home goes.
 * In between, a test installs the items, removes some through the window or the command line, and
 * compares the files and the tool runs with what it expects.
 */
#include "UninstallFixture.h"

#include "UninstallEmptyFolder.h"
#include "UninstallNames.h"

#include "AppDelegate.h"
#include "CFPreferences.h"
#include "Foundation.h"
#include "MacFolders.h"
#include "NSTask.h"

namespace kxtest {

void UninstallTest::SetUp() {
    // Has to come first, as every check below asks for the home folder it provides.
    TempHomeTest::SetUp();
    // Nothing below may reach a real system or home folder.
    ASSERT_FALSE(home().empty());
    ASSERT_NE(home().find("kxhome-"), std::string::npos);
    ASSERT_EQ(NSHomeDirectory(), home());
    ASSERT_EQ(macos::folderPath(macos::Folder::Library), home() + "/Library");
    ASSERT_EQ(macos::folderPath(macos::Folder::Applications), home() + "/Applications");
    // The uninstaller works out its folders itself, so they are checked apart from the platform's.
    // A failed ASSERT in SetUp keeps the test body from running, and so from removing anything.
    const uninstall::UninstallFolders folders = uninstall::UninstallFolders::ofSystem();
    ASSERT_EQ(folders.library, library());
    ASSERT_EQ(folders.applications, applications());
    ASSERT_EQ(folders.home, home());
    AppDelegate::registerClasses();
    kxmac::setResourceFolder(KX_UNINSTALL_RESOURCES);
    // Runs pile up in a list shared by the process; tests that expect no tool run at all need it
    // empty.
    kxmac::clearToolRuns();
    kxmac::clearToolScripts();
    kxmac::setAuthorizationDenied(false);
    notices = std::make_unique<NoticeRecorder>(macos::NoticeAnswer::Safe);
}

void UninstallTest::TearDown() {
    notices.reset();
    kxmac::clearToolScripts();
    // A hook may refer to local variables of the test that set it, and a failed ASSERT can leave
    // that test before it clears the hook itself.
    kxmac::setToolStartHook({});
    uninstall::setHookBeforeEmptyFolderGoes({});
    kxmac::setAuthorizationDenied(false);
    TempHomeTest::TearDown();
}

UninstallTest::Installed UninstallTest::installAll() {
    Installed i;
    const std::string plugins = library() + "/Audio/Plug-Ins/";
    i.au = plugins + "Components/Zelvatrem.component";
    i.auMidi = plugins + "Components/Zelvatrem MidiFX.component";
    i.vst = plugins + "VST/Zelvatrem.vst";
    i.vst3 = plugins + "VST3/Zelvatrem.vst3";
    i.aax = library() + "/Application Support/Avid/Audio/Plug-Ins/Zelvatrem.aaxplugin";
    i.app = applications() + "/Quintavelle/Zelvatrem";
    i.presets = home() + "/Documents/Quintavelle/Zelvatrem";
    i.support = library() + "/Application Support/Quintavelle/Zelvatrem";
    for (const std::string* bundle : {&i.au, &i.auMidi, &i.vst, &i.vst3, &i.aax, &i.app, &i.support})
        writeFile(*bundle + "/Contents/Info.plist", "bundle");
    writeFile(i.presets + "/Init.kxe", "preset");
    i.instruments = home() + "/Documents/Quintavelle/Instruments";
    i.instrumentsFile = i.instruments + "/Bank.kxr";
    writeFile(i.instrumentsFile, "rom");
    // Stores the path of the file, not of its folder; the plan then lists the Instruments folder
    // around it.
    storeInstrumentsPath(i.instrumentsFile);
    i.plist = macos::preferencesFile(uninstall::kPreferenceDomain);
    return i;
}

void UninstallTest::storeInstrumentsPath(const std::string& value) {
    const macos::PrefValue v = macos::PrefValue::text(value);
    CFPreferencesSetAppValue(uninstall::kInstrumentsPathKey, &v, uninstall::kPreferenceDomain);
    // Writes the value out, so that the built program, a process of its own, can read it too. A
    // failure here ends only this helper and the calling test goes on.
    ASSERT_TRUE(CFPreferencesAppSynchronize(uninstall::kPreferenceDomain));
}

UninstallTest::Window::~Window() {
    delete loaded.delegate;
    if (loaded.controller != nullptr) loaded.controller->release();
    if (loaded.window != nullptr) loaded.window->release();
}

std::unique_ptr<UninstallTest::Window> UninstallTest::openWindow() {
    auto w = std::make_unique<Window>();
    w->loaded = kxmac::loadMainWindow();
    // Gives null when the load failed or the controller is of another class. The test is then
    // marked failed but still gets the window, with a null controller.
    w->controller = dynamic_cast<ViewController*>(w->loaded.controller);
    EXPECT_NE(w->controller, nullptr) << w->loaded.error;
    return w;
}

void UninstallTest::setBoxes(ViewController* c, const std::vector<int>& states) {
    NSButton* boxes[] = {c->pluginAU(), c->pluginVST(), c->pluginVST3(), c->pluginAAX(), c->standalone(), c->presets()};
    // The states go by the order of the array above. A shorter list leaves the remaining boxes as
    // they are, and extra states are ignored.
    for (size_t i = 0; i < 6 && i < states.size(); ++i) boxes[i]->state = states[i];
}

void UninstallTest::uninstallWith(ViewController* c, macos::NoticeAnswer answer) {
    macos::setNoticePolicy([answer](const macos::Notice&) { return answer; });
    NSApplication::sharedApplication()->sendAction("onUninstall:", c, nullptr);
    // The given answer holds for this one action; later notices get the safe answer again.
    macos::setNoticePolicy([](const macos::Notice&) { return macos::NoticeAnswer::Safe; });
}

std::vector<std::string> UninstallTest::labels(const std::vector<uninstall::UninstallItem>& plan) {
    std::vector<std::string> out;
    for (const auto& item : plan) out.push_back(item.label);
    return out;
}

std::vector<std::string> UninstallTest::removedByTool(bool privilegedOnly) {
    std::vector<std::string> out;
    // Other tools, such as killall, are skipped. A tool started in ".../Documents/Quintavelle"
    // with "Zelvatrem" as its last argument gives ".../Documents/Quintavelle/Zelvatrem". The exit
    // status is not looked at, so a listed path was not necessarily removed.
    for (const kxmac::ToolRun& run : kxmac::toolRuns())
        if ((run.argv.front() == "/bin/rm" || run.argv.front() == "/bin/rmdir") && (run.privileged || !privilegedOnly))
            out.push_back(run.folder + "/" + run.argv.back());
    return out;
}

std::vector<std::pair<std::string, NSView*>> outlets(ViewController* c) {
    return {{"uninstallTitleBG", c->uninstallTitleBG()}, {"uninstallImage", c->uninstallImage()},
            {"uninstallTitle", c->uninstallTitle()},     {"pluginAU", c->pluginAU()},
            {"pluginVST", c->pluginVST()},               {"pluginVST3", c->pluginVST3()},
            {"pluginAAX", c->pluginAAX()},               {"standalone", c->standalone()},
            {"presets", c->presets()},                   {"pluginAUIcon", c->pluginAUIcon()},
            {"pluginVSTIcon", c->pluginVSTIcon()},       {"pluginVST3Icon", c->pluginVST3Icon()},
            {"pluginAAXIcon", c->pluginAAXIcon()},       {"standaloneIcon", c->standaloneIcon()},
            {"presetsIcon", c->presetsIcon()}};
}

} // namespace kxtest
