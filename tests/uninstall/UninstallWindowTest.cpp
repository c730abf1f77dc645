// The window: its outlets, what viewDidLoad sets, which box states count,
// the application's delegate and its end.
#include "UninstallFixture.h"

#include "AppDelegate.h"

namespace kxtest {
namespace {

// These cases open the uninstall window through the shared fixture, then read its controller's
// views or drive its check boxes and buttons. A run of the uninstaller is started from the
// controller with a prepared answer to the rights question, and its outcome is read from the
// icons, the disk and the controller's last report. Termination state belongs to the one shared
// application object, so the case that uses it clears it before and after. The last cases leave
// the window aside and call the delegate and the application's main function directly.
class UninstallWindowTest : public UninstallTest {};

TEST_F(UninstallWindowTest, TheWindowDescriptionConnectsAllFifteenOutletsWithEveryIconHidden) {
    auto w = openWindow();
    ASSERT_NE(w->controller, nullptr);
    const auto all = outlets(w->controller);
    // The count is checked first because the icon loop below starts at index 9 and would check
    // nothing if the list were shorter.
    ASSERT_EQ(all.size(), 15u);
    for (const auto& [name, view] : all) {
        EXPECT_NE(view, nullptr) << name;
        if (view != nullptr) {
            EXPECT_EQ(view->superview(), w->controller->view()) << name;
        }
    }
    // The order of the list matters here: entries 9 to 14 are the six icons, one for each check
    // box.
    for (size_t n = 9; n < all.size(); ++n) EXPECT_TRUE(all[n].second->isHidden()) << all[n].first;
    EXPECT_EQ(w->loaded.title, "Uninstall Zelvatrem");
}

TEST_F(UninstallWindowTest, ViewDidLoadGivesAWhiteTitleLayerTheProductImageAndTheTitle) {
    auto w = openWindow();
    ViewController* c = w->controller;
    ASSERT_NE(c, nullptr);
    // This has to stop the test on failure, since the next line reads through the layer.
    ASSERT_TRUE(c->uninstallTitleBG()->wantsLayer());
    const NSColor bg = c->uninstallTitleBG()->layer()->backgroundColor;
    EXPECT_EQ(bg.red, 1.0);
    EXPECT_EQ(bg.green, 1.0);
    EXPECT_EQ(bg.blue, 1.0);
    EXPECT_EQ(bg.alpha, 1.0);
    ASSERT_NE(c->uninstallImage()->image(), nullptr);
    EXPECT_EQ(c->uninstallImage()->image()->name, "Zelvatrem");
    EXPECT_EQ(c->uninstallImage()->image()->size.width, 80);
    EXPECT_EQ(c->uninstallTitle()->stringValue, "Uninstall Zelvatrem");
}

TEST_F(UninstallWindowTest, WithoutTheProductImageTheImageViewStaysEmpty) {
    const std::string folder = homeFile("res");
    // Only the window description is copied, so the window still opens but the image lookup finds
    // nothing in this folder.
    writeFile(folder + "/Main.window", readFile(std::string(KX_UNINSTALL_RESOURCES) + "/Main.window"));
    kxmac::setResourceFolder(folder);
    auto w = openWindow();
    ASSERT_NE(w->controller, nullptr);
    EXPECT_EQ(w->controller->uninstallImage()->image(), nullptr);
    EXPECT_EQ(w->controller->uninstallTitle()->stringValue, "Uninstall Zelvatrem");
}

TEST_F(UninstallWindowTest, OnlyTheOnStateCountsAsChecked) {
    auto w = openWindow();
    // The mixed state is nonzero (-1 in AppKit), so a plain test for nonzero would wrongly count
    // it as checked.
    for (int state : {NSControlStateValueOn, NSControlStateValueOff, NSControlStateValueMixed}) {
        setBoxes(w->controller, {state, state, state, state, state, state});
        const uninstall::UninstallBoxes b = w->controller->checkedBoxes();
        const bool on = state == NSControlStateValueOn;
        for (bool box : {b.au, b.vst, b.vst3, b.aax, b.standalone, b.presets}) EXPECT_EQ(box, on) << state;
    }
    // A mixed box's item is not removed.
    writeFile(library() + "/Audio/Plug-Ins/VST/Zelvatrem.vst/x", "vst");
    // The second entry is the VST box, the one matching the file just written.
    setBoxes(w->controller, {0, NSControlStateValueMixed, 0, 0, 0, 0});
    uninstallWith(w->controller, macos::NoticeAnswer::Default);
    EXPECT_TRUE(fileExists(library() + "/Audio/Plug-Ins/VST/Zelvatrem.vst/x"));
    EXPECT_TRUE(w->controller->pluginVSTIcon()->isHidden());
}

TEST_F(UninstallWindowTest, AClickTogglesACheckBoxAndTheButtonsSendTheirActions) {
    auto w = openWindow();
    NSButton* au = w->controller->pluginAU();
    au->state = NSControlStateValueMixed;
    au->performClick(nullptr);
    EXPECT_EQ(au->state, NSControlStateValueOn);
    au->performClick(nullptr);
    EXPECT_EQ(au->state, NSControlStateValueOff);
    NSButton* quit = nullptr;
    NSButton* remove = nullptr;
    // Check boxes are NSButtons too, so they are filtered out by their flag. Whatever is not the
    // quit button lands in remove, which is why its action is checked afterwards.
    for (NSView* v : w->controller->view()->subviews())
        if (auto* b = dynamic_cast<NSButton*>(v); b != nullptr && !b->isCheckBox)
            (b->action == "onQuit:" ? quit : remove) = b;
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->action, "onUninstall:");
    EXPECT_EQ(remove->target, w->controller);
    // A termination left over from earlier would make the check below pass without the click doing
    // anything.
    NSApplication::sharedApplication()->resetTermination();
    quit->performClick(nullptr);
    EXPECT_TRUE(NSApplication::sharedApplication()->isTerminated());
    NSApplication::sharedApplication()->resetTermination();
}

TEST_F(UninstallWindowTest, ShownIconsStayShownOverLaterRuns) {
    auto w = openWindow();
    setBoxes(w->controller, {0, 1, 0, 0, 0, 0});
    uninstallWith(w->controller, macos::NoticeAnswer::Default);
    EXPECT_FALSE(w->controller->pluginVSTIcon()->isHidden());
    // The second run is refused, and its report replaces the first one; the icon shown by the
    // first run must survive that.
    uninstallWith(w->controller, macos::NoticeAnswer::Alternate);
    EXPECT_FALSE(w->controller->lastReport().rightsGranted);
    EXPECT_FALSE(w->controller->pluginVSTIcon()->isHidden());
}

TEST_F(UninstallWindowTest, TheDelegateDoesNothingAndSupportsSecureRestorableState) {
    AppDelegate d;
    NSNotification n{"x"};
    d.applicationDidFinishLaunching(&n);
    d.applicationWillTerminate(&n);
    EXPECT_TRUE(d.applicationSupportsSecureRestorableState(NSApplication::sharedApplication()));
}

TEST_F(UninstallWindowTest, TheApplicationRunsHeadlessUntilNothingIsLeftAndFailsWithoutItsWindow) {
    const char* argv[] = {"Uninstall"};
    EXPECT_EQ(NSApplicationMain(1, argv), 0);
    // Nothing creates this folder here, so the window description cannot be loaded and the exit
    // code turns from 0 to 1.
    kxmac::setResourceFolder(homeFile("none"));
    EXPECT_EQ(NSApplicationMain(1, argv), 1);
}

} // namespace
} // namespace kxtest
