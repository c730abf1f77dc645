/*
 * Checks the settings store through both of its entrances: a KxRegistry object that names its
 * domain, and free functions that use the domain of the application name set in SetUp. Text,
 * integers and byte blocks are written and read back, with 1 for success and 0 for a value that is
 * missing, unusable or not saved. Recent lists are built on the same store, as keys made of a
 * prefix and a number from 0 up. The values end in a property list under the home folder, which
 * one test damages or replaces on purpose.
 */
#include "KxLIB.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

class RegistryTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        KxLIB::setApplicationName("Zelvatrem");
    }

    // Reads prefix0 up to prefix(keys - 1) and leaves out keys that are not found, so a missing
    // entry is absent from the map and not an empty text.
    std::map<std::string, std::string> list(const char* prefix, int keys) {
        std::map<std::string, std::string> out;
        for (int n = 0; n < keys; ++n) {
            char key[32], text[512];
            std::snprintf(key, sizeof key, "%s%d", prefix, n);
            if (getkeyvalue(key, text) == 1) out[key] = text;
        }
        return out;
    }
};

} // namespace

TEST_F(RegistryTest, ValuesPersistAcrossAFreshStoreObject) {
    // The zero in first place would end a C string at once, and 60 is the code of "<", so the
    // block comes back whole only if it is stored by length and kept apart from the file's markup.
    const unsigned char block[5] = {0, 255, 10, 13, 60};
    {
        KxRegistry reg("Zelvatrem", nullptr);
        EXPECT_EQ(reg.setkeyvalue("presetpath0", "/Users/x/Presets & <Banks>/"), 1);
        EXPECT_EQ(reg.setkeyvalue("NoSilentOpt", -17), 1);
        EXPECT_EQ(reg.setkeyvalue("blob", block, 5), 1);
    }
    // The second argument differs from the writer's, yet the values are found: the first one alone
    // selects the domain here.
    KxRegistry fresh("Zelvatrem", "ignored");
    char text[512] = "";
    EXPECT_EQ(fresh.getkeyvalue("presetpath0", text), 1);
    EXPECT_STREQ(text, "/Users/x/Presets & <Banks>/");
    int v = 0;
    EXPECT_EQ(fresh.getkeyvalue("NoSilentOpt", &v), 1);
    EXPECT_EQ(v, -17);
    unsigned char* data = nullptr;
    unsigned len = 0;
    EXPECT_EQ(fresh.getkeyvalue("blob", &data, &len), 1);
    ASSERT_EQ(len, 5u);
    EXPECT_EQ(std::memcmp(data, block, 5), 0);
    // The getter hands over an array that the caller has to release with delete[].
    delete[] data;
    EXPECT_TRUE(kxtest::fileExists(homeFile("Library/Preferences/com.quintavelle.Zelvatrem.plist")));
}

TEST_F(RegistryTest, IntegersAreStoredAsDecimalText) {
    EXPECT_EQ(setkeyvalue("answer", 42), 1);
    char text[512] = "";
    EXPECT_EQ(getkeyvalue("answer", text), 1);
    EXPECT_STREQ(text, "42");
    int v = 0;
    EXPECT_EQ(getkeyvalue("answer", &v), 1);
    EXPECT_EQ(v, 42);
    // This form returns the value itself and not a success code.
    EXPECT_EQ(getkeyvalue("answer"), 42);
}

TEST_F(RegistryTest, MissingKeysLeaveTheDestinationUnchanged) {
    char text[512] = "untouched";
    EXPECT_EQ(getkeyvalue("nothing", text), 0);
    EXPECT_STREQ(text, "untouched");
    int v = 7;
    EXPECT_EQ(getkeyvalue("nothing", &v), 0);
    EXPECT_EQ(v, 7);
    // The short form answers 0 for a missing key, which looks the same as a stored 0; the form
    // with a pointer tells them apart.
    EXPECT_EQ(getkeyvalue("nothing"), 0);
    setkeyvalue("word", "not a number");
    // Text that is not a number counts as missing for the integer reader, and v keeps its 7.
    EXPECT_EQ(getkeyvalue("word", &v), 0);
    EXPECT_EQ(v, 7);
}

TEST_F(RegistryTest, TextThatDoesNotFitCountsAsMissing) {
    // 511 characters and the terminator fill the 512 bytes exactly; one character more no longer
    // fits.
    setkeyvalue("long", std::string(511, 'a').c_str());
    char text[512] = "";
    EXPECT_EQ(getkeyvalue("long", text), 1);
    EXPECT_EQ(std::strlen(text), 511u);
    setkeyvalue("long", std::string(512, 'b').c_str());
    EXPECT_EQ(getkeyvalue("long", text), 0);
    // The refused read left the earlier text in place and did not copy a part of the b's.
    EXPECT_EQ(text[0], 'a');
}

TEST_F(RegistryTest, EmptyByteBlockReadsBackAsFoundWithoutArray) {
    KxRegistry reg("Zelvatrem", nullptr);
    EXPECT_EQ(reg.setkeyvalue("empty", static_cast<const unsigned char*>(nullptr), 0), 1);
    unsigned char* data = nullptr;
    // Starts at 99 so that the 0 below shows the length was really written.
    unsigned len = 99;
    EXPECT_EQ(reg.getkeyvalue("empty", &data, &len), 1);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(data, nullptr);
}

// Every setter, on the object and on the application's domain.
struct SetterCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; this is why the byte
    // block they use is static.
    int (*set)();
};

// A settings file that cannot be read whole: garbled, cut short, or a folder where
// the file should be.
struct UnreadableCase {
    const char* name;
    const char* bytes;  // nullptr: a folder in the file's place
};

