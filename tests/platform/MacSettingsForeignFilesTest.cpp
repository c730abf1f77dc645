// Settings files as other programs write them, in either form, and a run that saves a setting:
// a file holding a value that the plist library would not write back as the file has it (read
// otherwise than the file says it, or written otherwise than it reads) never loses a byte: the
// save is told once and the setting kept until the run ends. A file that holds every value the
// save would write is not written at all, whatever its form and layout; and one a save changes
// keeps every other value as it was. Each run is a child process, which tells its notices
// afresh.
#include "CFPreferences.h"
#include "KxChildProcess.h"
#include "KxFileIdentity.h"
#include "KxNoticeRecorder.h"
#include "KxPlistFiles.h"
#include "KxTestHome.h"
#include "PlistReading.h"
#include "PrefDomain.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

namespace {

const std::string kDomain = "com.example.foreign";

enum class Outcome {
    Refused,    // not written, told once
    NotWritten, // holds the setting already: nothing to write
    Saved,      // written, every other value kept
};

struct ForeignCase {
    const char* name;
    std::function<std::string()> file;
    Outcome outcome;
};

// An XML file with the store's two entries, "key" holding `key`, then `more`.
std::string xml(const std::string& key, const std::string& more) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>presetpath0</key>\n\t<string>/Users/x/Presets/</string>\n\t<key>key</key>\n\t<string>" +
           key + "</string>\n" + more + "</dict>\n</plist>\n";
}

// A binary file with the store's two entries, "key" holding `key`, and what `more` adds.
std::string
binary(const std::string& key,
       const std::function<void(kxtest::BinaryPlist&, std::vector<std::pair<std::size_t, std::size_t>>&)>& more) {
    kxtest::BinaryPlist file;
    std::vector<std::pair<std::size_t, std::size_t>> entries = {
        {file.ascii("presetpath0"), file.ascii("/Users/x/Presets/")}, {file.ascii("key"), file.ascii(key)}};
    if (more) more(file, entries);
    return file.bytes(file.dictionary(entries));
}

std::string binaryWith(const std::string& name, const std::function<std::size_t(kxtest::BinaryPlist&)>& value) {
    return binary("old", [&](kxtest::BinaryPlist& file, auto& entries) {
        const std::size_t key = file.ascii(name);
        entries.emplace_back(key, value(file));
    });
}

// Values the library keeps as they are: a 16-byte integer within 64 bits, a four-byte real, a
// date with its fraction, a UTF-16 text, data.
std::string keptValues(const std::string& key) {
    return binary(key, [](kxtest::BinaryPlist& file, auto& entries) {
        entries.emplace_back(file.utf16(u"unsigned"), file.integerBytes(std::string(8, '\0') + std::string(8, '\xff')));
        entries.emplace_back(file.ascii("single"), file.singleReal(0.25f));
        entries.emplace_back(file.ascii("when"), file.date(600000000.123456789));
        entries.emplace_back(file.ascii("name"), file.utf16(u"Gr\u00fc\u00df \u266b"));
        entries.emplace_back(file.ascii("blob"), file.data(std::string("\0\1\xfe", 3)));
    });
}

// The store's entries laid out as another program might: keys in UTF-16, references two bytes
// wide, the values before the keys.
std::string otherLayout(const std::string& key) {
    kxtest::BinaryPlist file;
    const std::size_t path = file.ascii("/Users/x/Presets/");
    const std::size_t value = file.utf16(std::u16string(key.begin(), key.end()));
    return file.bytes(file.dictionary({{file.utf16(u"presetpath0"), path}, {file.utf16(u"key"), value}}), 2);
}

