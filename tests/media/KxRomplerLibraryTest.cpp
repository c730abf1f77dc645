// The ROM instrument library: scanning the root folder a preference names,
// sharing instruments by name with reference counts, parking released ones, and
// rescans that keep the instruments in use.
#include "KxNoticeRecorder.h"
#include "KxRegistry.h"
#include "KxRompler.h"
#include "KxRomplerLibrary.h"
#include "KxSampleTestData.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using Entry = KxRomplerLibrary::RompleNamePath;

// Runs the library against a small tree of real ROM files in a temporary home. SetUp writes the
// tree and stores its root as a preference, and a test then scans, takes instruments by name
// through exchange and gives them back through removeRef or a further exchange. Scanning only
// lists files; an instrument is loaded when it is first asked for, and its entry carries the
// instance and the count of its holders. The tests follow that count through sharing, release,
// parking in trash and rescans.
class RomplerLibraryTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        root = homeFile("Instruments");
        // The hidden file and "readme.txt" hold valid ROM data as well, so when a scan leaves them
        // out it is because of the folder's or file's name and not the content.
        for (const char* f : {"Keys/Piano.kxr", "Keys/Organ.kxr", "Bass/Sub.kxr", "Loose.kxr", ".hidden/Secret.kxr",
                              "Keys/readme.txt"})
            writeRom(root + "/" + f);
        ASSERT_EQ(setkeyvalue("romlibrary", root.c_str()), 1);
        library.registryKey = "romlibrary";
    }
    // A ROM file with one zone whose sample is named after the file.
    void writeRom(const std::string& path) {
        kxtest::makeFolders(path.substr(0, path.rfind('/')));
        KxRompler r;
        // The sample is called after the file with its extension ("Piano.kxr"), which lets a test
        // tell which file an instrument was loaded from.
        kxtest::makeSample(r.addZone(0, 127, nullptr)->sample, {1, 2}, {}, 44100.0f,
                           path.substr(path.rfind('/') + 1));
        ASSERT_TRUE(r.saveKxRom(path.c_str()));
    }
    std::set<std::pair<std::string, std::string>> listed() const {
        // A set makes the comparison independent of the order in which folders are listed. It also
        // merges duplicates, so the number of entries has to be checked separately.
        std::set<std::pair<std::string, std::string>> out;
        for (const Entry& e : library.entries) out.emplace(e.name, e.folder);
        return out;
    }
    std::string root;
    KxRomplerLibrary library;
};

TEST_F(RomplerLibraryTest, AScanListsTheSubFoldersFilesThenTheRootsOwn) {
    library.scanLibrary(false);
    EXPECT_EQ(library.rootPath, root + "/");
    EXPECT_EQ(library.scannedPath, root + "/");
    EXPECT_EQ(listed(), (std::set<std::pair<std::string, std::string>>{
                            {"Piano", "Keys"}, {"Organ", "Keys"}, {"Sub", "Bass"}, {"Loose", "none"}}));
    ASSERT_EQ(library.entries.size(), 4u);
    EXPECT_EQ(library.entries.back().folder, "none");
    for (const Entry& e : library.entries) {
        // Listing loads nothing: an entry has no instance until an exchange asks for it.
        EXPECT_EQ(e.instance, nullptr);
        EXPECT_EQ(e.refCount, 0);
    }
}

TEST_F(RomplerLibraryTest, TwoExchangesShareOneInstanceAndTwoReleasesDeleteIt) {
    library.scanLibrary(false);
    KxRompler* a = library.exchange(nullptr, "Piano", true);
    // The second request finds the entry loaded, hands out the same instance and only raises the
    // count.
    KxRompler* b = library.exchange(nullptr, "Piano", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name, "Piano");
    ASSERT_EQ(a->zones.size(), 1u);
    EXPECT_EQ(a->zones[0]->sample.name, "Piano.kxr");
    // The pointer leads into the library's entries and is read again after each release. That
    // works because no scan changes the entries in between.
    Entry* e = library.findRomplByName("Piano");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->refCount, 2);
    EXPECT_EQ(library.findRomplByInstance(a), e);
    library.removeRef(a);
    EXPECT_EQ(e->refCount, 1);
    EXPECT_EQ(e->instance, a);
    // The last release deletes the instance but keeps the entry, so the name can be loaded again.
    // From here on a is dangling: the further release below may only compare the pointer, never
    // read through it.
    library.removeRef(a);
    EXPECT_EQ(e->refCount, 0);
    EXPECT_EQ(e->instance, nullptr);
    // Nothing holds it any more: a third release and a null one are ignored.
    library.removeRef(a);
    library.removeRef(nullptr);
    EXPECT_EQ(e->refCount, 0);
}

