/*
 * Scripts the user's side of the file and folder dialogs to check KxFileChooser and the chunk
 * saving and loading built on it. A test calls answer() first, because the answerer runs inside
 * the chooser call, then checks the path handed back, the last recorded request and the folder
 * stored under a registry key. The fixture's editor logs each key grab, which shows whether the
 * keys were held while a dialog was open.
 */
#include "AEffGUIEditor.h"
#include "AudioEffectX.h"
#include "CNewFileSelector.h"
#include "KxChunk.h"
#include "KxChunkFileDialogs.h"
#include "KxChunkableClass.h"
#include "KxFileChooser.h"
#include "KxLIB.h"
#include "KxNoticeRecorder.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Request = CNewFileSelector::Request;

// The smallest effect that can own an editor: no host callback, one program, one parameter. Its
// processing stays empty because no test runs audio through it.
struct TestEffect : AudioEffectX {
    TestEffect() : AudioEffectX(nullptr, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// Records the key grab around dialogs and what the dialog saw meanwhile.
struct TestEditor : AEffGUIEditor {
    explicit TestEditor(AudioEffect* fx) : AEffGUIEditor(fx) {}
    // Each call is kept in order, so a grab followed by its release reads {true, false} and a
    // dialog that leaves the keys alone adds nothing.
    void grabAllKeys(bool on) override { grabs.push_back(on); }
    std::vector<bool> grabs;
};

class FileChooserTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        // The base runs first here and last in TearDown, which keeps the fixture's own settings
        // inside the life of the temporary home.
        kxtest::TempHomeTest::SetUp();
        KxLIB::setApplicationName("Zelvatrem");
        KxLIB::setPresetVersion(9);
        // The record is static and outlives a single test; without clearing it, lastRequest()
        // could return a request made by an earlier test.
        CNewFileSelector::clearRecordedRequests();
        editor = new TestEditor(&effect); // owned by the effect
    }
    void TearDown() override {
        // The static answerer captures this fixture, so it has to go before the fixture is
        // destroyed.
        CNewFileSelector::setAnswerer(nullptr);
        kxtest::TempHomeTest::TearDown();
    }
    // Every dialog answers with this path (empty: cancelled); the editor's key
    // grab during the dialog is noted.
    void answer(const std::string& path) {
        // The path is captured by value because the answerer is called long after answer() has
        // returned.
        CNewFileSelector::setAnswerer([this, path](const Request&) {
            // The empty check comes first since back() on an empty vector is undefined. A dialog
            // opened without any grab so far is noted as false.
            grabbedDuringDialog.push_back(!editor->grabs.empty() && editor->grabs.back());
            return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path};
        });
    }
    // With nothing recorded this gives a default Request, so a test fails on its comparison
    // instead of reading past an empty list.
    Request lastRequest() {
        auto all = CNewFileSelector::recordedRequests();
        return all.empty() ? Request{} : all.back();
    }
    static std::vector<std::string> descriptions(const Request& r) {
        std::vector<std::string> out;
        for (const auto& e : r.extensions) out.push_back(e.getDescription());
        return out;
    }
    static std::vector<std::string> extensions(const Request& r) {
        std::vector<std::string> out;
        for (const auto& e : r.extensions) out.push_back(e.getExtension());
        return out;
    }
    static std::string stored(const char* key) {
        // The marker is filled in beforehand and survives when getkeyvalue finds no such key,
        // which lets the tests tell a missing key from one that holds an empty text.
        char value[KxRegistry::kTextCapacity] = "<missing>";
        getkeyvalue(key, value);
        return value;
    }

    TestEffect effect;
    TestEditor* editor = nullptr;
    std::vector<bool> grabbedDuringDialog;
};

// Writes a tag word and then the value. Reading compares the tag first and returns 3 on a mismatch
// before value is touched, so an object that refuses a foreign body keeps its old value; 1 means
// the chunk was read.
struct Notes : KxChunkableClass {
    int value = 0;
    void write(KxChunk& c) override {
        c.addInt(0x4E4F);
        c.addInt(value);
    }
    int read(KxChunk& c, bool) override {
        if (c.getInt() != 0x4E4F) return 3;
        value = c.getInt();
        return c.hasError() ? 3 : 1;
    }
};

} // namespace

