// The editor's keyboard shortcuts: program steps on the arrows' release, randomising on F2,
// the preset maintenance tools behind a preference and a question, and a text field that has
// the keys.
#include "KxEditorSideRig.h"

#include "AppKit.h"
#include "CView.h"
#include "HostParentView.h"
#include "KxChunk.h"
#include "KxNoticeRecorder.h"
#include "KxPresetTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kxtest;

namespace
{

VstKeyCode key(unsigned char virt, VstInt32 character = 0)
{
    return VstKeyCode{character, virt, 0};
}

// A view with the keyboard focus: what the frame passes on reaches it.
class KeyRecorder : public CView
{
public:
    KeyRecorder() : CView(CRect(0, 0, 10, 10)) {}
    long onKeyDown(VstKeyCode& k) override
    {
        downs.push_back(k.virt);
        return 1;
    }
    long onKeyUp(VstKeyCode& k) override
    {
        ups.push_back(k.virt);
        return 1;
    }
    std::vector<int> downs;
    std::vector<int> ups;
};

class EditorKeys : public EditorSideTest
{
protected:
    // Two banks "A" and "B" of two presets each ("A0", "A1", "B0", "B1"); program 0 of bank 0.
    void makeBanks()
    {
        char folder[1024] = {};
        client->getPresetDir(folder, 0);
        root = folder;
        for (const char* bank : {"A", "B"}) {
            makeFolders(root + bank);
            for (int p = 0; p < 2; ++p) {
                const std::string name = std::string(bank) + std::to_string(p);
                client->setParameter(1, 0.1f + 0.2f * static_cast<float>(p));
                ASSERT_TRUE(client->save((root + bank + "/" + name + ".kxe").c_str(), 0, "kxe", nullptr, nullptr));
            }
        }
        client->rescanBankManager();
        client->setProgramValue(0);
        client->currentBank = 0;
    }
    void TearDown() override
    {
        dropRecorders();
        EditorSideTest::TearDown();
    }
    // The recorder stays the test's: the window only borrows it.
    KeyRecorder* focusRecorder()
    {
        recorders.push_back(std::make_unique<KeyRecorder>());
        KeyRecorder* recorder = recorders.back().get();
        editor->kxFrame->addView(recorder);
        editor->kxFrame->setFocusView(recorder);
        return recorder;
    }
    void dropRecorders()
    {
        if (editor->kxFrame != nullptr) {
            editor->kxFrame->setFocusView(nullptr);
            for (auto& r : recorders)
                editor->kxFrame->removeView(r.get(), false);
        }
        recorders.clear();
    }
    std::vector<std::unique_ptr<KeyRecorder>> recorders;
    std::string currentName() { return client->getCurrentPresetName(); }
    // Opens the editor in a host window of its size, as a host shows it.
    void openInHostWindow()
    {
        hostPixels.assign(770 * 525 * 4, 0);
        hostRecord = KxHostParentView{};
        hostRecord.version = KX_HOST_VIEW_VERSION;
        hostRecord.pixels = hostPixels.data();
        hostRecord.pixelWidth = 770;
        hostRecord.pixelHeight = 525;
        hostRecord.stride = 770 * 4;
        hostRecord.backingScale = 1.0f;
        hostRecord.windowWidth = 770;
        hostRecord.windowHeight = 525;
        ASSERT_TRUE(editor->open(&hostRecord, nullptr));
    }
    // The host window's event, at a point of the window's lower half where no control takes keys.
    void post(int type, int keyCode)
    {
        KxHostViewEvent e{};
        e.type = type;
        e.keyCode = keyCode;
        e.x = 380.0f;
        e.y = 500.0f;
        e.clickCount = 1;
        kxHostViewPost(&hostRecord, &e);
    }
    // Back on program 0 of bank 0, the first preset's name shown.
    void backToFirstProgram()
    {
        client->setProgramValue(0);
        client->currentBank = 0;
        client->parameters.layerPresetNames[0] = "A0";
    }
    KxHostParentView hostRecord{};
    std::vector<std::uint8_t> hostPixels;

