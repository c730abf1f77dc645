#include "CFPreferences.h"
#include "KxTestHome.h"
#include "MacFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
class PreferenceStoreTest : public kxtest::TempHomeTest {};
const std::string kDomain = "com.example.test";
} // namespace

TEST_F(PreferenceStoreTest, SynchronisedValuesAreWrittenToTheDomainFile) {
    macos::PrefValue text = macos::PrefValue::text("a & <b>\n\x01 end");
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    macos::PrefValue data = macos::PrefValue::data(allBytes);
    CFPreferencesSetAppValue("text", &text, kDomain);
    CFPreferencesSetAppValue("data", &data, kDomain);
    EXPECT_FALSE(kxtest::fileExists(macos::preferencesFile(kDomain))) << "nothing is written before synchronising";
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    EXPECT_EQ(macos::preferencesFile(kDomain), home() + "/Library/Preferences/com.example.test.plist");

    // Another writer of the file is seen at the next read.
    std::string file = kxtest::readFile(macos::preferencesFile(kDomain));
    ASSERT_FALSE(file.empty());
    auto back = CFPreferencesCopyAppValue("text", kDomain);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->kind, macos::PrefValue::Text);
    EXPECT_EQ(back->bytes, text.bytes);
    auto blob = CFPreferencesCopyAppValue("data", kDomain);
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->kind, macos::PrefValue::Data);
    EXPECT_EQ(blob->bytes, allBytes);

    std::string edited = file;
    edited.replace(edited.find("<key>text</key>"), 15, "<key>te&amp;t</key>");
    ASSERT_TRUE(kxtest::writeFile(macos::preferencesFile(kDomain), edited));
    EXPECT_FALSE(CFPreferencesCopyAppValue("text", kDomain).has_value());
    EXPECT_TRUE(CFPreferencesCopyAppValue("te&t", kDomain).has_value());
}

TEST_F(PreferenceStoreTest, WritesLeaveNoTemporaryFilesAndRemovalsStick) {
    macos::PrefValue v = macos::PrefValue::text("1");
    CFPreferencesSetAppValue("a", &v, kDomain);
    CFPreferencesSetAppValue("b", &v, kDomain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    CFPreferencesSetAppValue("a", nullptr, kDomain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    EXPECT_FALSE(CFPreferencesCopyAppValue("a", kDomain).has_value());
    EXPECT_TRUE(CFPreferencesCopyAppValue("b", kDomain).has_value());
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(home() + "/Library/Preferences")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

struct IntegerCase {
    const char* text;
    bool valid;
    long value;
};

TEST_F(PreferenceStoreTest, IntegerReadingAcceptsOnlyWholeDecimalText) {
    for (IntegerCase c : {IntegerCase{"42", true, 42}, {"-7", true, -7}, {"0", true, 0}, {"", false, 0},
                          {"12abc", false, 0}, {"abc", false, 0}, {"99999999999999999999", false, 0}}) {
        macos::PrefValue v = macos::PrefValue::text(c.text);
        CFPreferencesSetAppValue("n", &v, kDomain);
        bool valid = !c.valid;
        EXPECT_EQ(CFPreferencesGetAppIntegerValue("n", kDomain, &valid), c.value) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
    }
    bool valid = true;
    EXPECT_EQ(CFPreferencesGetAppIntegerValue("missing", kDomain, &valid), 0);
    EXPECT_FALSE(valid);
}

TEST_F(PreferenceStoreTest, GarbledDomainFileReadsAsMissingValues) {
    for (const char* garbage : {"", "not a plist", "<dict><key>a</key><string>unterminated", "<dict><key>x</key>"}) {
        ASSERT_TRUE(kxtest::writeFile(macos::preferencesFile(kDomain), garbage));
        EXPECT_FALSE(CFPreferencesCopyAppValue("x", kDomain).has_value()) << garbage;
    }
}

TEST_F(PreferenceStoreTest, SystemFoldersMapUnderHome) {
    using macos::Folder;
    EXPECT_EQ(macos::folderPath(Folder::Home), home());
    EXPECT_EQ(macos::folderPath(Folder::Documents), home() + "/Documents");
    EXPECT_EQ(macos::folderPath(Folder::Preferences), home() + "/Library/Preferences");
    EXPECT_EQ(macos::folderPath(Folder::Applications), home() + "/Applications");
    EXPECT_EQ(macos::folderPath(Folder::Library), home() + "/Library");
    EXPECT_EQ(macos::folderPath(Folder::Desktop), home() + "/Desktop");
}