TEST_F(FileChooserTest, LoadWithoutKeyStartsInThePathAndStoresNothing) {
    answer("/Users/x/Presets/b.kxe");
    KxFileChooser chooser(&effect, "Preset file", "kxe");
    std::string path = "/Users/x/Presets/a.kxe";
    // The key "notset" acts as no key at all: a file is chosen, yet nothing is stored under it
    // afterwards.
    EXPECT_TRUE(chooser.load(path, "notset"));
    EXPECT_EQ(path, "/Users/x/Presets/b.kxe");
    const Request r = lastRequest();
    EXPECT_EQ(r.style, CNewFileSelector::kSelectFile);
    // The string form uses the path whole, file name included, and adds a closing slash, so
    // "a.kxe" becomes "a.kxe/".
    EXPECT_EQ(r.initialDirectory, "/Users/x/Presets/a.kxe/");
    EXPECT_EQ(r.title, "Choose a file to load");
    EXPECT_EQ(r.defaultSaveName, "new file");
    EXPECT_EQ(descriptions(r), std::vector<std::string>{"Preset file"});
    EXPECT_EQ(extensions(r), std::vector<std::string>{"kxe"});
    EXPECT_EQ(stored("notset"), "<missing>");
    // Loading leaves the keyboard alone; the grab belongs to saving, where a name is typed.
    EXPECT_TRUE(editor->grabs.empty());
}

TEST_F(FileChooserTest, LoadRemembersTheChosenFolderUnderItsKey) {
    KxFileChooser chooser(&effect, "Preset file", "kxe");
    std::string path;
    answer("/A/B/c.kxe");
    ASSERT_TRUE(chooser.load(path, "kxefolder"));
    // Nothing is stored under the key yet and path is empty, so the dialog gets no start folder.
    EXPECT_EQ(lastRequest().initialDirectory, "");
    // The folder is kept up to and including its last slash: "/A/B/c.kxe" leaves "/A/B/", which
    // the second load then starts in.
    EXPECT_EQ(stored("kxefolder"), "/A/B/");
    answer("/A/B/d.kxe");
    ASSERT_TRUE(chooser.load(path, "kxefolder"));
    EXPECT_EQ(lastRequest().initialDirectory, "/A/B/");

    // A folder stored without its closing slash gets one when it is used: "/C/D" is requested as
    // "/C/D/".
    setkeyvalue("noslash", "/C/D");
    chooser.load(path, "noslash");
    EXPECT_EQ(lastRequest().initialDirectory, "/C/D/");
}

TEST_F(FileChooserTest, ACancelledDialogChoosesNothingAndStoresNothing) {
    answer("");
    KxFileChooser chooser(&effect, "Preset file", "kxe");
    std::string path = "/keep/me.kxe";
    EXPECT_FALSE(chooser.load(path, "k"));
    EXPECT_FALSE(chooser.save(path, "k", "Save Preset", nullptr));
    std::string folder = "/f";
    EXPECT_FALSE(chooser.dir(folder, "k", "Choose Directory", nullptr, nullptr));
    EXPECT_EQ(folder, "/f");
    // One check covers load, save and dir, since all three were cancelled with the same key.
    EXPECT_EQ(stored("k"), "<missing>");
    char buffer[KxFileChooser::kPathCapacity] = "/start/";
    EXPECT_FALSE(chooser.load(buffer, "kxe", nullptr, nullptr));
    EXPECT_STREQ(buffer, "/start/");
    CNewFileSelector::setAnswerer(nullptr); // no answerer at all: cancelled too
    EXPECT_FALSE(chooser.load(path, "k"));
}

TEST_F(FileChooserTest, SaveGivesTheTypedNameTheFirstTypesExtensionAndGrabsKeys) {
    setkeyvalue("kxepath", "/A/B/");
    // The name is cut at its first dot and given the first type's extension, so "my.preset.name"
    // ends up as "my.kxe". The second type, "kxo", is offered but plays no part in the result.
    answer("/A/B/my.preset.name");
    KxFileChooser chooser(&effect, "Preset file", "kxe");
    chooser.addFileType("Other", "kxo");
    std::string path;
    EXPECT_TRUE(chooser.save(path, "kxepath", "Save Preset", nullptr));
    EXPECT_EQ(path, "/A/B/my.kxe");
    const Request r = lastRequest();
    EXPECT_EQ(r.style, CNewFileSelector::kSelectSaveFile);
    EXPECT_EQ(r.title, "Save Preset");
    EXPECT_EQ(r.initialDirectory, "/A/B/");
    EXPECT_EQ(r.defaultSaveName, "new file");
    EXPECT_EQ(extensions(r), (std::vector<std::string>{"kxe", "kxo"}));
    EXPECT_EQ(editor->grabs, (std::vector<bool>{true, false}));
    // The list above proves only the order of grab and release; this entry, noted by the answerer,
    // proves that the dialog ran between them.
    EXPECT_EQ(grabbedDuringDialog, std::vector<bool>{true});
    EXPECT_EQ(stored("kxepath"), "/A/B/");

    answer("/E/F/other.kxe");
    // A default name replaces the proposal "new file", which is what a null one gives.
    EXPECT_TRUE(chooser.save(path, "kxepath", "Save Preset", "Default"));
    EXPECT_EQ(lastRequest().defaultSaveName, "Default");
    EXPECT_EQ(stored("kxepath"), "/E/F/");
}

