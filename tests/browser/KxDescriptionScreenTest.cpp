// The description screen and the save dialog inside the whole browser: what an
// edit of the author, a tag or the rating writes into the preset file and into
// the database's indexes, menus, smart list and cloud, what the placeholder
// and "UPDATE" leave alone, and which paths give the editor's keys back.
#include "KxBrowserViewRig.h"

#include "KxChunk.h"
#include "KxNoticeRecorder.h"
#include "KxPresetDesriptionSaveDialog.h"

#include <algorithm>

using namespace kxtest;

namespace {

// The checks look at separate places: stored() reads the preset file anew, db.presets holds the
// record in memory, and presetsOfTag() and entries() show the tag index and the menus. An edit is
// open(), show(p), then type() or a control's report to the screen.
class DescriptionScreen : public BrowserViewTest {
protected:
    // The description the preset file holds now.
    KxPresetDescription stored(const std::string& name) {
        KxChunk chunk;
        KxPresetDescription d;
        // When the file cannot be loaded the description stays as constructed, which then shows up
        // as a mismatch in the caller's check.
        if (chunk.LoadFromFile(presetPath(name).c_str(), true)) d.getFromChunk(chunk, true);
        return d;
    }
    // The database's current preset and the screen are pointed at the same record. open() has to
    // come first, as screen() goes through the browser.
    void show(unsigned p) {
        db.current = &db.presets[p];
        screen()->setCurrentPresetID(db.current);
    }
    std::vector<std::string> entries(int menuTag) {
        std::vector<std::string> out;
        for (int i = 0; i < menu(menuTag)->getNbEntries(); ++i) {
            std::string e;
            menu(menuTag)->getEntry(i, e);
            out.push_back(e);
        }
        return out;
    }
    // Names are compared exactly, case included. A tag that is not listed and one left without
    // presets both give an empty vector.
    std::vector<unsigned> presetsOfTag(const std::string& name) {
        for (unsigned i = 0; i < db.tagCount; ++i)
            if (db.tagList[i].name == name) return db.tagList[i].presets;
        return {};
    }
    // The editor's recorded calls in order: false gives the keys back, true takes them. It is a
    // reference, so a test can clear what came before the step it checks.
    std::vector<bool>& grabs() { return rig->editor.grabCalls; }
};

} // namespace

TEST_F(DescriptionScreen, ShowingAPresetFillsTheFieldsAndMenus) {
    const unsigned p = preset("Synth/Lead Bass.old", {"DARK", "", "", "SOFT"}, "Ann", 3);
    preset("B", {"ACID"}, "Bob");
    open();
    show(p);
    EXPECT_TRUE(screen()->isVisible());
    // The title drops the folder and the extension: "Synth/Lead Bass.old" is shown as "Lead Bass".
    EXPECT_EQ(dynamic_cast<KxDisplay*>(screenChild(0))->text, "Lead Bass");
    EXPECT_STREQ(field(3)->textEdit.getText(), "Ann");
    EXPECT_STREQ(field(11)->textEdit.getText(), "DARK");
    EXPECT_STREQ(field(14)->textEdit.getText(), "SOFT");
    EXPECT_EQ(menu(6)->getValue(), 3.0f);
    EXPECT_EQ(entries(2), (std::vector<std::string>{"Ann", "Bob"}));
    // The menu offers the tags of both presets in alphabetical order, not just those of the preset
    // shown: ACID belongs to B.
    EXPECT_EQ(entries(9), (std::vector<std::string>{"ACID", "DARK", "SOFT"}));
    for (int t : {2, 6, 7, 8, 9, 10}) EXPECT_TRUE(screenChild(t)->isVisible()) << t;
    for (int t : {3, 11, 12, 13, 14}) EXPECT_TRUE(screenChild(t)->getMouseEnabled()) << t;
}

