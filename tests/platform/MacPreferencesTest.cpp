/*
 * Exercises the macOS preference store against real files under a temporary home. Values are set
 * in memory, CFPreferencesAppSynchronize puts them into the domain's property list, and the result
 * is checked by reading through the store, by parsing the bytes with macos::PrefDomain, or by
 * reading them with libplist, which knows nothing of the store. Where a file cannot be rewritten
 * without loss, the tests expect the write to be refused, the file to keep its bytes and the value
 * to stay pending in the process. Pending values are shared state of the process, so several tests
 * clear theirs before they end. The last part checks stored seed files, two processes writing at
 * once, and a stop signal during a write.
 */
#include "CFPreferences.h"
#include "KxChildProcess.h"
#include "KxFuzzSeeds.h"
#include "KxOddEntries.h"
#include "KxPlistFiles.h"
#include "KxStoppedSettingsWrite.h"
#include "KxTestHome.h"
#include "MacFolders.h"
#include "PlistReading.h"
#include "PrefDomain.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Adds nothing to the base but the suite's name. The store's paths lead under the home() it
// provides, so files are made there.
class PreferenceStoreTest : public kxtest::TempHomeTest {};
const std::string kDomain = "com.example.test";

// The names are sorted because directory iteration has no set order, and the callers compare the
// whole list.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(folder))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

TEST_F(PreferenceStoreTest, SynchronisedValuesAreWrittenToTheDomainFile) {
    // Markup characters, a newline and a control byte together: the first need escaping in XML,
    // and XML 1.0 has no way to write U+0001 as a character at all, so the store must keep such a
    // text in some other way and still give it back as Text.
    macos::PrefValue text = macos::PrefValue::text("a & <b>\n\x01 end");
    std::string allBytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never reach 256.
    // The block then holds each byte value once, NUL included.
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
    // The kind is checked as well as the bytes: a text that came back as Data with the same bytes
    // would still be a change for the callers.
    auto back = CFPreferencesCopyAppValue("text", kDomain);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->kind, macos::PrefValue::Text);
    EXPECT_EQ(back->bytes, text.bytes);
    auto blob = CFPreferencesCopyAppValue("data", kDomain);
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->kind, macos::PrefValue::Data);
    EXPECT_EQ(blob->bytes, allBytes);

    std::string edited = file;
    // The 15 is the length of "<key>text</key>" (5 + 4 + 6). The new key is written with an
    // entity, so the reader must decode it: the entry is then found as "te&t". If the key were not
    // written in this form, find would give npos and replace would throw.
    edited.replace(edited.find("<key>text</key>"), 15, "<key>te&amp;t</key>");
    ASSERT_TRUE(kxtest::writeFile(macos::preferencesFile(kDomain), edited));
    // The old key must be gone although this process set it itself: once synchronised, a value is
    // taken from the file and not from what was set earlier.
    EXPECT_FALSE(CFPreferencesCopyAppValue("text", kDomain).has_value());
    EXPECT_TRUE(CFPreferencesCopyAppValue("te&t", kDomain).has_value());
}

TEST_F(PreferenceStoreTest, WritesLeaveNoTemporaryFilesAndRemovalsStick) {
    macos::PrefValue v = macos::PrefValue::text("1");
    CFPreferencesSetAppValue("a", &v, kDomain);
    CFPreferencesSetAppValue("b", &v, kDomain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    // A null value removes the key. Like a new value, the removal reaches the file at the next
    // synchronise, and the second one must not bring "a" back from the file written by the first.
    CFPreferencesSetAppValue("a", nullptr, kDomain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    EXPECT_FALSE(CFPreferencesCopyAppValue("a", kDomain).has_value());
    EXPECT_TRUE(CFPreferencesCopyAppValue("b", kDomain).has_value());
    // The domain's file alone: no temporary, and no lock file that would outlive the settings.
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(home() + "/Library/Preferences"))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{kDomain + ".plist"}));
}

struct IntegerCase {
    const char* text;
    bool valid;
    long value;
};

TEST_F(PreferenceStoreTest, IntegerReadingAcceptsOnlyWholeDecimalText) {
    // The last text has 20 digits, while the largest 64-bit signed value, 9223372036854775807, has
    // 19. It must read as 0 and not valid, not as a value clamped to the limit. "12abc" must not
    // read as 12 either.
    for (IntegerCase c : {IntegerCase{"42", true, 42}, {"-7", true, -7}, {"0", true, 0}, {"", false, 0},
                          {"12abc", false, 0}, {"abc", false, 0}, {"99999999999999999999", false, 0}}) {
        macos::PrefValue v = macos::PrefValue::text(c.text);
        // Nothing is synchronised in this test, so the number is read from the value pending in
        // memory.
        CFPreferencesSetAppValue("n", &v, kDomain);
        // Starts as the opposite of what is expected, so a call that left the flag alone would
        // fail: for "42" it starts false and must become true.
        bool valid = !c.valid;
        EXPECT_EQ(CFPreferencesGetAppIntegerValue("n", kDomain, &valid), c.value) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
    }
    bool valid = true;
    EXPECT_EQ(CFPreferencesGetAppIntegerValue("missing", kDomain, &valid), 0);
    EXPECT_FALSE(valid);
}

