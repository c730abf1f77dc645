// How the store puts a settings file in place: through a hidden new file whose name no
// one can foresee, renamed over the old one and followed by a flush of the folder, so that
// a power cut cannot bring the old settings back; and not at all when the file holds the
// very bytes a synchronisation would write.
#include "CFPreferences.h"
#include "FileReplacement.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string kDomain = "com.example.flush";

// What the hooks saw: each new file's name, and the file at each flushed path as it stood
// at the flush.
std::vector<std::string> gTemporaries;
std::vector<std::string> gFlushed;

void onWrite(const char* temporary) { gTemporaries.push_back(temporary); }
void onFlush(const char* path) { gFlushed.push_back(kxtest::readFile(path)); }

class SettingsFlushTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        gTemporaries.clear();
        gFlushed.clear();
        macos::setPreferencesWriteHook(onWrite);
        macos::setFolderFlushHook(onFlush);
    }
    void TearDown() override {
        macos::setPreferencesWriteHook(nullptr);
        macos::setFolderFlushHook(nullptr);
        kxtest::TempHomeTest::TearDown();
    }
    static bool save(const char* value) {
        const macos::PrefValue v = macos::PrefValue::text(value);
        CFPreferencesSetAppValue("key", &v, kDomain);
        return CFPreferencesAppSynchronize(kDomain);
    }
    static ino_t inode() {
        struct stat st {};
        return ::stat(macos::preferencesFile(kDomain).c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

} // namespace

TEST_F(SettingsFlushTest, AReplacedFileHasItsFolderFlushedAfterTheRenameAndAnUnchangedOneIsLeftAlone) {
    const std::string file = macos::preferencesFile(kDomain);
    ASSERT_TRUE(save("one"));
    const std::string first = kxtest::readFile(file);
    const ino_t firstInode = inode();
    // Flushed once, with the new settings in place by then.
    EXPECT_EQ(gFlushed, std::vector<std::string>{first});
    EXPECT_NE(first.find("<string>one</string>"), std::string::npos);

    // The same value again, and a synchronisation with nothing set: no new file, no flush.
    ASSERT_TRUE(save("one"));
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    EXPECT_EQ(gTemporaries.size(), 1u);
    EXPECT_EQ(gFlushed.size(), 1u);
    EXPECT_EQ(inode(), firstInode);
    EXPECT_EQ(kxtest::readFile(file), first);

    ASSERT_TRUE(save("two"));
    ASSERT_EQ(gFlushed.size(), 2u);
    EXPECT_EQ(gFlushed[1], kxtest::readFile(file));
    EXPECT_NE(gFlushed[1].find("<string>two</string>"), std::string::npos);
}

TEST_F(SettingsFlushTest, TheNewFileIsHiddenBesideTheSettingsUnderANameNoOneCanForesee) {
    ASSERT_TRUE(save("one"));
    ASSERT_TRUE(save("two"));
    ASSERT_EQ(gTemporaries.size(), 2u);
    const std::string folder = home() + "/Library/Preferences/";
    const std::regex hidden(std::regex_replace(folder, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                            R"(\.com\.example\.flush\.plist\.~[A-Za-z0-9]{10})");
    for (const std::string& temporary : gTemporaries) {
        EXPECT_TRUE(std::regex_match(temporary, hidden)) << temporary;
        EXPECT_FALSE(kxtest::fileExists(temporary)) << temporary;
    }
    EXPECT_NE(gTemporaries[0], gTemporaries[1]);
}