TEST_F(FileChooserTest, DirRemembersTheChosenFolderWithASlash) {
    setkeyvalue("Samplepath", "/S/");
    answer("/Chosen/Folder");
    KxFileChooser chooser(&effect, nullptr, nullptr);
    // A null description and extension add no file type, so the list starts empty.
    EXPECT_TRUE(chooser.fileTypes.empty());
    std::string path = "/current";
    unsigned char* data = reinterpret_cast<unsigned char*>(&path);
    // The odd start value makes a write visible: dir has to leave size at 77.
    unsigned long size = 77;
    EXPECT_TRUE(chooser.dir(path, "Samplepath", "Choose Sample Directory", &data, &size));
    EXPECT_EQ(path, "/Chosen/Folder");
    // Only the stored folder gets the slash; the path handed back stays as the dialog answered it.
    EXPECT_EQ(stored("Samplepath"), "/Chosen/Folder/");
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(lastRequest().style, CNewFileSelector::kSelectDirectory);
    EXPECT_EQ(lastRequest().initialDirectory, "/S/");
    EXPECT_EQ(lastRequest().title, "Choose Sample Directory");
    // Unlike load, dir does not fall back on the path: it holds "/Chosen/Folder" by now, yet the
    // request has no start folder.
    EXPECT_TRUE(chooser.dir(path, "notset", "t", nullptr, nullptr));
    EXPECT_EQ(lastRequest().initialDirectory, "");
}

TEST_F(FileChooserTest, BufferFormsOfferTheirFixedTypes) {
    answer("/x/y.wav");
    KxFileChooser chooser(&effect, nullptr, nullptr);
    char buffer[KxFileChooser::kPathCapacity] = "/start";
    // The chooser has no types of its own here, so those offered come from the extension argument:
    // "wav" brings five audio types on loading but two on saving, and "kxm" just itself.
    EXPECT_TRUE(chooser.load(buffer, "wav", nullptr, nullptr));
    EXPECT_STREQ(buffer, "/x/y.wav");
    Request r = lastRequest();
    EXPECT_EQ(r.title, "Choose a file to load");
    // The buffer form passes its start folder on unchanged, with no slash added.
    EXPECT_EQ(r.initialDirectory, "/start");
    EXPECT_EQ(descriptions(r), (std::vector<std::string>{"Audio IFF file", "Audio IFF file", "Audio file",
                                                         "Audio file", "Audio file"}));
    EXPECT_EQ(extensions(r), (std::vector<std::string>{"aif", "aiff", "wav", "mp3", "m4a"}));

    chooser.load(buffer, "kxm", nullptr, nullptr);
    EXPECT_EQ(descriptions(lastRequest()), std::vector<std::string>{"Preset file"});
    EXPECT_EQ(extensions(lastRequest()), std::vector<std::string>{"kxm"});

    char start[] = "/folder/";
    // A start folder given as an argument wins over the buffer, which still holds the path chosen
    // by the loads above.
    EXPECT_TRUE(chooser.save(buffer, "wav", start, nullptr));
    r = lastRequest();
    EXPECT_EQ(r.title, "Choose a file to save");
    EXPECT_EQ(r.initialDirectory, "/folder/");
    EXPECT_EQ(r.defaultSaveName, "new file");
    EXPECT_EQ(descriptions(r), (std::vector<std::string>{"Audio file", "Audio IFF file"}));
    EXPECT_EQ(extensions(r), (std::vector<std::string>{"wav", "aif"}));
    // Two loads and one save have run by now, and the single pair comes from the save.
    EXPECT_EQ(editor->grabs, (std::vector<bool>{true, false}));

    std::strcpy(buffer, "/here");
    // Without a start folder the buffer's own content is used.
    EXPECT_TRUE(chooser.save(buffer, "kxe", nullptr, "name"));
    EXPECT_EQ(lastRequest().initialDirectory, "/here");
    EXPECT_EQ(lastRequest().defaultSaveName, "name");

    // A null title gives "Select Directory"; a title that is given is used as it stands.
    EXPECT_TRUE(chooser.dir(buffer, nullptr));
    r = lastRequest();
    EXPECT_EQ(r.title, "Select Directory");
    EXPECT_EQ(descriptions(r), std::vector<std::string>{"Brambleshot file"});
    EXPECT_EQ(extensions(r), std::vector<std::string>{"wav"});
    chooser.dir(buffer, "choose directory");
    EXPECT_EQ(lastRequest().title, "choose directory");
}