TEST_F(RomplerLibraryTest, ExchangeAnswersNullForAnUnknownNameAndTheSameInstanceForItsOwn) {
    library.scanLibrary(false);
    EXPECT_EQ(library.exchange(nullptr, "Nothing", true), nullptr);
    // Names are matched with their case, so "piano" does not find "Piano".
    EXPECT_EQ(library.exchange(nullptr, "piano", true), nullptr);
    KxRompler* a = library.exchange(nullptr, "Loose", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Loose");
    // Asking for the instrument already held changes nothing; the count stays at 1 and one release
    // is still enough.
    EXPECT_EQ(library.exchange(a, "Loose", true), a);
    EXPECT_EQ(library.findRomplByName("Loose")->refCount, 1);
    // Exchanging for an unknown name releases the current one.
    EXPECT_EQ(library.exchange(a, "Nothing", true), nullptr);
    EXPECT_EQ(library.findRomplByName("Loose")->instance, nullptr);
}

TEST_F(RomplerLibraryTest, AReleaseWithoutDeleteNowParksTheInstanceUntilCleanup) {
    library.scanLibrary(false);
    KxRompler* a = library.exchange(nullptr, "Sub", false);
    // Swapping releases Sub and takes Organ in one call. With false as the last argument the
    // released instance goes to trash while its entry is cleared at once.
    KxRompler* b = library.exchange(a, "Organ", false);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(library.trash, std::vector<KxRompler*>{a});
    EXPECT_EQ(library.findRomplByName("Sub")->instance, nullptr);
    EXPECT_EQ(a->name, "Sub");  // still alive
    // This ends the life of a parked instance, so nobody may still be using a when it runs.
    library.cleanup();
    EXPECT_TRUE(library.trash.empty());
    library.removeRef(b);
}

TEST_F(RomplerLibraryTest, ARescanWithTheSamePreferenceDoesNothingAndAForcedOneKeepsLoadedEntriesAtTheEnd) {
    library.scanLibrary(false);
    KxRompler* piano = library.exchange(nullptr, "Piano", true);
    writeRom(root + "/Bass/Wobble.kxr");
    library.scanLibrary(false);
    EXPECT_EQ(library.findRomplByName("Wobble"), nullptr);
    EXPECT_EQ(library.entries.size(), 4u);

    library.scanLibrary(true);
    EXPECT_NE(library.findRomplByName("Wobble"), nullptr);
    // Five files are now listed afresh (Piano, Organ, Sub, Wobble, Loose), and the Piano entry
    // still in use is kept behind them.
    ASSERT_EQ(library.entries.size(), 6u);
    const Entry& kept = library.entries.back();
    EXPECT_EQ(kept.name, "Piano");
    EXPECT_EQ(kept.folder, "Keys");
    EXPECT_EQ(kept.instance, piano);
    EXPECT_EQ(kept.refCount, 1);
    // The fresh entry of the same name stands first and is not loaded.
    EXPECT_EQ(library.findRomplByName("Piano")->instance, nullptr);
    // Only a lookup by instance reaches the kept entry, so the release below lowers the right
    // count although two entries are called "Piano".
    EXPECT_EQ(library.findRomplByInstance(piano), &library.entries.back());
    library.removeRef(piano);
    EXPECT_EQ(library.entries.back().instance, nullptr);

    // A changed preference rescans without force; a value without "/" gets one.
    kxtest::makeFolders(homeFile("Other"));
    ASSERT_EQ(setkeyvalue("romlibrary", homeFile("Other").c_str()), 1);
    library.scanLibrary(false);
    EXPECT_EQ(library.rootPath, homeFile("Other") + "/");
    // The released Piano entry is not carried over this time, because a scan keeps only entries
    // that hold an instance.
    EXPECT_TRUE(library.entries.empty());
}

TEST_F(RomplerLibraryTest, AnEntryWhoseFileFailsStillGivesAnEmptyInstrument) {
    library.scanLibrary(false);
    // The file is spoiled after the scan, so the entry exists and the damage comes to light only
    // when it is loaded.
    ASSERT_TRUE(kxtest::writeFile(root + "/Keys/Organ.kxr", "garbage!"));
    kxtest::NoticeRecorder notices;
    KxRompler* organ = library.exchange(nullptr, "Organ", true);
    ASSERT_NE(organ, nullptr);
    EXPECT_TRUE(organ->zones.empty());
    // Eight bytes are two words, too short to hold a chunk type, and that draws a notice of its
    // own first. Only the last notice is compared.
    EXPECT_EQ(notices.texts().back(), "loading ROM file from " + root + "/Keys/Organ.kxr failed");
    library.removeRef(organ);
}

} // namespace