    std::string root;
};

const unsigned char kArrows[] = {VKEY_LEFT, VKEY_UP, VKEY_RIGHT, VKEY_DOWN};

TEST_F(EditorKeys, ArrowPressesAnswerTrueAndChangeNothing)
{
    makeBanks();
    openWindow();
    KeyRecorder* recorder = focusRecorder();
    host.clear();
    client->log.clear();
    for (unsigned char virt : kArrows) {
        VstKeyCode k = key(virt);
        EXPECT_TRUE(editor->onKeyDown(k)) << int(virt);
    }
    EXPECT_TRUE(client->log.empty());
    EXPECT_EQ(client->getProgram(), 0);
    EXPECT_TRUE(client->undoManager.entries.empty());
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), 0u);
    EXPECT_TRUE(recorder->downs.empty()) << "the arrows are the editor's own";
}

TEST_F(EditorKeys, ReleasingAnArrowOpensAnUndoStepThenStepsTheProgramThenUpdatesTheDisplay)
{
    makeBanks();
    struct Case
    {
        unsigned char virt;
        int step;
    };
    for (const Case c : {Case{VKEY_RIGHT, 1}, Case{VKEY_DOWN, 1}, Case{VKEY_LEFT, -1}, Case{VKEY_UP, -1}}) {
        SCOPED_TRACE(int(c.virt));
        client->log.clear();
        const int before = client->getProgram();
        const std::size_t undoBefore = client->undoManager.entries.size();
        VstKeyCode k = key(c.virt);
        EXPECT_TRUE(editor->onKeyUp(k));
        // The program's own load may update the display too; the editor's update comes last.
        const std::vector<std::string>& log = client->log;
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log.front(), "setProgram " + std::to_string(before + c.step) + " after " +
                                   std::to_string(undoBefore + 1) + " undo");
        EXPECT_EQ(log[log.size() - 2], "setProgram returned");
        EXPECT_EQ(log.back(), "updateDisplay");
    }
    // Right, down, left, up: back where it started, and undo returns to the program left.
    EXPECT_EQ(client->getProgram(), 0);
    EXPECT_EQ(currentName(), "A0");
    editor->hostUndo();
    EXPECT_EQ(currentName(), "A1");
}

TEST_F(EditorKeys, StepsPastTheEndsWrapIntoTheNeighbouringBank)
{
    makeBanks();
    VstKeyCode up = key(VKEY_UP);
    EXPECT_TRUE(editor->onKeyUp(up));
    EXPECT_EQ(client->currentBank, 1u);
    EXPECT_EQ(client->getProgram(), 1);
    EXPECT_EQ(currentName(), "B1") << "UP on the first program of the first bank loads the last of the last";

    VstKeyCode down = key(VKEY_DOWN);
    EXPECT_TRUE(editor->onKeyUp(down));
    EXPECT_EQ(client->currentBank, 0u);
    EXPECT_EQ(client->getProgram(), 0);
    EXPECT_EQ(currentName(), "A0") << "DOWN on the last program of the last bank loads the first of the first";
}