TEST_F(PreferenceStoreTest, GarbledDomainFileReadsAsMissingValues) {
    // The last piece names the very key that is looked up but gives it no value, so a reader that
    // stored the key on sight would be caught. The first is an empty file.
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

namespace {

// libplist's own writers stand in for the other programs that write a domain's file.
struct PlistDeleter {
    // Freeing the root frees the whole tree, so a Plist must hold only a root, never a node that
    // already belongs to a dictionary or an array. unique_ptr does not call the deleter for a null
    // pointer.
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// Leaves the node with the caller. The length is passed on because the binary form contains NUL
// bytes.
std::string serialised(plist_t node, bool binary) {
    char* raw = nullptr;
    uint32_t length = 0;
    if (binary) {
        plist_to_bin(node, &raw, &length);
    } else {
        plist_to_xml(node, &raw, &length);
    }
    // A string may not be built from a null pointer, so a failed conversion gives an empty string
    // instead. The buffer comes from the library's malloc and is freed with free, not delete.
    std::string out(raw != nullptr ? raw : "", length);
    std::free(raw);
    return out;
}

// Picks the reader by the bytes themselves, so callers need not know the form. Bytes the library
// cannot read leave root null and give an empty Plist, which the tests check before they use the
// tree.
Plist parsed(const std::string& bytes) {
    plist_t root = nullptr;
    if (plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    } else {
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    }
    return Plist(root);
}

// A function and not a constant, as the path depends on the home of the running test.
std::string domainFile() { return macos::preferencesFile(kDomain); }

// Lists the top-level keys in the library's order, without the store's own reader, so its count
// can be held against what PrefDomain finds.
std::vector<std::string> keysOf(const std::string& bytes) {
    std::vector<std::string> keys;
    Plist dict = parsed(bytes);
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict.get(), &it);
    for (;;) {
        char* key = nullptr;
        plist_t node = nullptr;
        plist_dict_next_item(dict.get(), it, &key, &node);
        // A null node is the library's sign for the end of the dictionary. The node otherwise
        // still belongs to the dictionary and is not freed here, while the key is a copy that must
        // be.
        if (node == nullptr) break;
        keys.emplace_back(key);
        std::free(key);
    }
    std::free(it);
    return keys;
}

struct TypeCase {
    const char* name;
    // A maker and not a node: a dictionary takes ownership of what is put into it, so each use
    // needs a fresh tree. Lambdas that capture nothing convert to this pointer type.
    plist_t (*make)();
};

// The array owns its items once they are appended, and the caller owns the array. Three different
// types show that the items, and not just their number, survive.
plist_t arrayOfThree() {
    plist_t a = plist_new_array();
    plist_array_append_item(a, plist_new_uint(1));
    plist_array_append_item(a, plist_new_string("s"));
    plist_array_append_item(a, plist_new_bool(1));
    return a;
}

// Puts an array and an empty dictionary two levels down, so a writer that copies only the top
// level, or drops empty containers, is found out. The real 0.1 has no exact binary value, which
// tests how many digits are written.
plist_t nestedDict() {
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "list", arrayOfThree());
    plist_dict_set_item(inner, "empty", plist_new_dict());
    plist_t outer = plist_new_dict();
    plist_dict_set_item(outer, "inner", inner);
    plist_dict_set_item(outer, "real", plist_new_real(0.1));
    return outer;
}

// The names also serve as keys in everyType, so they must differ: of two equal ones the dictionary
// would keep only the last. Empty data, arrays and strings are there because an empty entry is
// easily taken for a missing one. The data entry gives its length, 4, as its first byte is NUL,
// and the large integer, 1099511627776, does not fit in 32 bits.
const TypeCase kTypeCases[] = {
    {"true", [] { return plist_new_bool(1); }},
    {"false", [] { return plist_new_bool(0); }},
    {"real", [] { return plist_new_real(-1234.5678e-3); }},
    {"date", [] { return plist_new_date(600000000, 0); }},
    {"data", [] { return plist_new_data("\0\1\2\xff", 4); }},
    {"empty data", [] { return plist_new_data("", 0); }},
    {"array", arrayOfThree},
    {"empty array", [] { return plist_new_array(); }},
    {"nested dictionary", nestedDict},
    {"negative integer", [] { return plist_new_uint(static_cast<uint64_t>(-5)); }},
    {"large integer", [] { return plist_new_uint(1ull << 40); }},
    {"unicode string", [] { return plist_new_string("Gr\xc3\xbc\xc3\x9f \xe2\x99\xab"); }},
    {"empty string", [] { return plist_new_string(""); }},
};

} // namespace