const ForeignCase kCases[] = {
    {"a binary text holding a NUL",
     [] { return binaryWith("note", [](auto& f) { return f.ascii(std::string("keep\0this tail", 14)); }); },
     Outcome::Refused},
    {"a binary 16-byte integer past 64 bits",
     [] {
         return binaryWith("big",
                           [](auto& f) { return f.integerBytes(std::string("\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\5", 16)); });
     },
     Outcome::Refused},
    {"a binary UTF-16 text with a surrogate unpaired",
     [] { return binaryWith("odd", [](auto& f) { return f.utf16(u"a\xD800z"); }); }, Outcome::Refused},
    {"a binary set", [] { return binaryWith("set", [](auto& f) { return f.set({f.ascii("a")}); }); }, Outcome::Refused},
    {"a binary key holding a NUL",
     [] {
         return binary("old", [](kxtest::BinaryPlist& file, auto& entries) {
             entries.emplace_back(file.utf16(std::u16string(u"a\0b", 3)), file.ascii("x"));
         });
     },
     Outcome::Refused},
    {"an XML integer past 64 bits",
     [] { return xml("old", "\t<key>big</key>\n\t<integer>99999999999999999999999</integer>\n"); }, Outcome::Refused},
    {"an XML integer below the 64-bit range",
     [] { return xml("old", "\t<key>low</key>\n\t<integer>-9223372036854775809</integer>\n"); }, Outcome::Refused},
    {"an XML integer in hexadecimal", [] { return xml("old", "\t<key>hex</key>\n\t<integer>0x10</integer>\n"); },
     Outcome::Refused},
    {"an XML real with letters after its number", [] { return xml("old", "\t<key>r</key>\n\t<real>1.5e</real>\n"); },
     Outcome::Refused},
    {"an XML real minus zero", [] { return xml("old", "\t<key>r</key>\n\t<real>-0.0</real>\n"); }, Outcome::Refused},
    {"an XML date with a fraction of a second",
     [] { return xml("old", "\t<key>w</key>\n\t<date>2020-01-02T03:04:05.25Z</date>\n"); }, Outcome::Refused},
    {"an XML entity the library reads otherwise",
     [] { return xml("old", "\t<key>t</key>\n\t<string>&ampere;</string>\n"); }, Outcome::Refused},
    {"an XML key given twice",
     [] { return xml("old", "\t<key>note</key>\n\t<string>a</string>\n\t<key>note</key>\n\t<string>b</string>\n"); },
     Outcome::Refused},
    {"a binary file of another layout holding the setting", [] { return otherLayout("new"); }, Outcome::NotWritten},
    {"an XML file of another layout holding the setting",
     [] {
         return std::string(
             "<plist><!-- written by hand -->\n  <dict>\n    <key>key</key> <string><![CDATA[new]]></string>\n"
             "    <key>presetpath0</key> <string>&#x2F;Users/x/Presets/</string>\n  </dict>\n</plist>");
     },
     Outcome::NotWritten},
    {"a binary file of values the library keeps, holding the setting", [] { return keptValues("new"); },
     Outcome::NotWritten},
    {"a binary file of values the library keeps", [] { return keptValues("old"); }, Outcome::Saved},
    {"a binary file of another layout", [] { return otherLayout("old"); }, Outcome::Saved},
    {"an XML file of values the library keeps",
     [] {
         return xml("old",
                    "\t<key>n</key>\n\t<integer>18446744073709551615</integer>\n\t<key>r</key>\n\t<real>0.1</real>\n"
                    "\t<key>w</key>\n\t<date>2020-01-02T03:04:05Z</date>\n\t<key>d</key>\n\t<data>AAEC/w==</data>\n");
     },
     Outcome::Saved},
};

// [in the run's child] A run that reads a setting and saves another three times, as the
// store's callers retry.
std::string runThatSaves() {
    kxtest::NoticeRecorder notices;
    const auto path = CFPreferencesCopyAppValue("presetpath0", kDomain);
    const macos::PrefValue value = macos::PrefValue::text("new");
    CFPreferencesSetAppValue("key", &value, kDomain);
    std::string report = "presetpath0: " + (path ? path->bytes : "nothing") + "; saved:";
    for (int attempt = 0; attempt < 3; ++attempt) report += CFPreferencesAppSynchronize(kDomain) ? " yes" : " no";
    const auto key = CFPreferencesCopyAppValue("key", kDomain);
    report += "; key: " + (key ? key->bytes : "nothing") + "; notices: [";
    for (const std::string& text : notices.texts()) report += text + "|";
    return report + "]";
}

std::optional<std::string> valuesOf(const std::string& bytes) {
    return macos::readPlist(bytes.data(), bytes.size(), true).values;
}

class SettingsForeignFilesTest : public kxtest::TempHomeTest {};

} // namespace

TEST_F(SettingsForeignFilesTest, ASaveNeverLosesAValueOfAnotherProgramsFileAndWritesNothingWhereNothingChanges) {
    const std::string path = macos::preferencesFile(kDomain);
    for (const ForeignCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.file();
        ASSERT_TRUE(kxtest::writeFile(path, bytes));
        const kxtest::FileSeen before = kxtest::seen(path);
        const kxtest::ChildResult run = kxtest::runInChild([](std::string& report) {
            report = runThatSaves();
            return 0;
        });
        ASSERT_EQ(run.exitCode, 0) << "ended by " << (run.signal != 0 ? sigabbrev_np(run.signal) : "no signal");
        const std::string told =
            c.outcome == Outcome::Refused
                ? "saved: no no no; key: new; notices: [saving settings to " + path +
                      " failed: its entries could not all be written back as they are; the settings stay as set until "
                      "the program ends|]"
                : "saved: yes yes yes; key: new; notices: []";
        EXPECT_EQ(run.report, "presetpath0: /Users/x/Presets/; " + told);
        const kxtest::FileSeen after = kxtest::seen(path);
        EXPECT_EQ(kxtest::becameOf(before, after), c.outcome == Outcome::Saved ? "replaced" : "untouched");
        if (c.outcome != Outcome::Saved) continue;
        // Every value the other program wrote, in the form it chose, and the setting.
        std::optional<macos::PrefDomain> expected = macos::PrefDomain::parse(bytes.data(), bytes.size());
        ASSERT_TRUE(expected.has_value());
        expected->set("key", macos::PrefValue::text("new"));
        ASSERT_TRUE(expected->bytes().has_value());
        EXPECT_EQ(valuesOf(after.bytes), valuesOf(*expected->bytes()));
        ASSERT_TRUE(valuesOf(after.bytes).has_value());
        EXPECT_EQ(after.bytes.compare(0, 8, "bplist00") == 0, bytes.compare(0, 8, "bplist00") == 0);
    }
}