TEST_F(EditorKeys, F2RandomisesEvenWhileATextFieldHasTheKeysWithoutChangingAValue)
{
    openWindow();
    std::vector<float> before;
    for (int i = 0; i < KxUniClient::kHostParameters; ++i)
        before.push_back(client->getParameter(i));
    for (bool grabbed : {false, true}) {
        SCOPED_TRACE(grabbed);
        editor->grabAllKeys(grabbed);
        host.clear();
        client->entryCalls.store(0);
        VstKeyCode f2 = key(VKEY_F2);
        EXPECT_TRUE(editor->onKeyDown(f2));
        EXPECT_GE(client->entryCalls.load(), 100) << "every host parameter with a record is set again";
        for (int i = 0; i < KxUniClient::kHostParameters; ++i)
            EXPECT_EQ(client->getParameter(i), before[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(host.count(audioMasterAutomate), 0u) << "randomising is no automation";
    }
}

TEST_F(EditorKeys, WhileATextFieldHasTheKeysEveryReleaseAnswersFalseAndChangesNothing)
{
    makeBanks();
    openWindow();
    KeyRecorder* recorder = focusRecorder();
    prefs().setkeyvalue("resaveallpresets", 1);
    NoticeRecorder notices(macos::NoticeAnswer::Default);
    editor->grabAllKeys(true);
    EXPECT_TRUE(editor->grabsAllKeys());
    EXPECT_TRUE(client->grabsAllKeys());
    client->log.clear();
    for (unsigned char virt : {VKEY_LEFT, VKEY_UP, VKEY_RIGHT, VKEY_DOWN, VKEY_INSERT, VKEY_PAGEDOWN, VKEY_F2,
                               VKEY_RETURN, static_cast<VstVirtualKey>(0)}) {
        VstKeyCode k = key(virt, 'a');
        EXPECT_FALSE(editor->onKeyUp(k)) << int(virt);
        if (virt != VKEY_F2) {
            VstKeyCode d = key(virt, 'a');
            EXPECT_FALSE(editor->onKeyDown(d)) << int(virt);
        }
    }
    EXPECT_TRUE(client->log.empty());
    EXPECT_EQ(client->getProgram(), 0);
    EXPECT_TRUE(notices.texts().empty());
    EXPECT_TRUE(recorder->ups.empty());
    EXPECT_TRUE(recorder->downs.empty());
    editor->grabAllKeys(false);
    EXPECT_FALSE(client->grabsAllKeys());
}

TEST_F(EditorKeys, OtherKeysGoToTheFrame)
{
    openWindow();
    KeyRecorder* recorder = focusRecorder();
    VstKeyCode d = key(VKEY_RETURN);
    VstKeyCode u = key(VKEY_RETURN);
    EXPECT_TRUE(editor->onKeyDown(d));
    EXPECT_TRUE(editor->onKeyUp(u));
    EXPECT_EQ(recorder->downs, std::vector<int>{VKEY_RETURN});
    EXPECT_EQ(recorder->ups, std::vector<int>{VKEY_RETURN});
    dropRecorders();
    editor->close();
    VstKeyCode closed = key(VKEY_RETURN);
    EXPECT_FALSE(editor->onKeyDown(closed)) << "no window, nobody to take the key";
}

// The maintenance keys: a question only with the preference set; OK runs the tool, Cancel
// leaves every file alone; either way the key goes on to the frame afterwards.
TEST_F(EditorKeys, MaintenanceKeysAskOnlyWithThePreferenceAndCancelPassesTheKeyOn)
{
    makeBanks();
    const std::string preset = root + "A/A0.kxe";
    const std::string presetBytes = readFile(preset);
    char layerFolder[1024] = {};
    ASSERT_EQ(prefs().getkeyvalue("presetpath1", layerFolder, sizeof layerFolder), 1);
    ASSERT_TRUE(writeFile(std::string(layerFolder) + "junk.txt", "no chunk"));
    openWindow();
    KeyRecorder* recorder = focusRecorder();

    struct Case
    {
        const char* label;
        int preference; // -1: missing
        macos::NoticeAnswer answer;
        unsigned char virt;
        std::vector<std::string> questions;
        bool toolRuns;
    };
    const Case cases[] = {
        {"insert, no preference", -1, macos::NoticeAnswer::Default, VKEY_INSERT, {}, false},
        {"insert, preference 0", 0, macos::NoticeAnswer::Default, VKEY_INSERT, {}, false},
        {"insert, cancel", 1, macos::NoticeAnswer::Safe, VKEY_INSERT, {"resaving all presets ?"}, false},
        {"pagedown, cancel", 1, macos::NoticeAnswer::Safe, VKEY_PAGEDOWN, {"check layer 1 kxde"}, false},
        {"pagedown, ok", 1, macos::NoticeAnswer::Default, VKEY_PAGEDOWN, {"check layer 1 kxde"}, true},
        {"insert, ok", 1, macos::NoticeAnswer::Default, VKEY_INSERT, {"resaving all presets ?"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.preference >= 0)
            prefs().setkeyvalue("resaveallpresets", c.preference);
        s_missingPerPreset = "untouched";
        recorder->ups.clear();
        NoticeRecorder notices(c.answer);
        VstKeyCode k = key(c.virt);
        EXPECT_TRUE(editor->onKeyUp(k));
        EXPECT_EQ(notices.texts(), c.questions);
        EXPECT_EQ(recorder->ups, std::vector<int>{c.virt}) << "the key goes on to the frame";
        if (c.toolRuns) {
            EXPECT_NE(s_missingPerPreset, "untouched");
        } else {
            EXPECT_EQ(s_missingPerPreset, "untouched");
            EXPECT_EQ(readFile(preset), presetBytes);
        }
    }
    // The layer check lists what is no "kxde" file.
    EXPECT_TRUE(fileExists(preset));
}

// The host's window hands its keys to the view the editor opened in; the view gives them to
// the editor, which keeps its shortcuts.
TEST_F(EditorKeys, TheWindowsKeysReachTheShortcutsThroughTheHostView)
{
    makeBanks();
    openInHostWindow();
    // A click in the window leaves the keys with the window's view.
    post(kKxHostMouseDown, 0);
    post(kKxHostMouseUp, 0);
    kxmac::mainLoopTurn([&] { editor->idle(); });
    backToFirstProgram();
    post(kKxHostKeyDown, kVK_UpArrow);
    kxmac::mainLoopTurn([&] { editor->idle(); });
    EXPECT_EQ(client->getProgram(), 0) << "a press does nothing";
    post(kKxHostKeyUp, kVK_UpArrow);
    kxmac::mainLoopTurn([&] { editor->idle(); });
    EXPECT_EQ(currentName(), "B1");
    EXPECT_EQ(client->undoManager.entries.size(), 1u);
    post(kKxHostKeyDown, kVK_DownArrow);
    post(kKxHostKeyUp, kVK_DownArrow);
    kxmac::mainLoopTurn([&] { editor->idle(); });
    EXPECT_EQ(currentName(), "A0");
    EXPECT_EQ(client->undoManager.entries.size(), 2u);
    editor->close();
}

// The window has the keys from the moment it opens: an arrow released before any click
// steps the program, and one undo step returns to the program left.
TEST_F(EditorKeys, AnArrowReleasedInAFreshWindowStepsTheProgramAndOneUndoGoesBack)
{
    makeBanks();
    struct Case
    {
        int keyCode;
        const char* loaded;
    };
    for (const Case c : {Case{kVK_RightArrow, "A1"}, Case{kVK_DownArrow, "A1"}, Case{kVK_LeftArrow, "B1"},
                         Case{kVK_UpArrow, "B1"}}) {
        SCOPED_TRACE(c.keyCode);
        openInHostWindow();
        backToFirstProgram();
        const std::uint64_t undoable = client->undoManager.position;
        post(kKxHostKeyDown, c.keyCode);
        post(kKxHostKeyUp, c.keyCode);
        kxmac::mainLoopTurn([&] { editor->idle(); });
        EXPECT_EQ(currentName(), c.loaded);
        EXPECT_EQ(client->undoManager.position, undoable + 1) << "one undo step";
        editor->hostUndo();
        EXPECT_EQ(currentName(), "A0");
        EXPECT_EQ(client->undoManager.position, undoable);
        editor->close();
        kxmac::mainLoopTurn();
    }
}

} // namespace