TEST_F(FileChooserTest, AChosenPathBeyondThePathLimitCountsAsNoChoice) {
    // The slash makes this one character longer than the capacity, so it cannot fit in the buffer.
    // The string form keeps to the same limit although a std::string could hold the path.
    answer("/" + std::string(KxFileChooser::kPathCapacity, 'p'));
    KxFileChooser chooser(&effect, "Preset file", "kxe");
    char buffer[KxFileChooser::kPathCapacity] = "/start";
    EXPECT_FALSE(chooser.load(buffer, "kxe", nullptr, nullptr));
    EXPECT_STREQ(buffer, "/start");
    std::string path = "/p.kxe";
    EXPECT_FALSE(chooser.load(path, "k"));
    EXPECT_EQ(stored("k"), "<missing>");
}

TEST_F(FileChooserTest, ChunkFilesAreSavedAndLoadedThroughTheDialogs) {
    const std::string file = homeFile("Snaps/notes.kxn");
    // The folder has to exist before saving, as the save into a missing folder further down fails.
    kxtest::makeFolders(homeFile("Snaps"));
    Notes notes;
    notes.value = 42;
    answer(file);
    ASSERT_TRUE(saveClass(&notes, &effect, "Notes file", "kxn", "notespath"));
    EXPECT_EQ(lastRequest().title, "Save File");
    EXPECT_EQ(descriptions(lastRequest()), std::vector<std::string>{"Notes file"});
    EXPECT_EQ(stored("notespath"), homeFile("Snaps/"));
    // Seven words of four bytes make 28: five of header, then the tag and the value that Notes
    // writes.
    EXPECT_EQ(kxtest::readFile(file).size(), 7u * 4);

    // A fresh object starts at 0, so 42 can only have come from the file.
    Notes loaded;
    EXPECT_TRUE(loadClass(&loaded, &effect, "Notes file", "kxn", "notespath"));
    EXPECT_EQ(loaded.value, 42);
    EXPECT_EQ(lastRequest().initialDirectory, homeFile("Snaps/"));

    answer("");
    EXPECT_FALSE(saveClass(&notes, &effect, "Notes file", "kxn", "notespath"));
    EXPECT_FALSE(loadClass(&loaded, &effect, "Notes file", "kxn", "notespath"));

    // Recording starts here, after the cancelled dialogs, so the count at the end covers just the
    // failures below.
    kxtest::NoticeRecorder notices;
    answer(homeFile("missing folder/x.kxn"));
    EXPECT_FALSE(saveClass(&notes, &effect, "Notes file", "kxn", "notespath"));
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"saving preset to " + homeFile("missing folder/x.kxn") + " failed"});
    // A file that does not exist makes the load return false without a notice, unlike the failed
    // save.
    answer(homeFile("Snaps/nothing.kxn"));
    EXPECT_FALSE(loadClass(&loaded, &effect, "Notes file", "kxn", "notespath"));

    // A chunk file with a sound header whose body this object refuses: not loaded.
    const uint32_t foreign[] = {7, 9, std::bit_cast<uint32_t>(120.0f), std::bit_cast<uint32_t>(44100.0f),
                                KxChunk::kTypePlain, 0x1234, 5};
    ASSERT_TRUE(kxtest::writeFile(homeFile("Snaps/foreign.kxn"),
                                  std::string(reinterpret_cast<const char*>(foreign), sizeof foreign)));
    answer(homeFile("Snaps/foreign.kxn"));
    EXPECT_FALSE(loadClass(&loaded, &effect, "Notes file", "kxn", "notespath"));
    // The tag 0x1234 differs from 0x4E4F, so read gave up before assigning and the value from the
    // earlier load stands.
    EXPECT_EQ(loaded.value, 42);
    EXPECT_EQ(notices.texts().size(), 1u);  // only the failed save above
}