// The reader once stopped at the first entry of a type it did not know, and the next
// write kept only the entries before it.
TEST_F(PreferenceStoreTest, AnEntryOfAnUnusedTypeKeepsItselfAndTheEntriesAfterIt) {
    // The boolean stands between two strings, so the entry after it shows whether reading went on
    // past the type the store does not use.
    const std::string before =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>first</key>\n\t<string>1</string>\n\t<key>flag</key>\n\t<true/>\n"
        "\t<key>presetpath0</key>\n\t<string>/Users/x/Presets/</string>\n</dict>\n</plist>\n";
    ASSERT_TRUE(kxtest::writeFile(domainFile(), before));
    auto path = CFPreferencesCopyAppValue("presetpath0", kDomain);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->bytes, "/Users/x/Presets/");
    EXPECT_FALSE(CFPreferencesCopyAppValue("flag", kDomain).has_value()) << "the store reads no booleans";

    macos::PrefValue v = macos::PrefValue::text("2");
    CFPreferencesSetAppValue("second", &v, kDomain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    Plist after = parsed(kxtest::readFile(domainFile()));
    ASSERT_TRUE(after);
    // Three entries from the old file and the one just set. The tree is read by libplist because
    // the store itself gives no value for "flag", so it could not tell a kept entry from a lost
    // one.
    EXPECT_EQ(plist_dict_get_size(after.get()), 4u);
    plist_t flag = plist_dict_get_item(after.get(), "flag");
    ASSERT_NE(flag, nullptr);
    ASSERT_EQ(plist_get_node_type(flag), PLIST_BOOLEAN);
    uint8_t set = 0;
    plist_get_bool_val(flag, &set);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(CFPreferencesCopyAppValue("presetpath0", kDomain)->bytes, "/Users/x/Presets/");
    EXPECT_EQ(CFPreferencesCopyAppValue("second", kDomain)->bytes, "2");
}

TEST_F(PreferenceStoreTest, EntriesOfEveryTypeSurviveAWriteOfAnotherKeyInEitherForm) {
    // Each type is placed between two strings and written in both forms. The file is replaced and
    // "other" is set anew in each round, so every synchronise has a change to write into a file
    // that does not hold it yet.
    for (bool binary : {false, true}) {
        for (const TypeCase& c : kTypeCases) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (XML)"));
            Plist original(plist_new_dict());
            plist_dict_set_item(original.get(), "before", plist_new_string("x"));
            plist_dict_set_item(original.get(), "entry", c.make());
            plist_dict_set_item(original.get(), "after", plist_new_string("y"));
            const std::string bytes = serialised(original.get(), binary);
            ASSERT_TRUE(kxtest::writeFile(domainFile(), bytes));

            macos::PrefValue v = macos::PrefValue::text("1");
            CFPreferencesSetAppValue("other", &v, kDomain);
            ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));

            const std::string written = kxtest::readFile(domainFile());
            // The form must be kept: an XML file stays XML and a binary one stays binary, whatever
            // the entry's type.
            EXPECT_EQ(plist_is_binary(written.data(), static_cast<uint32_t>(written.size())) != 0, binary);
            // The expected tree is read from the file's bytes, not taken from the original tree,
            // so whatever the form itself alters on the way through appears on both sides and only
            // the store's own changes show.
            Plist expected = parsed(bytes);
            plist_dict_set_item(expected.get(), "other", plist_new_string("1"));
            Plist after = parsed(written);
            ASSERT_TRUE(after);
            // Both trees are turned into XML, even for a binary file, so that types, values,
            // nesting and order are compared as one text and do not depend on how the objects are
            // laid out in the binary form.
            EXPECT_EQ(serialised(after.get(), false), serialised(expected.get(), false));
            EXPECT_EQ(CFPreferencesCopyAppValue("after", kDomain)->bytes, "y");
        }
    }
}