// Each setter runs on its own: before it, the file is written whole once more, so no
// value an earlier setter was refused stays pending and each answer is that setter's
// own.
TEST_F(RegistryTest, EachSetterOnItsOwnOverASettingsFileThatCannotBeReadAnswers0AndLeavesIt) {
    static const unsigned char block[3] = {1, 2, 3};
    const SetterCase setters[] = {
        {"text", [] { return KxRegistry("Zelvatrem").setkeyvalue("k", "v"); }},
        {"integer", [] { return KxRegistry("Zelvatrem").setkeyvalue("k", 5); }},
        {"byte block", [] { return KxRegistry("Zelvatrem").setkeyvalue("k", block, 3); }},
        {"free text", [] { return setkeyvalue("k", "v"); }},
        {"free integer", [] { return setkeyvalue("k", 5); }},
        {"free byte block", [] { return setkeyvalue("k", block, 3); }},
    };
    const UnreadableCase unreadable[] = {
        {"not a settings file", "not a settings file"},
        {"cut short", "<dict><key>a</key><string>unterminated"},
        {"a folder in its place", nullptr},
    };
    const std::string file = homeFile("Library/Preferences/com.quintavelle.Zelvatrem.plist");
    for (const UnreadableCase& u : unreadable) {
        for (const SetterCase& c : setters) {
            SCOPED_TRACE(std::string(c.name) + " over " + u.name);
            // remove_all and not remove, because the round before may have left a folder here.
            std::filesystem::remove_all(file);
            ASSERT_EQ(setkeyvalue("before", "whole"), 1) << "nothing left pending";
            ASSERT_TRUE(std::filesystem::remove(file));
            if (u.bytes != nullptr) {
                ASSERT_TRUE(kxtest::writeFile(file, u.bytes));
            } else {
                // Makes a folder at the file's own path, so the store finds something there that
                // it can neither read nor replace as a file.
                kxtest::makeFolders(file);
            }
            EXPECT_EQ(c.set(), 0);
            if (u.bytes != nullptr) {
                // The damaged bytes must stay exactly as they were, since a new file would drop
                // settings that could not be read.
                EXPECT_EQ(kxtest::readFile(file), u.bytes);
            } else {
                EXPECT_TRUE(std::filesystem::is_directory(file));
            }
        }
    }
    // The same setters succeed once the file can be written without loss.
    std::filesystem::remove_all(file);
    for (const SetterCase& c : setters) EXPECT_EQ(c.set(), 1) << c.name;
}

TEST_F(RegistryTest, DomainsAreSeparate) {
    KxRegistry a("Zelvatrem", nullptr), b("Lindor", nullptr);
    a.setkeyvalue("k", "a");
    char text[512] = "none";
    EXPECT_EQ(b.getkeyvalue("k", text), 0);
    EXPECT_EQ(a.getDomain(), "com.quintavelle.Zelvatrem");
}

struct RecentCase {
    const char* value;
    int count;
    std::vector<std::string> after; // r0, r1, r2, r3
};

TEST_F(RegistryTest, RecentListsReorderAsStated) {
    const RecentCase cases[] = {
        {"c", 3, {"c", "a", "b", "d"}}, // moves to the front, no duplicate
        {"e", 3, {"e", "a", "b", "c"}}, // new: the others move back, r3's "d" drops out
        {"a", 3, {"a", "b", "c", "d"}}, // already first: nothing moves
        {"d", 3, {"d", "a", "b", "c"}}, // found at place count
        {"z", 0, {"z", "b", "c", "d"}}, // count 0: only the front is written
        {"z", -1, {"z", "b", "c", "d"}},
    };
    // r0 to r3 are set back to a, b, c, d for each case, so no case builds on the result of
    // another.
    for (const RecentCase& rc : cases) {
        for (int n = 0; n < 4; ++n) {
            char key[8];
            std::snprintf(key, sizeof key, "r%d", n);
            setkeyvalue(key, std::string(1, static_cast<char>('a' + n)).c_str());
        }
        // count is the highest place and not the number of entries: 3 covers r0 to r3. With "e"
        // and 3, c moves to r3, b to r2, a to r1, and d is lost. With "c", found at r2, the shift
        // stops there and r3 keeps d.
        setRecentEntry("r", rc.value, rc.count);
        auto got = list("r", 4);
        std::vector<std::string> values{got["r0"], got["r1"], got["r2"], got["r3"]};
        EXPECT_EQ(values, rc.after) << rc.value << " count " << rc.count;
    }
}

TEST_F(RegistryTest, RecentListReadsTheFirstCountEntriesWithoutGaps) {
    setkeyvalue("recent0", "/a");
    setkeyvalue("recent2", "/c");
    setkeyvalue("recent3", "/d");
    std::vector<std::string> out{"before"};
    // Count 3 looks at recent0 to recent2. The missing recent1 is skipped without ending the list,
    // recent3 is out of range, and the results are added behind what out already holds.
    EXPECT_TRUE(getKxRecentList("recent", out, 3));
    EXPECT_EQ(out, (std::vector<std::string>{"before", "/a", "/c"}));
    setRecentEntry("fresh", "/x", 3);
    setRecentEntry("fresh", "/y", 3);
    std::vector<std::string> fresh;
    getKxRecentList("fresh", fresh, 3);
    // "/y" pushed "/x" from place 0 to 1. Place 2 was never written and adds no empty entry.
    EXPECT_EQ(fresh, (std::vector<std::string>{"/y", "/x"}));
}