TEST_F(DescriptionScreen, AtThePlaceholderNothingChangesNotEvenTheKeyGrab) {
    const unsigned p = preset("A", {"DARK"}, "Ann", 1, true);
    open();
    screen()->setCurrentPresetID(&db.placeholder);
    for (int t : {2, 6, 7, 8, 9, 10}) EXPECT_FALSE(screenChild(t)->isVisible()) << t;
    for (int t : {3, 11, 12, 13, 14}) EXPECT_FALSE(screenChild(t)->getMouseEnabled()) << t;
    const std::string file = readFile(presetPath("A"));
    grabs().clear();
    for (int t : {3, 11, 2, 6, 24, 19}) {
        if (field(t) != nullptr) field(t)->setText("NEW");
        // A tag with no child on the screen is reported by this bare display, which does no more
        // than carry the tag.
        KxDisplay other(CRect(0, 0, 1, 1), nullptr, t, rig->frame.get());
        screen()->valueChanged(screenChild(t) != nullptr ? static_cast<CControl*>(screenChild(t)) : &other);
    }
    EXPECT_TRUE(grabs().empty());
    EXPECT_EQ(db.presets[p].author, "Ann");
    EXPECT_EQ(db.placeholder.author, "author");
    EXPECT_EQ(readFile(presetPath("A")), file);
    EXPECT_EQ(db.tagCount, 1u);
}

TEST_F(DescriptionScreen, ATagStillHeldByAnotherSlotKeepsThePresetUnderIt) {
    const unsigned p = preset("A", {"A", "B", "A", "C"}, "Ann", 0, true);
    open();
    show(p);
    // Slot 3 changes from A to D while slot 1 still holds A, so p has to join D and stay under A.
    // Taking p out by the old name alone would lose it there.
    type(13, "D");
    EXPECT_EQ(presetsOfTag("A"), std::vector<unsigned>{p});
    EXPECT_EQ(presetsOfTag("D"), std::vector<unsigned>{p});
    EXPECT_EQ(db.presets[p].tag3, "D");
    EXPECT_EQ(stored("A").tag3, "D");
    EXPECT_EQ(stored("A").tag1, "A");
    EXPECT_EQ(entries(7), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(cloud()->tagList.size(), 4u); // the cloud was rebuilt
    EXPECT_EQ(grabs(), std::vector<bool>{false});
}

TEST_F(DescriptionScreen, MovingTheOnlyPresetOfAnAuthorUpdatesTheMenuAndClearsTheSmartListsChoice) {
    const unsigned p = preset("A", {}, "X", 0, true);
    preset("B", {}, "W", 0, true);
    open();
    report(18, 1.0f); // the smart list shows authors
    smart->selectedName = "X";
    // With the authors listed as W, X, the row of X is 1.
    smart->setValue(1.0f);
    show(p);
    type(3, "Y");
    EXPECT_EQ(entries(2), (std::vector<std::string>{"W", "Y"}));
    // X has no preset left, so the choice falls back to -1, and the result is no longer held to X:
    // both presets are in it.
    EXPECT_EQ(smart->getValue(), -1.0f);
    EXPECT_EQ(db.result.size(), 2u);
    EXPECT_EQ(stored("A").author, "Y");
    EXPECT_EQ(db.presets[p].author, "Y");
}

TEST_F(DescriptionScreen, WithoutKeepCaseTagsAreStoredUpperCaseAndAuthorsAsTyped) {
    db.keepCase = false;
    const unsigned p = preset("A", {"DARK"}, "ANN", 0, true);
    open();
    show(p);
    type(12, "soft pad");
    type(3, "mixedCase");
    EXPECT_EQ(db.presets[p].tag2, "SOFT PAD");
    EXPECT_EQ(stored("A").tag2, "SOFT PAD");
    EXPECT_EQ(entries(8), (std::vector<std::string>{"DARK", "SOFT PAD"}));
    EXPECT_EQ(db.presets[p].author, "mixedCase");
    EXPECT_EQ(stored("A").author, "mixedCase");
}

TEST_F(DescriptionScreen, ChoosingARatingWritesItOnceAndTheSameRatingWritesNothing) {
    const unsigned p = preset("A", {}, "Ann", 0, true);
    open();
    show(p);
    NoticeRecorder notices;
    menu(6)->setValue(2.0f); // "***"
    screen()->valueChanged(menu(6));
    // The menu's value counts from 0, so the third entry is stored as rating 2.
    EXPECT_EQ(db.presets[p].rating, 2);
    EXPECT_EQ(stored("A").rating, 2);
    std::remove(presetPath("A").c_str()); // a second write would now fail and be told
    screen()->valueChanged(menu(6));
    EXPECT_TRUE(notices.texts().empty());
}

TEST_F(DescriptionScreen, AMenuChoiceGoesIntoItsFieldAndIsWritten) {
    const unsigned p = preset("A", {"DARK"}, "Ann", 0, true);
    preset("B", {"ACID"}, "Bob", 0, true);
    open();
    show(p);
    // Menu 8 feeds field 12, the second tag, and menu 2 feeds field 3, the author. The index picks
    // from the sorted entries: 0 from ACID, DARK here, and 1 from Ann, Bob below.
    menu(8)->setCurrent(0); // "ACID"
    screen()->valueChanged(menu(8));
    EXPECT_STREQ(field(12)->textEdit.getText(), "ACID");
    EXPECT_EQ(stored("A").tag2, "ACID");
    menu(2)->setCurrent(1); // "Bob"
    screen()->valueChanged(menu(2));
    EXPECT_EQ(stored("A").author, "Bob");
}

TEST_F(DescriptionScreen, UpdateSetsTheAuthorOfTheWholeResultInMemoryOnly) {
    // P0 to P2 have files; the other 37 presets show that setting the author needs none.
    for (int i = 0; i < 40; ++i) preset("P" + std::to_string(i), {}, "Ann", 0, i < 3);
    open();
    show(0);
    const std::string file = readFile(presetPath("P1"));
    field(3)->setText("Zed");
    grabs().clear();
    KxControl* update = screenChild(24);
    update->setValue(1.0f);
    screen()->valueChanged(update);
    EXPECT_EQ(db.presets[5].author, "Ann");
    EXPECT_EQ(grabs(), std::vector<bool>{false}); // the press only gives the keys back
    update->setValue(0.0f);
    screen()->valueChanged(update);
    // The release goes through all 40 results, not just the preset shown. It changes the records
    // alone: P1's file keeps its bytes, and the author index still lists Ann as its one author.
    for (unsigned i = 0; i < 40; ++i) EXPECT_EQ(db.presets[i].author, "Zed") << i;
    EXPECT_EQ(readFile(presetPath("P1")), file);
    EXPECT_EQ(db.authorCount, 1u);
    EXPECT_EQ(db.authorList[0].name, "Ann");
    // This is still the single call made by the press; the release adds none.
    EXPECT_EQ(grabs(), std::vector<bool>{false});
}

TEST_F(DescriptionScreen, AFailedRewriteIsToldWhileIndexesAndMenusFollowTheDescription) {
    const unsigned p = preset("A", {"DARK"}, "Ann"); // no file
    open();
    show(p);
    // With no file the rewrite has to fail, yet the edit is not rolled back: record, index and
    // menu take WARM, and DARK leaves the menu together with its last preset.
    NoticeRecorder notices;
    type(11, "WARM");
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"the description of A could not be written to its file"});
    EXPECT_EQ(db.presets[p].tag1, "WARM");
    EXPECT_EQ(presetsOfTag("WARM"), std::vector<unsigned>{p});
    EXPECT_TRUE(presetsOfTag("DARK").empty());
    EXPECT_EQ(entries(7), std::vector<std::string>{"WARM"});
}

