// The editor's host hooks (undo, redo, about, manual folder, layer rescans, the empty hooks),
// its control movers and its two menu fillers (scale labels, an effect attribute's options).
#include "KxEditorSideRig.h"

#include "AppKit.h"
#include "CFPreferences.h"
#include "KxControlMover.h"
#include "KxEditorHooks.h"
#include "KxEffect.h"
#include "KxKnob.h"
#include "KxOptionMenu.h"
#include "KxScaleParamMenus.h"
#include "KxViewContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kxtest;

namespace
{

// Drives the editor and its plug-in object by direct calls, then reads back what changed:
// parameter values, workspace opens that were recorded, menu entries and control rectangles. The
// window starts closed, so a test that needs views, a frame or controls calls openWindow() first,
// and several tests call the same hook again after close(). The install path lives in the
// preferences and the workspace opens in a shared record, so tests set or clear them before
// reading a result. ScaleMenu builds on this fixture and also changes the simulated screen size,
// which it has to put back.
class EditorHooks : public EditorSideTest
{
protected:
    std::vector<std::string> opened()
    {
        std::vector<std::string> urls;
        // An open that was tried and failed is left out here. Tests that must prove nothing was
        // even tried read workspaceOpens() itself.
        for (const kxmac::WorkspaceOpen& o : kxmac::workspaceOpens())
            if (o.opened)
                urls.push_back(o.url);
        return urls;
    }
    std::vector<std::string> entries(KxOptionMenu& menu)
    {
        std::vector<std::string> out;
        for (int i = 0; i < menu.getNbEntries(); ++i) {
            std::string text;
            menu.getEntry(i, text);
            out.push_back(text);
        }
        return out;
    }
};

// ---- undo, redo, about ----

TEST_F(EditorHooks, UndoAndRedoStepThroughThePluginsHistory)
{
    client->setParameter(1, 0.25f);
    // The undo step holds 0.25, the value before the next change. No step is made after 0.75 is
    // set, so the redo below works only if undoing keeps the state it leaves.
    client->undoManager.createUndo();
    client->setParameter(1, 0.75f);
    editor->hostUndo();
    EXPECT_FLOAT_EQ(client->getParameter(1), 0.25f);
    editor->hostUndo(); // nothing further back
    EXPECT_FLOAT_EQ(client->getParameter(1), 0.25f);
    editor->hostRedo();
    EXPECT_FLOAT_EQ(client->getParameter(1), 0.75f);
    editor->hostRedo();
    EXPECT_FLOAT_EQ(client->getParameter(1), 0.75f);
}

TEST_F(EditorHooks, TheAboutScreenOpensOnlyWhileTheWindowIsOpen)
{
    editor->openAbout(); // closed: nothing to show, nothing breaks
    openWindow();
    ASSERT_NE(editor->aboutView, nullptr);
    EXPECT_FALSE(editor->aboutView->isVisible());
    editor->openAbout();
    EXPECT_TRUE(editor->aboutView->isVisible());
    editor->close();
    EXPECT_EQ(editor->aboutView, nullptr);
    // Closing set aboutView back to null, so this covers a window that was open once, unlike the
    // first call, made before any window existed.
    editor->openAbout();
}

TEST_F(EditorHooks, TheEmptyHooksChangeNothing)
{
    openWindow();
    // Read after the window opens, so a difference at the end can come only from the hooks called
    // in between.
    const std::uint32_t mask0 = editor->maskWord(0);
    editor->checkForUpdates();
    editor->rescanSnapShare();
    editor->saveAudioRecorderFile();
    checkForUpdatesOld();
    client->checkForUpdates();
    EXPECT_EQ(editor->maskWord(0), mask0);
    EXPECT_TRUE(kxmac::workspaceOpens().empty());
}

// ---- the manual folder ----

TEST_F(EditorHooks, TheManualFolderOfTheInstallPathOpensAsOneArgument)
{
    // The spaces, quotes and $(x) would be split or expanded by a shell. The expected URL holds
    // them unchanged, so the path must travel whole, as one argument.
    const std::string product = home() + "/Apps/it's \"P\" $(x)";
    makeFolders(product + "/Manual");
    struct Case
    {
        std::string installPath;
        std::string url; // empty: nothing opens
    };
    // With or without a closing slash the path gives the same URL, with a single slash before
    // Manual. A missing folder gives no successful open.
    const Case cases[] = {
        {product, "file://" + product + "/Manual/"},
        {product + "/", "file://" + product + "/Manual/"},
        {home() + "/Apps/missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installPath);
        kxmac::clearWorkspaceOpens();
        prefs().setkeyvalue("installpath", c.installPath.c_str());
        editor->openHelp();
        EXPECT_EQ(opened(), c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url});
    }
    // The plug-in object's help hook is the same.
    kxmac::clearWorkspaceOpens();
    // Set again because the loop's last case left the path of the missing folder in the
    // preferences.
    prefs().setkeyvalue("installpath", product.c_str());
    client->openHelp();
    EXPECT_EQ(opened(), std::vector<std::string>{"file://" + product + "/Manual/"});
}

TEST_F(EditorHooks, TheManualFolderIsNamedFromTheInstallPath)
{
    prefs().setkeyvalue("installpath", "/x/P");
    EXPECT_EQ(helpFolder(), "/x/P/Manual/");
    prefs().setkeyvalue("installpath", "/x/P/");
    EXPECT_EQ(helpFolder(), "/x/P/Manual/");
    // No slash is put before Manual here: "/Manual/" would point at the root of the disk instead
    // of a relative folder.
    prefs().setkeyvalue("installpath", "");
    EXPECT_EQ(helpFolder(), "Manual/") << "an empty install path names a relative folder";
    editor->openHelp();
    EXPECT_TRUE(opened().empty()) << "no such folder where the host runs";
}

TEST_F(EditorHooks, WithoutTheInstallPathNothingOpens)
{
    // The plug-in object writes its default at construction; a user may remove it.
    ASSERT_TRUE(helpFolder().has_value());
    const std::string domain = prefs().getDomain();
    // A null value removes the key. Storing an empty string would not do, since that still names
    // the folder "Manual/".
    CFPreferencesSetAppValue("installpath", nullptr, domain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    EXPECT_FALSE(helpFolder().has_value());
    editor->openHelp();
    EXPECT_TRUE(kxmac::workspaceOpens().empty());
}

// ---- layer rescans ----

TEST_F(EditorHooks, RescanningALayerRebuildsItsMenusFromTheirFoldersWhileOpen)
{
    const std::string folder = home() + "/Snaps/";
    makeFolders(folder);
    ASSERT_TRUE(writeFile(folder + "First.srb", "x"));
    openWindow();
    auto* menu = new KxOptionMenu(CRect(0, 0, 100, 20), editor, 9999, editor->kxFrame, "", menuFolder);
    menu->ScanFolder(folder.c_str(), "srb", 13, true);
    ASSERT_EQ(entries(*menu), (std::vector<std::string>{"First"}));
    // The rescan finds menus through this list, so the index must match the layer number given to
    // ScanFolder.
    editor->presetMenus[13].push_back(menu);

    ASSERT_TRUE(writeFile(folder + "Second.srb", "x"));
    // The other extension shows that a rescan still filters: only Second.srb may join the list.
    ASSERT_TRUE(writeFile(folder + "Other.sph", "x"));
    // Second.srb is already on disk, so a rescan that reached this menu by mistake would raise the
    // count to 2. Layers 12 and 14 would expose an index off by one.
    for (unsigned layer : {0u, 12u, 14u, 15u, 99u}) {
        editor->rescanSnapLayer(layer, "srb");
        EXPECT_EQ(entries(*menu).size(), 1u) << "layer " << layer << " holds no such menu";
    }
    editor->rescanSnapLayer(13, "srb");
    EXPECT_EQ(entries(*menu), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(menu->layer, 13) << "the menu keeps its layer";

    editor->close();
    EXPECT_TRUE(editor->presetMenus[13].empty());
    editor->rescanSnapLayer(13, "srb"); // closed: nothing to rescan
}

// ---- control movers ----

TEST_F(EditorHooks, MoversAreListedOnceClearedAndForceUpdatedWithTheWindow)
{
    KxControlMover mover;
    KxControlMover other;
    editor->addCtrlManagerIfNotThere(&mover);
    editor->addCtrlManagerIfNotThere(&mover);
    editor->addCtrlManagerIfNotThere(nullptr);
    editor->addCtrlManagerIfNotThere(&other);
    // The second add of the same mover and the null pointer leave no trace, and the order is that
    // of the first adds.
    EXPECT_EQ(editor->controlMovers, (std::vector<KxControlMover*>{&mover, &other}));

    openWindow();
    KxControl* knob = editor->control(1);
    ASSERT_NE(knob, nullptr);
    // This local hides the home() helper for the rest of the test.
    const CRect home = knob->getViewSize();
    mover.setOffset(1, 2);
    // Added only after openWindow(), because opening empties the movers that are already listed.
    mover.addControl(knob);
    // Each coordinate is multiplied by its scale from setOffset: left moves by 10 * 1 = 10 and top
    // by 5 * 2 = 10.
    mover.checkUpdate(10.0f, 5.0f, 1.0f);
    EXPECT_EQ(knob->getViewSize().left, home.left + 10);
    EXPECT_EQ(knob->getViewSize().top, home.top + 10);

    // Someone put the knob back; the forced update applies the offset again.
    knob->setViewSize(home);
    // No coordinates are passed: the mover works from the last ones it was given.
    editor->forceUpdateCtrlManager();
    EXPECT_EQ(knob->getViewSize().left, home.left + 10);
    EXPECT_EQ(knob->getViewSize().top, home.top + 10);

    // Clearing drops the controls but leaves the mover listed with its offset and scale, so
    // controls added later can use them.
    editor->clearCtrlManager();
    EXPECT_TRUE(mover.entries.empty());
    EXPECT_EQ(mover.lastX, 10.0f) << "the offset stays";
    EXPECT_EQ(mover.scaleY, 2.0f);
    knob->setViewSize(home);
    editor->forceUpdateCtrlManager();
    EXPECT_EQ(knob->getViewSize().left, home.left) << "an emptied mover moves nothing";

    // Close empties every mover (its controls die with the frame); open empties them too.
    mover.addControl(knob);
    editor->close();
    EXPECT_TRUE(mover.entries.empty());
    EXPECT_EQ(editor->controlMovers.size(), 2u) << "the movers stay listed";
}

// ---- the scale menu ----

class ScaleMenu : public EditorHooks
{
protected:
    void TearDown() override
    {
        // The screen size is not part of the fixture and would otherwise carry over into later
        // tests.
        kxmac::setMainScreenSize(1920, 1080);
        EditorHooks::TearDown();
    }
};

TEST_F(ScaleMenu, LabelsComeFromTheFactorsInSinglePrecision)
{
    editor->resizeHelper.zoomEnabled = true;
    editor->resizeHelper.createFactorStrings();
    // 0.9f is slightly below 0.9. Multiplied by 100 in double precision it gives 89.999998, which
    // truncates to 89; in single precision the product rounds to exactly 90.
    const std::vector<std::string> expected = {"90 %",  "100 %", "110 %", "120 %", "130 %", "140 %",
                                               "150 %", "160 %", "170 %", "180 %", "190 %", "200 %"};
    EXPECT_EQ(editor->resizeHelper.getStringVec(), expected) << "never \"89 %\"";
}

TEST_F(ScaleMenu, WithScalingSupportedItListsTheFactorsThatFitTheScreen)
{
    editor->resizeHelper.zoomEnabled = true;
    editor->resizeHelper.createFactorStrings();
    openWindow();
    KxOptionMenu menu(CRect(0, 0, 80, 20), editor, 9998, editor->kxFrame, "", 0);
    struct Case
    {
        int width, height;
        std::vector<std::string> labels;
    };
    // The labels agree with a window of 770 x 525. On 1280 x 800, 150 % needs 1155 x 787.5 and
    // fits, while 160 % needs a height of 840. On 600 x 400 not even 90 % fits, yet "100 %" stays
    // so the menu is not empty.
    const Case cases[] = {
        {1280, 800, {"90 %", "100 %", "110 %", "120 %", "130 %", "140 %", "150 %"}},
        {1920, 1080, {"90 %", "100 %", "110 %", "120 %", "130 %", "140 %", "150 %", "160 %", "170 %", "180 %", "190 %", "200 %"}},
        {600, 400, {"100 %"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        kxmac::setMainScreenSize(c.width, c.height);
        // The filler must clear the menu first; from the second case on, the previous case's
        // labels are still in it too.
        menu.addEntry("stale");
        EXPECT_TRUE(ZoomMenuCreate(&menu, editor));
        EXPECT_EQ(entries(menu), c.labels);
        // The value is an index: 1 when "90 %" comes first, 0 when "100 %" stands alone.
        EXPECT_EQ(menu.getValue(), c.labels.size() == 1 ? 0.0f : 1.0f) << "the position of \"100 %\"";
    }
}

TEST_F(ScaleMenu, TheProductsEditorListsNotSupported)
{
    openWindow();
    KxOptionMenu menu(CRect(0, 0, 80, 20), editor, 9998, editor->kxFrame, "", 0);
    for (const int width : {847, 1280, 1920}) {
        SCOPED_TRACE(width);
        kxmac::setMainScreenSize(width, 800);
        // Starting from 2 shows that the filler itself resets the value to 0, which is the empty
        // first entry and not the message.
        menu.setValue(2.0f);
        EXPECT_TRUE(ZoomMenuCreate(&menu, editor));
        EXPECT_EQ(entries(menu), (std::vector<std::string>{"", "Not Supported", ""}));
        EXPECT_EQ(menu.getValue(), 0.0f);
    }
    EXPECT_EQ(editor->resizeHelper.scaleFactor, 1.0f);
}

// ---- the host-parameter menu ----

class OptionsEffect : public KxEffect
{
public:
    explicit OptionsEffect(KxSystemInfo& info) : KxEffect(0, 4, info, nullptr) {}
    // Only attribute 3 adds options; for other attributes the vector is left as it came.
    void getAttributeOptions(int attribute, std::vector<std::string>& options) override
    {
        if (attribute == 3) {
            options.push_back("Low");
            options.push_back("High");
        }
    }
};

TEST_F(EditorHooks, TheHostParameterMenuListsAnAttributesOptions)
{
    openWindow();
    KxOptionMenu menu(CRect(0, 0, 80, 20), editor, 9997, editor->kxFrame, "", 0);
    OptionsEffect withOptions(client->systemInfo);
    KxEffect plain(0, 4, client->systemInfo, nullptr);

    menu.addEntry("stale");
    menu.addEntry("stale too");
    // Set away from 0 so that the check below proves a reset.
    menu.setValue(1.0f);
    KxHostParamAttr chosen{&withOptions, 3};
    EXPECT_TRUE(FXHostParamAttrMenuCreate(&menu, &chosen));
    EXPECT_EQ(entries(menu), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(menu.getValue(), 0.0f);

    // Three ways to have no options: an attribute without them, an effect that does not override
    // the call, and whatever lane engine slot 0 holds.
    for (KxHostParamAttr none : {KxHostParamAttr{&withOptions, 2}, KxHostParamAttr{&plain, 3},
                                 KxHostParamAttr{client->laneEngines[0], 0}}) {
        menu.addEntry("stale");
        // False reports that there is nothing to choose, but the menu is emptied all the same, so
        // no old entries stay on show.
        EXPECT_FALSE(FXHostParamAttrMenuCreate(&menu, &none));
        EXPECT_TRUE(entries(menu).empty());
    }
}

} // namespace