TEST_F(PreferenceStoreTest, ABinaryDomainFileIsReadAndStaysBinary) {
    Plist dict(plist_new_dict());
    plist_dict_set_item(dict.get(), "path", plist_new_string("/p & <q>/"));
    // The library takes an unsigned 64-bit number, so -17 is passed as its two's complement. The
    // store must give it back with its sign.
    plist_dict_set_item(dict.get(), "count", plist_new_uint(static_cast<uint64_t>(-17)));
    plist_dict_set_item(dict.get(), "block", plist_new_data("\0\xff\n", 3));
    ASSERT_TRUE(kxtest::writeFile(domainFile(), serialised(dict.get(), true)));

    EXPECT_EQ(CFPreferencesCopyAppValue("path", kDomain)->bytes, "/p & <q>/");
    bool valid = false;
    EXPECT_EQ(CFPreferencesGetAppIntegerValue("count", kDomain, &valid), -17);
    EXPECT_TRUE(valid);
    auto block = CFPreferencesCopyAppValue("block", kDomain);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->kind, macos::PrefValue::Data);
    EXPECT_EQ(block->bytes, std::string("\0\xff\n", 3));

    macos::PrefValue v = macos::PrefValue::text("42");
    // The pending text replaces an entry that was an integer in the file. It must still read as
    // the number 42 below, since the store reads numbers from decimal text too.
    CFPreferencesSetAppValue("count", &v, kDomain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    const std::string written = kxtest::readFile(domainFile());
    EXPECT_NE(plist_is_binary(written.data(), static_cast<uint32_t>(written.size())), 0);
    // The validity flag is optional: a null pointer is accepted.
    EXPECT_EQ(CFPreferencesGetAppIntegerValue("count", kDomain, nullptr), 42);
    EXPECT_EQ(CFPreferencesCopyAppValue("path", kDomain)->bytes, "/p & <q>/");
}

// A file that cannot be read whole is never rebuilt from what could be read: the write
// is refused, the file stays as it was, and the value stays pending (this process still
// sees it) until the file can be written without loss.
TEST_F(PreferenceStoreTest, AFileThatCannotBeReadWholeIsLeftUntouchedByWrites) {
    // "a" comes before the nested "b", so in the files cut short a lenient reader could still find
    // it. The test asks for "a" to show that no part of a damaged file is used.
    Plist dict(plist_new_dict());
    plist_dict_set_item(dict.get(), "a", plist_new_string("keep me"));
    plist_dict_set_item(dict.get(), "b", nestedDict());
    const std::string xml = serialised(dict.get(), false);
    const std::string bin = serialised(dict.get(), true);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cuts stand for different losses. The search for the closing dictionary tag followed by
    // the closing plist tag finds the outermost end, as the inner dictionaries close before other
    // content: all entries are whole there, yet the file is refused. One byte less breaks the
    // binary form's trailer, which stands at the file's end. The garbled one keeps its first 8
    // bytes, so it is still taken for binary.
    const Case cases[] = {
        {"garbage", "not a plist"},
        {"XML cut short", xml.substr(0, xml.size() / 2)},
        {"XML cut before the end of the dictionary", xml.substr(0, xml.find("</dict>\n</plist>"))},
        {"binary cut short", bin.substr(0, bin.size() - 1)},
        {"binary garbled", bin.substr(0, 8) + std::string(bin.size() - 8, '\x7f')},
        {"not a dictionary", "<plist version=\"1.0\"><array><string>a</string></array></plist>"},
        {"unterminated", "<dict><key>a</key><string>unterminated"},
        {"blank", " \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kxtest::writeFile(domainFile(), c.bytes));
        EXPECT_FALSE(CFPreferencesCopyAppValue("a", kDomain).has_value());
        macos::PrefValue v = macos::PrefValue::text("new");
        CFPreferencesSetAppValue("k", &v, kDomain);
        EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain));
        EXPECT_EQ(kxtest::readFile(domainFile()), c.bytes);
        // A refused write does not drop the value: the process goes on seeing it, from memory
        // alone, as the file was just shown to be unchanged.
        ASSERT_TRUE(CFPreferencesCopyAppValue("k", kDomain).has_value());
        EXPECT_EQ(CFPreferencesCopyAppValue("k", kDomain)->bytes, "new");
    }
    // Once the damaged file is gone, the pending value is written.
    ASSERT_EQ(std::remove(domainFile().c_str()), 0);
    EXPECT_TRUE(CFPreferencesAppSynchronize(kDomain));
    EXPECT_NE(kxtest::readFile(domainFile()).find("<key>k</key>"), std::string::npos);
}