TEST_F(DescriptionScreen, EveryPathButTheShortcutAndTheUpdateReleaseGivesTheKeysBack) {
    const unsigned p = preset("A", {"DARK"}, "Ann", 0, true);
    open();
    show(p);
    // These are the three outcomes a case can name. The cases hold references to the vectors, so
    // the vectors have to be declared first and outlive the loop.
    const std::vector<bool> released{false}, none{}, entryStarts{true};
    const struct {
        int tag;
        float value;
        const std::vector<bool>& grabs;
    } cases[] = {{3, 0, released},  {2, 0, released},  {6, 0, released},  {7, 0, released},
                 {11, 0, released}, {14, 0, released}, {1, 0, released},  {100, 0, released},
                 {24, 1, released}, {24, 0, none},     {19, 0, none},     {19, 1, entryStarts}};
    for (const auto& c : cases) {
        KxDisplay other(CRect(0, 0, 1, 1), nullptr, c.tag, rig->frame.get());
        // Tag 19 takes the keys at value 1 and leaves the grab alone at 0. Tag 24 is the other way
        // round: its press gives the keys back and its release makes no call.
        KxControl* sender = c.tag == 19 ? &other : screenChild(c.tag);
        sender->setValue(c.value);
        grabs().clear();
        screen()->valueChanged(sender);
        EXPECT_EQ(grabs(), c.grabs) << c.tag << " " << c.value;
        menu(2)->close();
    }
}

