/*
 * Builds preset folders on disk, points a layer's folder setting at them and opens the editor
 * again so that its menus scan the new content, then compares entries, loaded client state or
 * drawn pixels. The setting has to be written before the window is reopened, and menu pointers are
 * fetched after that. Choices reach the client through simulated clicks, wheel turns or a direct
 * valueChanged call. The preset version, application name, wheel throttle and file dialog answerer
 * are static state, which the fixture sets or clears around the tests.
 */
#include "KxOpenEditorFixture.h"

#include "CFRunLoop.h"
#include "CNewFileSelector.h"
#include "KxBitmapFactory.h"
#include "KxLIB.h"
#include "KxOptionMenu.h"
#include "KxPresetMenus.h"
#include "KxRegistry.h"

#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

// The fifteen preset and snapshot menus: what they list from their layer's folder, what a
// choice loads or saves, and the wheel over the closed whole-preset menu.

namespace
{

class PresetMenusTest : public kxtest::OpenEditorTest
{
protected:
    void beforeClient() override
    {
        // The setters below replace process-wide values, so the old ones are read first for
        // TearDown to put back.
        oldVersion = KxLIB::getPresetVersion();
        oldName = KxLIB::getApplicationName();
        KxLIB::setPresetVersion(9);
        KxLIB::setApplicationName("Zelvatrem");
        // The throttle is static too: a wheel step in an earlier test could otherwise hold back
        // the first one here.
        KxOptionMenu::resetWheelThrottle();
    }
    void TearDown() override
    {
        // The base goes down while the test's version and name still apply; they are put back only
        // after it.
        kxtest::OpenEditorTest::TearDown();
        CNewFileSelector::setAnswerer(nullptr);
        KxLIB::setPresetVersion(oldVersion);
        KxLIB::setApplicationName(oldName);
    }
    // The layer's folder setting, then a new window that scans it.
    void folderOf(int layer, const std::string& folder)
    {
        // The key carries the layer number, so layer 13 writes presetpath13.
        KxRegistry(KxUniClient::kProductName).setkeyvalue(("presetpath" + std::to_string(layer)).c_str(),
                                                           folder.c_str());
    }
    void reopen()
    {
        editor->close();
        ASSERT_TRUE(editor->open(nullptr, nullptr));
        editor->idle();
    }
    KxOptionMenu* menu(int tag) { return as<KxOptionMenu>(tag); }
    static std::vector<std::string> entries(KxOptionMenu* m)
    {
        // A bank counts as one entry under its own name; its files have to be read from its
        // submenu.
        std::vector<std::string> out;
        for (int i = 0; i < m->getNbEntries(); ++i) {
            std::string text;
            m->getEntry(i, text);
            out.push_back(text);
        }
        return out;
    }
    // A whole preset of the current state whose masterlevel is level.
    void savePreset(const std::string& path, float level)
    {
        // Saving leaves the client itself at this level, so a test that checks a later load must
        // first move masterlevel to another value.
        client->setParameter(1, level);
        ASSERT_TRUE(client->save(path.c_str(), 0, "kxe", nullptr, nullptr));
    }
    // The single byte is no preset. It is enough for tests of the lists, which go by file name and
    // extension.
    void touch(const std::string& path) { ASSERT_TRUE(kxtest::writeFile(path, "x")); }