// A binary file may hold a text that is not UTF-8, which the binary form cannot write
// back: rather than change that entry, the write is refused and the file kept.
TEST_F(PreferenceStoreTest, AWriteThatWouldChangeAnotherEntryIsRefused) {
    Plist dict(plist_new_dict());
    plist_dict_set_item(dict.get(), "path", plist_new_string("/Users/x/Presets/"));
    std::string bytes = serialised(dict.get(), true);
    // The binary form stores ASCII text one byte a character, so the word can be found in the raw
    // bytes. Overwriting its second letter in place keeps the length, so every offset in the file
    // still holds and only the text is no longer UTF-8.
    const size_t at = bytes.find("Presets");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1] = '\x9a';
    ASSERT_TRUE(kxtest::writeFile(domainFile(), bytes));
    // Reading is still allowed and gives the odd byte as it stands. The literal is split because a
    // hex escape takes in every hex digit after it, and the "e" that follows is one.
    EXPECT_EQ(CFPreferencesCopyAppValue("path", kDomain)->bytes, "/Users/x/P\x9a" "esets/");

    macos::PrefValue v = macos::PrefValue::text("1");
    CFPreferencesSetAppValue("other", &v, kDomain);
    EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain));
    EXPECT_EQ(kxtest::readFile(domainFile()), bytes);
    EXPECT_EQ(CFPreferencesCopyAppValue("other", kDomain)->bytes, "1");
}

// A named pipe in place of the domain's file holds no reader and is not replaced.
TEST_F(PreferenceStoreTest, APipeInPlaceOfTheDomainFileReadsAsNothingAndIsNotReplaced) {
    // Nothing has been written yet in this home, so the folder must be made before the pipe can be
    // put in it.
    kxtest::makeFolders(home() + "/Library/Preferences");
    kxtest::FifoWatch pipe(domainFile());
    ASSERT_TRUE(pipe.created());
    EXPECT_FALSE(CFPreferencesCopyAppValue("a", kDomain).has_value());
    macos::PrefValue v = macos::PrefValue::text("1");
    CFPreferencesSetAppValue("a", &v, kDomain);
    EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain));
    // Opening a pipe to read would wait for a writer and could hang the host, so neither the read
    // nor the write above may have opened it for reading.
    EXPECT_EQ(pipe.readersSeen(), 0);
    struct stat st {};
    ASSERT_EQ(lstat(domainFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Leave no pending value behind for the next test of this process.
    CFPreferencesSetAppValue("a", nullptr, kDomain);
    // The pipe must go before the last synchronise, which would otherwise be refused like the one
    // above.
    ASSERT_EQ(std::remove(domainFile().c_str()), 0);
    EXPECT_TRUE(CFPreferencesAppSynchronize(kDomain));
}

// A link at the domain file's name (which a program run as root with another user's home
// would find there, leading to a file of root's) is neither written through nor replaced:
// the file it leads to and the link stay as they are, and the value stays pending.
TEST_F(PreferenceStoreTest, ALinkInPlaceOfTheDomainFileIsNeitherWrittenThroughNorReplaced) {
    kxtest::makeFolders(home() + "/Library/Preferences");
    const std::string elsewhere = homeFile("elsewhere.plist");
    // The link leads to a well-formed settings file, so the refusal comes from the link and not
    // from damaged contents.
    macos::PrefDomain linked;
    linked.set("a", macos::PrefValue::text("there"));
    const std::string bytes = linked.bytes().value_or("");
    ASSERT_TRUE(kxtest::writeFile(elsewhere, bytes));
    ASSERT_EQ(::symlink(elsewhere.c_str(), domainFile().c_str()), 0);
    macos::PrefValue v = macos::PrefValue::text("1");
    CFPreferencesSetAppValue("b", &v, kDomain);
    EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain));
    EXPECT_EQ(kxtest::readFile(elsewhere), bytes);
    // is_symlink looks at the name itself and does not follow it, so a regular file put in the
    // link's place would fail here even if its contents were the same.
    EXPECT_TRUE(std::filesystem::is_symlink(domainFile()));
    EXPECT_EQ(std::filesystem::read_symlink(domainFile()), elsewhere);
    EXPECT_EQ(filesIn(home() + "/Library/Preferences"), std::vector<std::string>{kDomain + ".plist"});
    EXPECT_EQ(CFPreferencesCopyAppValue("b", kDomain)->bytes, "1");
    // Leave no pending value behind for the next test of this process.
    CFPreferencesSetAppValue("b", nullptr, kDomain);
    ASSERT_EQ(std::remove(domainFile().c_str()), 0);
    EXPECT_TRUE(CFPreferencesAppSynchronize(kDomain));
}

// ---- the settings reader fuzz target's seeds, as ordinary tests ----

