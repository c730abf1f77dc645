// Settings files nested deeper than a settings file is read to, or binary ones standing for
// more values than one is read up to, in either form: a run reads none of their values, goes
// on with the defaults, tells so once however often it reads and saves, and leaves the file as
// it is; a file at the bound is read and saved like any other. Each run is a child process, so
// that a crash shows as one and each run tells its notices afresh.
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
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kDomain = "com.example.bounds";
const std::string kTooDeep = "it nests arrays and dictionaries deeper than the 128 levels a settings file is read to";

struct BoundsCase {
    const char* name;
    std::function<std::string()> file;
    const char* pastBounds; // why it is not read; null for a file read
};

std::string sharedManyTimes() {
    kxtest::BinaryPlist file;
    const std::size_t text = file.ascii("x");
    return file.bytes(file.dictionary({{file.ascii("presetpath0"), file.ascii("/Users/x/Presets/")},
                                       {file.ascii("many"), file.array(std::vector<std::size_t>(1 << 20, text))}}));
}

const BoundsCase kCases[] = {
    {"an XML file 50,000 levels deep", [] { return kxtest::nestedSettings(50000, false); }, kTooDeep.c_str()},
    {"a binary file 50,000 levels deep", [] { return kxtest::nestedSettings(50000, true); }, kTooDeep.c_str()},
    {"an XML file one level past the bound", [] { return kxtest::nestedSettings(macos::kPlistMaxNesting, false); },
     kTooDeep.c_str()},
    {"a binary file one level past the bound", [] { return kxtest::nestedSettings(macos::kPlistMaxNesting, true); },
     kTooDeep.c_str()},
    {"a binary file referring to one text a million times", sharedManyTimes,
     "it refers to more than the 1048576 values or 64 MiB of texts and data a settings file is read up to"},
    {"an XML file at the bound", [] { return kxtest::nestedSettings(macos::kPlistMaxNesting - 1, false); }, nullptr},
    {"a binary file at the bound", [] { return kxtest::nestedSettings(macos::kPlistMaxNesting - 1, true); }, nullptr},
};

// [in the run's child] What a program does with its settings: reads a value twice, sets a key
// and saves three times, as the store's callers retry, then reads both back.
std::string runThatReadsAndSaves() {
    kxtest::NoticeRecorder notices;
    std::string report = "presetpath0:";
    for (int read = 0; read < 2; ++read) {
        const auto path = CFPreferencesCopyAppValue("presetpath0", kDomain);
        report += " " + (path ? path->bytes : "nothing");
    }
    const macos::PrefValue value = macos::PrefValue::text("new");
    CFPreferencesSetAppValue("key", &value, kDomain);
    report += "; saved:";
    for (int attempt = 0; attempt < 3; ++attempt) report += CFPreferencesAppSynchronize(kDomain) ? " yes" : " no";
    const auto key = CFPreferencesCopyAppValue("key", kDomain);
    report += "; key: " + (key ? key->bytes : "nothing") + "; notices: [";
    for (const std::string& text : notices.texts()) report += text + "|";
    return report + "]";
}

class SettingsBoundsTest : public kxtest::TempHomeTest {};

} // namespace

TEST_F(SettingsBoundsTest, AFilePastTheBoundsIsToldOnceAndLeftAsItIsAndOneAtTheBoundIsRead) {
    const std::string path = macos::preferencesFile(kDomain);
    for (const BoundsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.file();
        ASSERT_TRUE(kxtest::writeFile(path, bytes));
        const kxtest::FileSeen before = kxtest::seen(path);
        const kxtest::ChildResult run = kxtest::runInChild([](std::string& report) {
            report = runThatReadsAndSaves();
            return 0;
        });
        ASSERT_EQ(run.exitCode, 0) << "ended by " << (run.signal != 0 ? sigabbrev_np(run.signal) : "no signal");
        const kxtest::FileSeen after = kxtest::seen(path);
        if (c.pastBounds != nullptr) {
            EXPECT_EQ(run.report,
                      "presetpath0: nothing nothing; saved: no no no; key: new; notices: [reading settings from " +
                          path + " failed: " + c.pastBounds +
                          "; the defaults are used, and the file is left as it is|]");
            EXPECT_EQ(kxtest::becameOf(before, after), "untouched");
            continue;
        }
        EXPECT_EQ(run.report,
                  "presetpath0: /Users/x/Presets/ /Users/x/Presets/; saved: yes yes yes; key: new; notices: []");
        // The new file holds the deep entry as it was, and the key beside it.
        std::optional<macos::PrefDomain> expected = macos::PrefDomain::parse(bytes.data(), bytes.size());
        ASSERT_TRUE(expected.has_value());
        expected->set("key", macos::PrefValue::text("new"));
        const std::string written = expected->bytes().value_or("");
        EXPECT_EQ(macos::readPlist(after.bytes.data(), after.bytes.size(), true).values,
                  macos::readPlist(written.data(), written.size(), true).values);
        EXPECT_EQ(kxtest::becameOf(before, after), "replaced");
    }
}
