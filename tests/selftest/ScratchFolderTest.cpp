// A test's or a benchmark's scratch folder lies in the temporary folder the run names and
// goes with everything in it: as an object leaving its scope, and as a function's static
// (a benchmark's private HOME, its files written once per run) when the program ends,
// also by exit before main returns.
#include "KxChildProcess.h"
#include "KxScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Files and a folder of files in the scratch folder, as a run leaves them; false when
// the folder does not lie in the temporary folder `in`.
bool fill(const kxtest::ScratchFolder& folder, const std::string& in) {
    fs::create_directories(folder.file("Library/Preferences"));
    std::ofstream(folder.file("Library/Preferences/com.quintavelle.Zelvatrem.plist")) << "settings";
    std::ofstream(folder.file("minute.wav")) << "audio";
    return fs::path(folder.path()).parent_path() == fs::path(in) && fs::exists(folder.file("minute.wav"));
}

std::vector<std::string> everythingIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) found.push_back(entry.path().string());
    return found;
}

TEST(ScratchFolder, LiesInTheTemporaryFolderAndGoesWithEverythingInIt) {
    const kxtest::ScratchFolder temporary("kx-scratch-test");
    const kxtest::TemporaryFolderNamed named(temporary.path());
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"an object leaving its scope",
         [&] {
             const kxtest::ScratchFolder folder("kxbench");
             EXPECT_TRUE(fill(folder, temporary.path()));
         }},
        {"a function's static, the program ending by exit",
         [&] {
             const kxtest::ChildResult end = kxtest::runInChild([&](std::string&) {
                 static const kxtest::ScratchFolder folder("kxbench");
                 std::exit(fill(folder, temporary.path()) ? 0 : 1);
                 return 2;
             });
             EXPECT_EQ(end.exitCode, 0) << end.report;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        EXPECT_EQ(everythingIn(temporary.path()), std::vector<std::string>{});
    }
}

} // namespace