namespace {

// Has the store itself write three values and returns the file's bytes. Each form has a domain of
// its own, so the two calls made in one test do not meet in one file.
std::string storeWritten(const std::string& home, bool binary) {
    const std::string domain = binary ? "com.example.seed.binary" : "com.example.seed.xml";
    if (binary) {
        // A new domain file is written as XML, and an existing one keeps its form, so an empty
        // binary file must be there before the first synchronise.
        macos::PrefDomain empty;
        empty.binary = true;
        kxtest::writeFile(macos::preferencesFile(domain), empty.bytes().value_or(""));
    }
    const macos::PrefValue path = macos::PrefValue::text(home + "/Presets & <Banks>/");
    const macos::PrefValue number = macos::PrefValue::text("-17");
    // The length is given because the block starts with a NUL, at which a plain literal would end.
    const macos::PrefValue block = macos::PrefValue::data(std::string("\0\1\2\xfe\xff", 5));
    CFPreferencesSetAppValue("presetpath0", &path, domain);
    CFPreferencesSetAppValue("NoSilentOpt", &number, domain);
    CFPreferencesSetAppValue("blob", &block, domain);
    CFPreferencesAppSynchronize(domain);
    return kxtest::readFile(macos::preferencesFile(domain));
}

// One dictionary with an entry for each type case, keyed by the case's name.
std::string everyType(bool binary) {
    Plist dict(plist_new_dict());
    for (const TypeCase& c : kTypeCases) plist_dict_set_item(dict.get(), c.name, c.make());
    return serialised(dict.get(), binary);
}

// Another program's binary file with a text holding a NUL byte, which the library reads cut.
std::string textWithANul() {
    // The note is 14 bytes long: "keep", the NUL and the 9 bytes of "this tail". Read as a C
    // string it ends after "keep", so writing it back would lose the rest.
    kxtest::BinaryPlist file;
    return file.bytes(file.dictionary({{file.ascii("presetpath0"), file.ascii("/Users/x/Presets/")},
                                       {file.ascii("note"), file.ascii(std::string("keep\0this tail", 14))}}));
}

// The seeds the store reads but never writes: nested past the bounds, or holding what the
// library would not write back as read.
bool neverWritten(const std::string& seed) {
    // Goes by the seed's name alone, so a new seed whose name contains either piece joins this
    // group, and the counts expected in the two tests below change with it.
    return seed.find("past-the-bound") != std::string::npos || seed.find("nul") != std::string::npos;
}

} // namespace

TEST_F(PreferenceStoreTest, TheSettingsReaderSeedsAreWhatOurWritersWrite) {
    // The store's own files name a folder of a fixed home, not of this test's.
    const std::size_t bound = macos::kPlistMaxNesting;
    // A seed made with bound - 1 is the deepest the store still reads, and one made with bound is
    // refused; both sides of the limit are kept in both forms. A change of the limit or of the
    // writer's output therefore needs new seed files.
    kxtest::expectSeedsAre("settings_reader",
                           {{"store.plist", storeWritten("/Users/x", false)},
                            {"store-binary.plist", storeWritten("/Users/x", true)},
                            {"every-type.plist", everyType(false)},
                            {"every-type-binary.plist", everyType(true)},
                            {"nested-to-the-bound.plist", kxtest::nestedSettings(bound - 1, false)},
                            {"nested-to-the-bound-binary.plist", kxtest::nestedSettings(bound - 1, true)},
                            {"nested-past-the-bound.plist", kxtest::nestedSettings(bound, false)},
                            {"nested-past-the-bound-binary.plist", kxtest::nestedSettings(bound, true)},
                            {"text-with-a-nul-binary.plist", textWithANul()}});
}

TEST_F(PreferenceStoreTest, SettingsSeedsPastTheBoundsOrNotWrittenBackAsReadAreNeverWritten) {
    std::size_t seen = 0;
    for (const kxtest::SeedFile& seed : kxtest::readSeeds("settings_reader")) {
        if (!neverWritten(seed.name)) continue;
        SCOPED_TRACE(seed.name);
        ++seen;
        ASSERT_TRUE(kxtest::writeFile(domainFile(), seed.bytes));
        macos::PrefValue v = macos::PrefValue::text("1");
        CFPreferencesSetAppValue("other", &v, kDomain);
        EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain));
        EXPECT_EQ(kxtest::readFile(domainFile()), seed.bytes);
        const bool pastBounds = seed.name.find("past-the-bound") != std::string::npos;
        // The two reasons for refusing differ here: a file nested too deep is not parsed at all,
        // while the one with the NUL is parsed and its other values can be read, and only the
        // write is refused.
        EXPECT_EQ(macos::PrefDomain::parse(seed.bytes.data(), seed.bytes.size()).has_value(), !pastBounds);
        EXPECT_EQ(CFPreferencesCopyAppValue("presetpath0", kDomain).has_value(), !pastBounds);
        CFPreferencesSetAppValue("other", nullptr, kDomain);
    }
    // Two seeds past the bound and the one with the NUL. Without this count the test would pass
    // with no seeds found.
    EXPECT_EQ(seen, 3u);
}

