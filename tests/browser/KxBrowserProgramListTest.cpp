// The browser's MIDI program-list buttons through the scripted file chooser:
// loading and saving list files, refusing what is no list, keeping the old
// file when a save fails, and filling the list from the result list.
#include "KxBrowserViewRig.h"

#include "KxChunkFile.h"
#include "KxFileSizeLimit.h"
#include "KxNoticeRecorder.h"
#include "KxPaths.h"

using namespace kxtest;

namespace {

// Each test works through report(tag, value): 9 loads a list file, 10 saves one and 12 fills the
// list from the result, and the value 0 is the release that sets them off. A load or save takes
// its path from answer(), which has to come first and stays in force until the next answer().
class BrowserProgramLists : public BrowserViewTest {
protected:
    // The list folder starts empty below the content path, so entriesOf(listFolder()) shows just
    // what a test has written there.
    void SetUp() override {
        BrowserViewTest::SetUp();
        setkeyvalue("contentpath", (home() + "/Content").c_str());
        makeFolders(listFolder());
    }
    std::string listFolder() const { return home() + "/Content/Midi Prg List/"; }
    // Three presets with files in slots 0, 1 and 5.
    void fillThree() {
        // The last argument writes the preset files, which loadIntoSlot reads. The records have to
        // exist before open() builds the browser over them; called first in a test, this gives
        // Alpha, Beta and Gamma the indexes 0, 1 and 2.
        for (const char* name : {"Alpha", "Beta", "Gamma"}) preset(name, {}, "author", 0, true);
        open();
        ASSERT_TRUE(db.midiPrgList.loadIntoSlot(presetPath("Alpha").c_str(), 0, "Alpha"));
        ASSERT_TRUE(db.midiPrgList.loadIntoSlot(presetPath("Beta").c_str(), 1, "Beta"));
        ASSERT_TRUE(db.midiPrgList.loadIntoSlot(presetPath("Gamma").c_str(), 5, "Gamma"));
    }
    // The list as its chunk words (names and slot words included).
    std::string listBytes() {
        KxChunk chunk;
        saveClass(&db.midiPrgList, chunk);
        // Start and length both leave out the five header words (20 bytes), so two lists compare
        // by their body alone.
        return std::string(reinterpret_cast<const char*>(chunk.words) + 20, (chunk.capacityWords() - 5) * 4);
    }
};

} // namespace

TEST_F(BrowserProgramLists, EmptyAndCancelledChoicesDoNothing) {
    fillThree();
    NoticeRecorder notices;
    const std::string before = listBytes();
    // A chooser's "EMPTY", or any path that is not absolute, is no choice.
    for (const std::vector<std::string>& answer_ :
         {std::vector<std::string>{"EMPTY"}, std::vector<std::string>{}, std::vector<std::string>{"Mine.kxmp"}}) {
        answer(answer_);
        report(9, 0.0f);
        report(10, 0.0f);
        EXPECT_EQ(listBytes(), before);
    }
    EXPECT_TRUE(entriesOf(listFolder()).empty());
    EXPECT_TRUE(notices.texts().empty());
}

TEST_F(BrowserProgramLists, ButtonsActOnTheReleaseOnly) {
    fillThree();
    // The chooser has a valid answer ready before the press, so an empty folder after it means
    // that the press did not save.
    answer({listFolder() + "Mine.kxmp"});
    report(10, 1.0f);
    EXPECT_TRUE(entriesOf(listFolder()).empty());
    report(10, 0.0f);
    EXPECT_EQ(entriesOf(listFolder()), std::vector<std::string>{"Mine.kxmp"});
    const auto requests = CNewFileSelector::recordedRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().title, "Save File");
    EXPECT_EQ(requests.back().defaultSaveName, "Default");
}

TEST_F(BrowserProgramLists, ASavedListReloadsEqualWordForWord) {
    fillThree();
    db.midiPrgList.fileName = "Mine.kxmp"; // the name the file will carry inside
    answer({listFolder() + "Mine.kxmp"});
    report(10, 0.0f);
    EXPECT_EQ(db.midiPrgList.fileName, "Mine.kxmp");
    const std::string saved = listBytes();
    const std::string file = readFile(listFolder() + "Mine.kxmp");
    // Emptying all 128 slots and changing the name makes sure that equality after the load comes
    // from the file. The answer set for the save still stands and picks that file again.
    for (int s = 0; s < 128; ++s) db.midiPrgList.clearEntry(s);
    db.midiPrgList.fileName = "other";
    report(9, 0.0f);
    EXPECT_EQ(listBytes(), saved);
    EXPECT_EQ(db.midiPrgList.slots[5].name, "Gamma");
    EXPECT_EQ(db.midiPrgList.fileName, "Mine.kxmp");
    answer({listFolder() + "Again.kxmp"});
    report(10, 0.0f);
    // Equal bytes under another file name show that the list is written with the name it had
    // before the save: Mine.kxmp, which the load brought back.
    EXPECT_EQ(readFile(listFolder() + "Again.kxmp"), file);
}