    int oldVersion = 0;
    std::string oldName;
};

// Entry 0 saves and entry 1 is the heading, so the first file or bank found in a folder has index
// 2.
const std::vector<std::string> kHeadOnly = {"Save Preset", "--Preset--"};

TEST_F(PresetMenusTest, EveryMenuIsBuiltForItsLayer)
{
    // The tags do not follow the layers: 552 belongs to layer 13 and 559 to layer 1. The extension
    // does not identify a layer either, since layers 1 and 14 both use "sxl".
    struct Case
    {
        int tag, layer, key;
        const char* extension;
        const char* picture;
    };
    const Case cases[] = {
        {551, 0, 0, "kxe", nullptr},           {552, 13, 13, "srb", "snapreverb.bmp"},
        {553, 10, 10, "sph", "snapphaser.bmp"}, {554, 11, 11, "sch", "snapchorus.bmp"},
        {555, 12, 12, "sdl", "snapdelay.bmp"},  {556, 8, 8, "scs", "snapretro.bmp"},
        {557, 6, 6, "std", "snaptonal.bmp"},    {558, 7, 7, "str", "snapstutter.bmp"},
        {559, 1, 1, "sxl", "snaploop.bmp"},     {560, 4, 4, "srv", "snapreverse.bmp"},
        {561, 2, 2, "sst", "snapstretch.bmp"},  {562, 5, 5, "ssv", "snapvinyl.bmp"},
        {563, 3, 3, "ssl", "snapscractloop.bmp"}, {564, 9, 9, "sfl", "snapfilter.bmp"},
        {565, 14, 14, "sxl", "snapxloop.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        KxOptionMenu* m = menu(c.tag);
        ASSERT_NE(m, nullptr);
        const bool whole = c.tag == 551;
        // The two flag values differ in the single bit 0x20. The fourteen snapshot menus also
        // share one rectangle, so their visible key has to tell them apart.
        EXPECT_EQ(m->flags, whole ? 0x1E8u : 0x1C8u);
        EXPECT_EQ(m->getViewSize(), whole ? CRect(31, 20, 171, 38) : CRect(397, 412, 528, 427));
        EXPECT_EQ(m->layer, c.layer);
        EXPECT_EQ(m->extension, c.extension);
        EXPECT_EQ(m->visibleKey, c.key);
        EXPECT_EQ(m->visibleKeyMask, editor->visibleKeyMask);
        // Compared by address: the menu must point at the editor's own string for its layer, not
        // at an equal text.
        EXPECT_EQ(m->boundName, &editor->shownPresetNames[static_cast<std::size_t>(c.layer)]);
        EXPECT_EQ(m->headingText, "--Preset--");
        EXPECT_STREQ(m->title, "default");
        EXPECT_EQ(m->fontSize, whole ? 17 : 15);
        EXPECT_EQ(m->listBackColor, whole ? CColor(9, 9, 9, 255) : CColor(19, 19, 19, 255));
        EXPECT_EQ(m->offsetX, whole ? 0 : 130);
        EXPECT_EQ(m->offsetY, whole ? 22 : -80);
        EXPECT_EQ(m->paddingLeft, 4);
        EXPECT_EQ(m->scrollBarGap, 2);
        if (c.picture == nullptr) {
            EXPECT_EQ(m->getBackground(), nullptr);
        } else {
            ASSERT_NE(m->getBackground(), nullptr);
            EXPECT_EQ(m->getBackground()->getResourceDescription().name, std::string(c.picture));
        }
        ASSERT_EQ(editor->presetMenus[static_cast<std::size_t>(c.layer)].size(), 1u);
        EXPECT_EQ(editor->presetMenus[static_cast<std::size_t>(c.layer)][0], m);
    }
}

TEST_F(PresetMenusTest, AMissingEmptyOrOverLongFolderListsOnlyTheHeadEntries)
{
    // A folder whose first 1022 characters name a real folder with a snapshot in it.
    std::string cut = home() + "/";
    // Path parts stay at 200 characters or fewer, as file systems limit the length of one name.
    // From 905 characters, the last pass adds 116 letters and a slash, giving 1022, and the resize
    // drops the slash.
    while (cut.size() < 1021)
        cut += std::string(std::min<std::size_t>(200, 1021 - cut.size()), 'f') + "/";
    cut.resize(1021);
    kxtest::makeFolders(cut);
    touch(cut + "/a.srb");
    // The third folder has 1021 + 13 = 1034 characters. If it were cut to fit instead of refused,
    // the scan would land in the real folder and list "a".
    for (const std::string& folder : {home() + "/no such folder", std::string(), cut + "/deeper/still"}) {
        folderOf(13, folder);
        reopen();
        KxOptionMenu* m = menu(552);
        EXPECT_EQ(entries(m), kHeadOnly) << folder.size();
        EXPECT_TRUE(m->getEntry(1)->heading);
    }
    // The folder that fits does list.
    folderOf(13, cut);
    // The counterpart to the loop: the same real folder at 1021 characters is listed, so the empty
    // list above was not due to an unreadable folder.
    reopen();
    EXPECT_EQ(entries(menu(552)), (std::vector<std::string>{"Save Preset", "--Preset--", "a"}));
}

TEST_F(PresetMenusTest, EachMenuReadsItsOwnFolderSetting)
{
    // The Reverb menu is built before the Phaser menu; a Phaser setting that cannot be read
    // lists nothing rather than the Reverb folder.
    const std::string reverb = home() + "/reverb";
    kxtest::makeFolders(reverb);
    touch(reverb + "/r.srb");
    // A Phaser file in the Reverb folder is the bait: it would show up in the Phaser menu if the
    // path read for Reverb were used again.
    touch(reverb + "/r.sph");
    folderOf(13, reverb);
    folderOf(10, std::string(2000, 'p'));
    reopen();
    EXPECT_EQ(entries(menu(552)).size(), 3u);
    EXPECT_EQ(entries(menu(553)), kHeadOnly);
}

TEST_F(PresetMenusTest, SnapshotFilesAreListedInNaturalOrderWithoutOthers)
{
    const std::string folder = home() + "/snaps";
    // "a9" comes before "a10" because digits compare as numbers. "c.sxl" has another extension,
    // "x.SRB" differs in case and the last is hidden, so none of these three is listed.
    for (const char* name : {"b.srb", "A.srb", "a10.srb", "a9.srb", "c.sxl", "x.SRB", ".hidden.srb"})
        touch(folder + "/" + name);
    touch(folder + "/sub/inner.srb");
    folderOf(13, folder);
    folderOf(12, folder);
    reopen();
    EXPECT_EQ(entries(menu(552)), (std::vector<std::string>{"Save Preset", "--Preset--", "A", "a9", "a10", "b"}));
    EXPECT_EQ(entries(menu(555)), kHeadOnly); // the Delay menu looks for "sdl"
}

TEST_F(PresetMenusTest, BanksBecomeSubmenusAndRootFilesAreNotListed)
{
    const std::string root = home() + "/presets";
    kxtest::makeFolders(root + "/Drums");
    kxtest::makeFolders(root + "/empty");
    // p2 is written before p1, so the expected order in the bank cannot simply be the order of
    // saving.
    savePreset(root + "/Drums/p2.kxe", 0.2f);
    savePreset(root + "/Drums/p1.kxe", 0.1f);
    savePreset(root + "/loose.kxe", 0.3f);
    touch(root + "/Drums/x.KXE");
    folderOf(0, root);
    reopen();
    KxOptionMenu* m = menu(551);
    EXPECT_EQ(entries(m), (std::vector<std::string>{"Save Preset", "--Preset--", "Drums", "empty"}));
    ASSERT_NE(m->getSubMenu(2), nullptr);
    ASSERT_NE(m->getSubMenu(3), nullptr);
    EXPECT_EQ(entries(m->getSubMenu(2)), (std::vector<std::string>{"p1", "p2"}));
    // A folder without presets still becomes a bank, and its submenu has no head entries of its
    // own.
    EXPECT_EQ(m->getSubMenu(3)->getNbEntries(), 0);
}

TEST_F(PresetMenusTest, AFileChosenInABankReportsTwoAndLoadsItsFullPath)
{
    const std::string root = home() + "/presets";
    kxtest::makeFolders(root + "/Drums");
    savePreset(root + "/Drums/p1.kxe", 0.1f);
    savePreset(root + "/Drums/p2.kxe", 0.2f);
    // The saves left the level at 0.2, the very value expected at the end. Moving it to 0.9 means
    // that only loading p2 can bring 0.2 back.
    client->setParameter(1, 0.9f);
    folderOf(0, root);
    reopen();
    KxOptionMenu* m = menu(551);
    // The list reports a file of a bank as the menu itself.
    click(CPoint(100, 29));
    ASSERT_TRUE(m->isOpen);
    // The middle of row 2, which is "Drums": two whole rows below the padding, then half a row.
    const CPoint bankRow(m->listRect.left + 20, m->listRect.top + m->paddingTop + 2 * m->rowHeight() + m->rowHeight() / 2);
    // Resting the pointer on the row is enough: the bank opens during idle(), without a click.
    frame().setCurrentMouseLocation(bankRow, 0);
    editor->idle();
    KxOptionMenu* bank = m->getSubMenu(2);
    ASSERT_TRUE(bank->isOpen);
    const CPoint fileRow(bank->listRect.left + 20,
                         bank->listRect.top + bank->paddingTop + 1 * bank->rowHeight() + bank->rowHeight() / 2);
    click(fileRow);
    // The value is the bank's index in the main menu, not the file's index 1 within the bank, so
    // only chosenPath tells which file was picked.
    EXPECT_EQ(m->getValue(), 2.0f);
    EXPECT_EQ(m->chosenPath, root + "/Drums/p2.kxe");
    EXPECT_EQ(client->layerPresetPaths[0], root + "/Drums/p2.kxe");
    EXPECT_EQ(client->parameters.layerPresetNames[0], "p2");
    EXPECT_FLOAT_EQ(client->masterlevel, 0.2f);
}

TEST_F(PresetMenusTest, SaveWithTheDialogCancelledRescansThatLayerOnly)
{
    const std::string reverb = home() + "/reverb", delay = home() + "/delay";
    kxtest::makeFolders(reverb);
    kxtest::makeFolders(delay);
    folderOf(13, reverb);
    folderOf(12, delay);
    reopen();
    // Both files arrive after the window has scanned its folders, so a menu can show one only
    // through a new scan.
    touch(reverb + "/new.srb");
    touch(delay + "/new.sdl");
    CNewFileSelector::clearRecordedRequests();
    KxOptionMenu* m = menu(552);
    // Value 0 is "Save Preset"; the direct call stands in for the click on that entry.
    m->setValue(0.0f);
    editor->valueChanged(m);
    EXPECT_EQ(CNewFileSelector::recordedRequests().size(), 1u);
    EXPECT_EQ(entries(menu(552)), (std::vector<std::string>{"Save Preset", "--Preset--", "new"}));
    EXPECT_EQ(entries(menu(555)), kHeadOnly);
    EXPECT_TRUE(frame().redrawAll);
}

TEST_F(PresetMenusTest, TheWheelStepsThroughPresetsAtMostOncePer330Milliseconds)
{
    kxmac::ManualClock clock;
    KxOptionMenu::resetWheelThrottle();
    const std::string root = home() + "/presets";
    kxtest::makeFolders(root + "/A");
    savePreset(root + "/A/a1.kxe", 0.1f);
    savePreset(root + "/A/a2.kxe", 0.2f);
    savePreset(root + "/A/a3.kxe", 0.3f);
    folderOf(0, root);
    // The wheel steps from the preset named in the client, so a1 is loaded first to give it a
    // known start.
    client->load((root + "/A/a1.kxe").c_str(), 0, nullptr, nullptr, false, nullptr);
    reopen();
    ASSERT_EQ(client->parameters.layerPresetNames[0], "a1");
    const CPoint over(100, 29);
    EXPECT_TRUE(frame().injectWheel(over, -1.0f));
    editor->idle();
    EXPECT_EQ(client->parameters.layerPresetNames[0], "a2");
    clock.advanceMs(200);
    frame().injectWheel(over, -1.0f);
    editor->idle();
    EXPECT_EQ(client->parameters.layerPresetNames[0], "a2");
    // 200 + 130 makes exactly 330 ms since the step to a2, which is enough. It also shows that the
    // refused turn at 200 ms did not start the wait anew.
    clock.advanceMs(130);
    frame().injectWheel(over, -1.0f);
    editor->idle();
    EXPECT_EQ(client->parameters.layerPresetNames[0], "a3");
    EXPECT_FLOAT_EQ(client->masterlevel, 0.3f);
    clock.advanceMs(330);
    frame().injectWheel(over, 1.0f);
    editor->idle();
    EXPECT_EQ(client->parameters.layerPresetNames[0], "a2");

    // Over a snapshot menu the wheel loads nothing.
    const std::string reverb = home() + "/reverb";
    kxtest::makeFolders(reverb);
    client->parameters.layerPresetNames[13] = "s1";
    touch(reverb + "/s1.srb");
    touch(reverb + "/s2.srb");
    folderOf(13, reverb);
    reopen();
    // The factor is 1/14, so layer 13 gives about 0.929, which brings up the Reverb page and its
    // menu.
    client->setParameter(470, 13.0f * 0.071428575f);
    editor->idle();
    ASSERT_TRUE(menu(552)->isVisible());
    // Well past 330 ms, so the throttle cannot be the reason that nothing loads.
    clock.advanceMs(1000);
    frame().injectWheel(CPoint(460, 419), -1.0f);
    editor->idle();
    EXPECT_EQ(client->parameters.layerPresetNames[13], "s1");
}

// The pixels of the window's picture.
std::vector<std::uint32_t> pixels(KxFrame& frame)
{
    cairo_surface_t* s = frame.getBackBuffer()->getSurface();
    // cairo requires a flush before the pixel memory is read directly, so that pending drawing is
    // in it.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w * h));
    // Copied row by row because the stride may be longer than four bytes per pixel times the
    // width.
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<std::size_t>(y * w)], data + y * stride, static_cast<std::size_t>(w) * 4);
    return out;
}

TEST_F(PresetMenusTest, TheClosedWholePresetMenuCutsALongNameToItsWidth)
{
    auto render = [&](const std::string& name) {
        client->parameters.layerPresetNames[0] = name;
        editor->update();
        editor->idle();
        return pixels(frame());
    };
    const auto blank = render("");
    const auto named = render(std::string(60, 'W'));
    // Both start outside the picture, so if no pixel differs, left stays 770 and the checks below
    // fail.
    int left = 770, right = -1;
    for (int y = 0; y < 525; ++y)
        for (int x = 0; x < 770; ++x)
            if (blank[static_cast<std::size_t>(y * 770 + x)] != named[static_cast<std::size_t>(y * 770 + x)]) {
                EXPECT_GE(y, 20);
                EXPECT_LT(y, 38);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The name fills the 140 pixels of the menu and goes no further.
    EXPECT_GE(left, 31);
    EXPECT_LT(left, 31 + 14);
    EXPECT_LT(right, 171);
    // The 14 pixels at either end leave room for padding and for a last letter that no longer
    // fits: the name must start before 45 and end after 157.
    EXPECT_GT(right, 171 - 14);
}

} // namespace