TEST_F(PreferenceStoreTest, EverySettingsSeedReadsWholeAndKeepsItsEntriesThroughAWrite) {
    std::vector<kxtest::SeedFile> seeds = kxtest::readSeeds("settings_reader");
    seeds.erase(std::remove_if(seeds.begin(), seeds.end(),
                               [](const kxtest::SeedFile& seed) { return neverWritten(seed.name); }),
                seeds.end());
    // The nine seeds less the three that are never written.
    ASSERT_EQ(seeds.size(), 6u);
    for (const kxtest::SeedFile& seed : seeds) {
        SCOPED_TRACE(seed.name);
        std::optional<macos::PrefDomain> domain = macos::PrefDomain::parse(seed.bytes.data(), seed.bytes.size());
        ASSERT_TRUE(domain.has_value());
        const std::vector<std::string> keys = keysOf(seed.bytes);
        EXPECT_GE(keys.size(), 3u);
        // The store counts entries whose type it gives no value for, so its size must match what
        // libplist lists.
        EXPECT_EQ(domain->size(), keys.size());
        ASSERT_TRUE(kxtest::writeFile(domainFile(), seed.bytes));
        macos::PrefValue v = macos::PrefValue::text("1");
        CFPreferencesSetAppValue("other", &v, kDomain);
        ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
        const std::string written = kxtest::readFile(domainFile());
        std::optional<macos::PrefDomain> after = macos::PrefDomain::parse(written.data(), written.size());
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->binary, domain->binary);
        for (const std::string& key : keys) {
            const auto was = domain->value(key);
            const auto now = after->value(key);
            // An entry of a type the store does not read has no value before or after the write;
            // it must not turn into one. Such entries are compared through the trees below.
            ASSERT_EQ(was.has_value(), now.has_value()) << key;
            if (was) {
                EXPECT_EQ(was->bytes, now->bytes) << key;
            }
        }
        // One more for "other", which holds only as long as no seed has a key of that name.
        EXPECT_EQ(after->size(), keys.size() + 1);
        Plist expected = parsed(seed.bytes);
        plist_dict_set_item(expected.get(), "other", plist_new_string("1"));
        EXPECT_EQ(serialised(parsed(written).get(), false), serialised(expected.get(), false));
    }
}

TEST_F(PreferenceStoreTest, CutSettingsSeedsReadAsNothingAndAreLeftUntouched) {
    for (const kxtest::SeedFile& seed : kxtest::readSeeds("settings_reader")) {
        SCOPED_TRACE(seed.name);
        // Counted by libplist from the whole seed, as the measure for what a cut one may still
        // give.
        const size_t whole = keysOf(seed.bytes).size();
        // Tries each length short of the whole. A cut text is either refused or must yield all the
        // entries; a smaller number would mean that a write could lose the missing ones.
        for (size_t n = 1; n < seed.bytes.size(); ++n) {
            std::optional<macos::PrefDomain> cut = macos::PrefDomain::parse(seed.bytes.data(), n);
            // Only the XML form's closing text may go missing without losing an entry.
            if (cut) {
                ASSERT_EQ(cut->size(), whole) << n;
            }
            // The write is tried at 97, 194, 291 bytes and so on, and only where the cut text does
            // not parse, since a text that parses may rightly be written.
            if (n % 97 != 0 || cut) continue;
            const std::string bytes = seed.bytes.substr(0, n);
            ASSERT_TRUE(kxtest::writeFile(domainFile(), bytes));
            macos::PrefValue v = macos::PrefValue::text("1");
            CFPreferencesSetAppValue("other", &v, kDomain);
            EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain)) << n;
            ASSERT_EQ(kxtest::readFile(domainFile()), bytes) << n;
        }
    }
}