// ---- the save dialog ----

namespace {

// Notes the value of each report and then lets the real browser handle it, so a test can check
// both how often it was told and what that set off.
class CountingBrowser : public KxPresetBrowserView {
public:
    using KxPresetBrowserView::KxPresetBrowserView;
    void valueChanged(CControl* control) override {
        // The value is read before the base class runs, so whatever the handling does to the
        // control cannot alter the record. A null control is noted as -1.
        reports.push_back(control != nullptr ? control->getValue() : -1.0f);
        KxPresetBrowserView::valueChanged(control);
    }
    std::vector<float> reports;
};

class SaveDialog : public BrowserViewTest {
protected:
    // open() is not called here, so browser stays null and the helpers that go through it (child,
    // report, cloud, screen) cannot be used; tests reach the browser through target. Both views
    // are handed to the frame, so nothing here deletes them.
    void SetUp() override {
        BrowserViewTest::SetUp();
        preset("A", {"DARK"});
        target = new CountingBrowser(CRect(0, 0, kW, kH), nullptr, 41, rig->frame.get(), &db, true);
        rig->frame->addView(target);
        dialog = new KxPresetDesriptionSaveDialog(CRect(100, 100, 400, 300), nullptr, 0, rig->frame.get(), &db);
        dialog->doSetup();
        dialog->setBrowser(target);
        rig->frame->addView(dialog);
        rig->idle();
    }
    CountingBrowser* target = nullptr;
    KxPresetDesriptionSaveDialog* dialog = nullptr;
};

} // namespace

TEST_F(SaveDialog, ItsButtonAndFieldStandCentredInABlueDialog) {
    // The dialog spans x from 100 to 400, so its centre is 250 and a width of 120 runs from 190 to
    // 310. The rectangles are in frame coordinates: the button ends 10 pixels above the dialog's
    // bottom at 300, the field begins 25 below its top at 100.
    EXPECT_EQ(dialog->getControlByTag(24)->getViewSize(), CRect(190, 265, 310, 290));
    EXPECT_EQ(dialog->getControlByTag(0)->getViewSize(), CRect(190, 125, 310, 150));
    EXPECT_EQ(dialog->drawFlags, kKxDrawBackColor);
    EXPECT_EQ(dialog->backColor, kBlueCColor);
    EXPECT_STREQ(dynamic_cast<KxButton*>(dialog->getControlByTag(24))->buttonText, "save");
}

TEST_F(SaveDialog, SaveReportsOnceOnReleaseWithValueOne) {
    rig->editor.grabCalls.clear();
    // The point lies on the button, which spans (190, 265) to (310, 290).
    rig->press(CPoint(250, 277));
    EXPECT_TRUE(target->reports.empty());
    rig->release(CPoint(250, 277));
    EXPECT_EQ(target->reports, std::vector<float>{1.0f});
    EXPECT_EQ(dialog->getValue(), 1.0f);
    EXPECT_EQ(target->lastAction, 1); // the dialog reports with tag 0, as the screen does
    EXPECT_FALSE(target->tagCloud->tagList.empty());
    // One call comes from the press and one from the release.
    EXPECT_EQ(rig->editor.grabCalls, (std::vector<bool>{false, false}));
}

TEST_F(SaveDialog, AChangeOfTheNameFieldOnlyReleasesTheKeyGrab) {
    // Starting from 1 rather than 0 shows that a change of the field does not reset the dialog's
    // value.
    dialog->setValue(1.0f);
    rig->editor.grabCalls.clear();
    auto* name = dynamic_cast<KxTextEdit*>(dialog->getControlByTag(0));
    name->setText("My Preset");
    dialog->valueChanged(name);
    EXPECT_EQ(dialog->getValue(), 1.0f);
    EXPECT_TRUE(target->reports.empty());
    EXPECT_EQ(rig->editor.grabCalls, std::vector<bool>{false});
}