TEST_F(BrowserProgramLists, FilesThatAreNoListAreRefusedAndToldOnce) {
    fillThree();
    const std::string before = listBytes();
    ASSERT_TRUE(writeFile(listFolder() + "Junk.kxmp", std::string(64, 'x')));
    ASSERT_TRUE(writeFile(listFolder() + "Cut.kxmp", readFile(presetPath("Alpha")).substr(0, 20)));
    const struct {
        std::string path;
        std::string notice;
    } cases[] = {
        {presetPath("Beta"), "loading the MIDI program list " + presetPath("Beta") + " failed"},
        {listFolder() + "Junk.kxmp", kNoValidFormat},
        {listFolder() + "Missing.kxmp", "loading the MIDI program list " + listFolder() + "Missing.kxmp failed"},
    };
    // fillThree gives the list no name, so an untouched list still has an empty one. A recorder
    // for each case keeps the notices apart, and comparing the whole vector catches a second
    // notice too.
    for (const auto& c : cases) {
        NoticeRecorder notices;
        answer({c.path});
        report(9, 0.0f);
        EXPECT_EQ(listBytes(), before) << c.path;
        EXPECT_EQ(db.midiPrgList.fileName, "") << c.path;
        EXPECT_EQ(notices.texts(), std::vector<std::string>{c.notice}) << c.path;
    }
}

TEST_F(BrowserProgramLists, AFailedSaveKeepsTheOldFileAndTheListsName) {
    fillThree();
    answer({listFolder() + "Mine.kxmp"});
    report(10, 0.0f);
    const std::string old = readFile(listFolder() + "Mine.kxmp");
    // The extra slot and the name Before.kxmp make the list differ from the file and from the
    // target, so a half-done save would show in the bytes or in the name.
    ASSERT_TRUE(db.midiPrgList.loadIntoSlot(presetPath("Alpha").c_str(), 9, "Alpha again"));
    db.midiPrgList.fileName = "Before.kxmp";
    NoticeRecorder notices;
    {
        // The limit ends with this block, before the checks. The first three payloads alone take 8
        // + 9 + 10 words, or 108 bytes, so the list cannot fit into 64.
        FileSizeLimit limit(64);
        EXPECT_FALSE(browser->saveCallback(listFolder() + "Mine.kxmp"));
    }
    EXPECT_EQ(readFile(listFolder() + "Mine.kxmp"), old);
    EXPECT_EQ(db.midiPrgList.fileName, "Before.kxmp");
    EXPECT_EQ(entriesOf(listFolder()), std::vector<std::string>{"Mine.kxmp"});
    EXPECT_EQ(notices.texts(),
              std::vector<std::string>{"saving the MIDI program list to " + listFolder() + "Mine.kxmp failed"});
}

TEST_F(BrowserProgramLists, FillingFromTwoHundredResultsStopsAfterSlot127AndSkipsMissingFiles) {
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%03d", i);
        preset(name, {}, "author", 0, i % 7 != 3); // every seventh file is missing
    }
    open();
    NoticeRecorder notices;
    report(12, 0.0f);
    std::vector<std::string> expected;
    // Of seven presets in a row six have a file, so P000 to P146 give 126 names and P147 and P148
    // the last two: slot 3 holds P004 and slot 127 holds P148.
    for (int i = 0; i < 200 && expected.size() < 128; ++i)
        if (i % 7 != 3) {
            char name[16];
            std::snprintf(name, sizeof name, "P%03d", i);
            expected.push_back(name);
        }
    for (int s = 0; s < 128; ++s) {
        EXPECT_EQ(db.midiPrgList.slots[static_cast<size_t>(s)].name, expected[static_cast<size_t>(s)]) << s;
        EXPECT_TRUE(db.midiPrgList.hasPrg(s));
    }
    EXPECT_EQ(db.midiPrgList.slots[127].data->length * 4, readFile(presetPath(expected[127])).size());
    EXPECT_EQ(rig->plugin.steps(), 1u);
    EXPECT_TRUE(notices.texts().empty());
}

TEST_F(BrowserProgramLists, ASlotWhoseLoadFailsKeepsItsWordsAndName) {
    fillThree();
    preset("Gone"); // no file
    // Set by hand, as Gone was added after open(): index 3 has no file, index 1 is Beta. A slot is
    // used up only by a load that succeeds, so slot 1 keeps the Beta of fillThree.
    db.result = {db.presetCount - 1, 1};
    report(12, 0.0f);
    EXPECT_EQ(db.midiPrgList.slots[0].name, "Beta"); // the missing one is skipped, Beta takes slot 0
    EXPECT_EQ(db.midiPrgList.slots[1].name, "Beta");
    db.result = {db.presetCount - 1};
    const std::string before = listBytes();
    report(12, 0.0f);
    EXPECT_EQ(listBytes(), before);
}

TEST_F(BrowserProgramLists, OneUndoStepUndoesAFill) {
    fillThree();
    const std::string before = listBytes();
    // Slot 0 goes from Alpha to Gamma and slot 2 from empty to Alpha. The undo has to restore
    // both, the empty slot too, which is why the whole body is compared.
    db.result = {2, 1, 0};
    report(12, 0.0f);
    ASSERT_EQ(db.midiPrgList.slots[0].name, "Gamma");
    ASSERT_EQ(rig->plugin.steps(), 1u);
    rig->plugin.undo.doUndo();
    EXPECT_EQ(listBytes(), before);
}