// Two processes writing the same domain at once (two hosts with the plug-in open, or a
// host and hostsim): each synchronises every value it sets, and every value of both is
// in the file at the end. The children start together, once both are running.
TEST_F(PreferenceStoreTest, TwoProcessesWritingAtOnceKeepEveryValueOfBoth) {
    constexpr int kKeysEach = 300;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    // Makes the body of one child. The prefix is captured by value, as the argument is gone once
    // this call returns, while the pipe outlives both children's start and can be captured by
    // reference.
    const auto writer = [&](const std::string& prefix) {
        // The child first closes its own copy of the writing end: a read meets the end of the pipe
        // only when no process holds that end open, so with its copy open it would wait for
        // itself.
        return [&start, prefix](std::string& report) {
            ::close(start[1]);
            char go = 0;
            // Blocks until the parent closes its end: both children are running then.
            while (::read(start[0], &go, 1) < 0 && errno == EINTR) {
            }
            int failed = 0;
            // Synchronising after each value makes the two processes meet often. If one wrote back
            // a file it had read before the other's change, that change would be lost, so reading
            // and replacing must act as one step between processes.
            for (int k = 0; k < kKeysEach; ++k) {
                // The value differs from the key's own number, so a mix-up shows: "first3" holds
                // "first21".
                const macos::PrefValue v = macos::PrefValue::text(prefix + std::to_string(k * 7));
                CFPreferencesSetAppValue(prefix + std::to_string(k), &v, kDomain);
                if (!CFPreferencesAppSynchronize(kDomain)) ++failed;
            }
            report = std::to_string(failed) + " failed";
            return 0;
        };
    };
    kxtest::StartedChild first = kxtest::startChild(writer("first"));
    // The parent closes its ends only after both starts. Closing the writing end earlier would let
    // the first child run alone for a while.
    kxtest::StartedChild second = kxtest::startChild(writer("second"));
    ::close(start[0]);
    ::close(start[1]);
    for (kxtest::StartedChild* child : {&first, &second}) {
        const kxtest::ChildResult done = kxtest::finishChild(*child);
        EXPECT_EQ(done.exitCode, 0) << "signal " << done.signal;
        EXPECT_EQ(done.report, "0 failed");
    }
    const std::string written = kxtest::readFile(domainFile());
    const std::optional<macos::PrefDomain> after = macos::PrefDomain::parse(written.data(), written.size());
    ASSERT_TRUE(after.has_value());
    int missing = 0;
    for (const std::string prefix : {"first", "second"}) {
        for (int k = 0; k < kKeysEach; ++k) {
            const auto value = after->value(prefix + std::to_string(k));
            if (!value || value->bytes != prefix + std::to_string(k * 7)) ++missing;
        }
    }
    EXPECT_EQ(missing, 0) << "of " << 2 * kKeysEach;
    // Exactly 600 entries: beyond the missing ones counted above, this also finds keys that
    // neither process set.
    EXPECT_EQ(after->size(), 2u * kKeysEach);
}

// A stop signal while the settings file is written, between its temporary's creation
// and its rename, taken by the writing thread or by another one: in a program whose
// handler asks whether it may act, it waits for the rename and then ends the program,
// which leaves no temporary and the new settings. A program without a handler is ended
// by the signal as before: at once when another thread takes it, and by the writing
// thread once its file is in place.
TEST_F(PreferenceStoreTest, AStopSignalWhileTheSettingsAreWrittenActsOnceTheyAreInPlace) {
    // noTemporary false means that the folder is not checked, not that a temporary is expected: a
    // process ended at once has no chance to remove it.
    struct Case {
        const char* name;
        bool handler;
        bool otherThread;
        const char* value; // what the settings hold after
        bool noTemporary;
    };
    const Case cases[] = {
        {"a handler, taken by another thread", true, true, "new", true},
        {"a handler, taken by the writing thread", true, false, "new", true},
        {"no handler, taken by another thread", false, true, "old", false},
        {"no handler, taken by the writing thread", false, false, "new", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from "old" on the disk, so the value found after tells whether the
        // rename took place before the end.
        const macos::PrefValue old = macos::PrefValue::text("old");
        CFPreferencesSetAppValue("key", &old, kDomain);
        ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
        const kxtest::ChildResult end = kxtest::writeSettingsStoppedBy(
            SIGTERM, c.otherThread, [&] {
                if (c.handler) kxtest::handleStopWhenLetGo(SIGTERM);
            },
            [] {
                const macos::PrefValue v = macos::PrefValue::text("new");
                CFPreferencesSetAppValue("key", &v, kDomain);
                return CFPreferencesAppSynchronize(kDomain);
            });
        // Each case must end by the signal itself, with a handler too, so that whoever waits for
        // the program sees SIGTERM and not an ordinary exit.
        EXPECT_EQ(end.signal, SIGTERM) << end.report;
        const std::string file = kxtest::readFile(domainFile());
        const std::optional<macos::PrefDomain> after = macos::PrefDomain::parse(file.data(), file.size());
        ASSERT_TRUE(after.has_value());
        ASSERT_TRUE(after->value("key").has_value());
        EXPECT_EQ(after->value("key")->bytes, c.value);
        if (c.noTemporary) {
            EXPECT_EQ(filesIn(home() + "/Library/Preferences"), std::vector<std::string>{kDomain + ".plist"});
        }
        // Clears what a program ended at once may have left, which would otherwise be counted
        // against the next case's folder.
        std::filesystem::remove_all(home() + "/Library/Preferences");
    }
}
