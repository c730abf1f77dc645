/*
 * Presses the header's buttons in their middle and compares the float in the plug-in object with
 * the value the button shows. Toggles are checked by whole clicks. The other buttons get press and
 * release apart, because the global edit buttons and the about button act on release, while the
 * program steps act on press. The about screen's toggles need that screen opened first, and the
 * buttons of the pattern keyboard group need parameter 480 at 1.
 */
#include "KxOpenEditorFixture.h"

#include "KxButton.h"
#include "KxInitInterface.h"
#include "KxLIB.h"
#include "KxOptionMenu.h"
#include "KxRelaxed.h"
#include "KxViewContainer.h"

#include <algorithm>
#include <string>

// The header's buttons and the about screen's toggles, pressed with the mouse in the open
// window: each reaches the plug-in object as its button says, and shows what it holds.

namespace
{
using kxr::get;

// The view rectangle is in window coordinates even for a child of the about screen, so its middle
// goes to the mouse events unchanged.
CPoint centre(const KxControl& c)
{
    const CRect r = c.getViewSize();
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class HeaderButtonsTest : public kxtest::OpenEditorTest
{
protected:
    void clickButton(int tag) { click(centre(*editor->control(tag))); }
};

TEST_F(HeaderButtonsTest, TheTogglesSwitchTheirParameterOnEachClick)
{
    struct Case
    {
        int tag;
        float* state;
    };
    set(480, 1.0f);
    for (const Case c : {Case{417, &client->rstMidi.stateF}, Case{418, &client->bypassAll.stateF},
                         Case{480, &client->switchBlockFor(480)->indexValue}}) {
        SCOPED_TRACE(c.tag);
        // The flip is taken as 1 - before, so a case may start at 0 or 1; the second click brings
        // it back.
        const float before = get(*c.state);
        clickButton(c.tag);
        EXPECT_EQ(get(*c.state), 1.0f - before);
        EXPECT_EQ(as<KxButton>(c.tag)->getValue(), 1.0f - before);
        clickButton(c.tag);
        EXPECT_EQ(get(*c.state), before);
    }
}

TEST_F(HeaderButtonsTest, BypassAndThePatternKeysSwitchActOnTheEngineAndTheMask)
{
    set(418, 1.0f);
    // The switch was set to 1 before, so this click takes it to 0, and the gate must read 0 with
    // it.
    clickButton(418);
    EXPECT_EQ(client->globalGate, 0.0f);
    // The pattern-keys switch hides and shows the pattern keyboard group.
    set(480, 1.0f);
    // Bit 45 is the mask bit control 431 is built with, so both have to change together. If the
    // group were hidden at the start, the click would prove nothing, hence the ASSERT.
    ASSERT_TRUE(editor->getVisibleKeyMaskBit(45));
    clickButton(480);
    EXPECT_FALSE(editor->getVisibleKeyMaskBit(45));
    EXPECT_FALSE(editor->control(431)->isVisible());
    clickButton(480);
    EXPECT_TRUE(editor->getVisibleKeyMaskBit(45));
    EXPECT_TRUE(editor->control(431)->isVisible());
}

// An init module of the effect lanes that counts what the global edit buttons ask of it.
struct CountingModule : KxInitInterface
{
    CountingModule() : KxInitInterface(1) {}
    void doDimensionalInit() override { ++counts[0]; }
    void doDimensionalCopy(unsigned long, unsigned long) override { ++counts[1]; }
    void doDimensionalPaste(unsigned long, unsigned long) override { ++counts[2]; }
    void doDimensionalRandomize() override { ++counts[3]; }
    // Indexed by the command of the test's cases: 0 init, 1 copy, 2 paste, 3 randomize.
    std::array<int, 4> counts{};
};

TEST_F(HeaderButtonsTest, TheGlobalEditButtonsLightWhilePressedAndActOnRelease)
{
    CountingModule module;
    // The list gets the address of a local object, while the client outlives the test body. The
    // checks below are EXPECTs, which do not return, so the removal at the end is reached; a
    // failing ASSERT would skip it.
    client->systemInfo.initModules.push_back(&module);
    set(480, 1.0f); // copy and paste belong to the pattern keyboard group
    struct Case
    {
        int tag;
        float* state;
        int command;
    };
    for (const Case c : {Case{430, &client->initAllButton.stateF, 0}, Case{431, &client->copyAllButton.stateF, 1},
                         Case{432, &client->pasteAllButton.stateF, 2}, Case{433, &client->chaos.stateF, 3}}) {
        SCOPED_TRACE(c.tag);
        const std::array<int, 4> before = module.counts;
        const CPoint p = centre(*editor->control(c.tag));
        press(p);
        EXPECT_EQ(get(*c.state), 1.0f);
        EXPECT_EQ(module.counts, before);
        release(p);
        EXPECT_EQ(get(*c.state), 0.0f);
        // The whole array is compared, so a button that also set off another command would fail.
        // For tag 432 the counts go from {1, 1, 0, 0} to {1, 1, 1, 0}.
        std::array<int, 4> after = before;
        ++after[static_cast<std::size_t>(c.command)];
        EXPECT_EQ(module.counts, after);
    }
    auto& modules = client->systemInfo.initModules;
    modules.erase(std::remove(modules.begin(), modules.end(), &module), modules.end());
}

TEST_F(HeaderButtonsTest, TheAboutButtonOpensTheScreenOnRelease)
{
    const CPoint p = centre(*editor->control(419));
    press(p);
    EXPECT_FALSE(aboutOpen());
    EXPECT_EQ(as<KxButton>(419)->getValue(), 1.0f);
    release(p);
    EXPECT_TRUE(aboutOpen());
    EXPECT_EQ(as<KxButton>(419)->getValue(), 0.0f);
}

TEST_F(HeaderButtonsTest, TheAboutScreensTogglesSwitchPowerlawAndRetrigger)
{
    clickButton(419);
    ASSERT_TRUE(aboutOpen());
    for (const auto& [tag, state] : {std::pair{420, &client->powerlaw.stateF}, std::pair{421, &client->retrigger.stateF}}) {
        SCOPED_TRACE(tag);
        const float before = get(*state);
        clickButton(tag);
        EXPECT_EQ(get(*state), 1.0f - before);
        EXPECT_TRUE(aboutOpen());
    }
}

TEST_F(HeaderButtonsTest, ThePageMenuIsAHiddenMenuThatTakesNoPress)
{
    auto* menu = as<KxOptionMenu>(470);
    ASSERT_NE(menu, nullptr);
    const float page = get(client->pageSelector.value);
    // The middle of the menu's rectangle, 280..320 by 16..36, where a shown menu would be hit.
    click(CPoint(300, 26));
    EXPECT_FALSE(menu->isOpen);
    EXPECT_EQ(get(client->pageSelector.value), page);
}

// Two banks of two presets each, so that the header's program steps have somewhere to go.
class HeaderProgramStepsTest : public HeaderButtonsTest
{
protected:
    void beforeClient() override
    {
        // These settings belong to KxLIB and not to the client, so they would outlast the test.
        // TearDown puts them back after the base has cleaned up.
        oldVersion = KxLIB::getPresetVersion();
        oldName = KxLIB::getApplicationName();
        KxLIB::setPresetVersion(9);
        KxLIB::setApplicationName("Zelvatrem");
    }
    void TearDown() override
    {
        HeaderButtonsTest::TearDown();
        KxLIB::setPresetVersion(oldVersion);
        KxLIB::setApplicationName(oldName);
    }
    // Saves A0 and A1 in bank A, B0 and B1 in bank B, rescans because the files are new on disk,
    // and starts at program 0 of bank 0.
    void makeBanks()
    {
        char folder[1024] = {};
        client->getPresetDir(folder, 0);
        const std::string root = folder;
        for (const char* bank : {"A", "B"}) {
            kxtest::makeFolders(root + bank);
            for (int p = 0; p < 2; ++p) {
                const std::string name = std::string(bank) + std::to_string(p);
                ASSERT_TRUE(client->save((root + bank + "/" + name + ".kxe").c_str(), 0, "kxe", nullptr, nullptr));
            }
        }
        client->rescanBankManager();
        client->setProgramValue(0);
        client->currentBank = 0;
    }
    int oldVersion = 0;
    std::string oldName;
};

TEST_F(HeaderProgramStepsTest, TheProgramStepsMoveOneProgramOnEachPress)
{
    makeBanks();
    const CPoint next = centre(*editor->control(422));
    const CPoint previous = centre(*editor->control(423));
    // Cleared so that the count below holds only what comes after this point.
    host.clear();
    press(next);
    EXPECT_EQ(client->getProgram(), 1);
    const std::size_t updates = host.count(audioMasterUpdateDisplay);
    EXPECT_GE(updates, 1u);
    release(next); // the release only redraws
    EXPECT_EQ(client->getProgram(), 1);
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), updates);
    // Program 1 is the last of bank 0, so the next step lands on program 0 of bank 1, and one step
    // back undoes that.
    click(next);
    EXPECT_EQ(client->currentBank, 1u);
    EXPECT_EQ(client->getProgram(), 0);
    click(previous);
    EXPECT_EQ(client->currentBank, 0u);
    EXPECT_EQ(client->getProgram(), 1);
    click(previous);
    click(previous); // below the first program of the first bank: the last of the last bank
    EXPECT_EQ(client->currentBank, 1u);
    EXPECT_EQ(client->getProgram(), 1);
}

} // namespace
