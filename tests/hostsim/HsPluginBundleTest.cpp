// No output of a run lies in the bundle that holds the plug-in's library, however
// --plugin names it: the bundle, its library, a link to either, a path through "..",
// another bundle whose library is a link to it. Each kind of output there is refused
// before anything is rendered, and the bundle keeps every file as it was. Each test
// works on a copy of the fake effect's bundle in its own folder, so that a check that
// let an output through could damage only that copy.
#include "HsOutputCheck.h"
#include "HsOutputFixture.h"
#include "HsSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sched.h>
#include <sys/mount.h>

using namespace hostsim;
using namespace hstest;

namespace {

const std::string kSeeHelp = "run hostsim --help for the options\n";
// The copy's bundle, and another whose library is a link to the copy's library.
const std::string kBundle = "pl/FakeGain.aaxplugin";
const std::string kOther = "other/FakeGain.aaxplugin";
const std::string kLibrary = "Contents/x86_64-linux/FakeGain.so";

// A way of naming the plug-in (relative to the test's folder, or whole when it starts
// with "/"), and the bundles it loads from: the one that holds the library as it is
// named, and the one that holds it in fact.
struct Naming {
    const char* what;
    std::string plugin;
    std::vector<std::string> bundles;
};

std::vector<Naming> namings(const std::string& home) {
    return {
        {"the bundle", kBundle, {kBundle}},
        {"its library", kBundle + "/" + kLibrary, {kBundle}},
        {"a link to the bundle", "links/FakeGain.aaxplugin", {kBundle}},
        {"a link to its library", "lib.so", {kBundle}},
        {"its library through ..", kBundle + "/Contents/Resources/../x86_64-linux/FakeGain.so", {kBundle}},
        {"the bundle through ..", "links/../" + kBundle, {kBundle}},
        {"its library by its whole path", home + "/" + kBundle + "/" + kLibrary, {kBundle}},
        {"another bundle whose library is a link to its library", kOther, {kOther, kBundle}},
        {"that other bundle's library", kOther + "/" + kLibrary, {kOther, kBundle}},
    };
}

// What stands in a folder and below: each entry's kind, inode, size and time of change,
// and the bytes of each small file.
std::map<std::string, std::string> standing(const std::string& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &status), 0) << entry.path();
        std::string facts = std::to_string(status.st_mode) + " " + std::to_string(status.st_ino) + " " +
                            std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                            std::to_string(status.st_mtim.tv_nsec);
        if (S_ISREG(status.st_mode) && status.st_size < (1 << 20)) {
            facts += " " + kxtest::readFile(entry.path().string());
        }
        found[entry.path().string()] = facts;
    }
    return found;
}

// The file the system mapped into this process at `address`, by its real path.
std::string mappedFileOf(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%zx-%zx", &from, &to) == 2 && at >= from && at < to) {
            const auto path = line.find('/');
            return path == std::string::npos ? std::string() : line.substr(path);
        }
    }
    return {};
}

class HsPluginBundleTest : public HsOutputTest {
protected:
    void SetUp() override {
        HsOutputTest::SetUp();
        fs::create_directories(homeFile("pl"));
        fs::copy(kFakeBundle, homeFile(kBundle), fs::copy_options::recursive);
        fs::create_directories(homeFile(kOther + "/Contents/x86_64-linux"));
        fs::create_symlink(homeFile(kBundle + "/" + kLibrary), homeFile(kOther + "/" + kLibrary));
        for (const std::string& bundle : {kBundle, kOther}) {
            ASSERT_TRUE(kxtest::writeFile(homeFile(bundle + "/Contents/Resources/Skin.png"), "the skin's picture"));
            ASSERT_TRUE(kxtest::writeFile(homeFile(bundle + "/Contents/Resources/take.wav"), "a take"));
            ASSERT_TRUE(kxtest::writeFile(homeFile(bundle + "/Contents/Resources/state.axhs"), "a state"));
        }
        fs::create_directories(homeFile("links"));
        fs::create_symlink("../" + kBundle, homeFile("links/FakeGain.aaxplugin"));
        fs::create_symlink(kBundle + "/" + kLibrary, homeFile("lib.so"));
        mPrevious = fs::current_path();
        fs::current_path(home());
    }

    void TearDown() override {
        fs::current_path(mPrevious);
        HsOutputTest::TearDown();
    }

private:
    fs::path mPrevious;
};

} // namespace

// Every output kind, into a file the bundle holds or a new one beside its library, with
// the bundle spelt as it is, through a link, through ".." or whole: refused with the
// plug-in named as the output spells it, nothing rendered, every file of both bundles kept.
TEST_F(HsPluginBundleTest, AnOutputInsideTheLoadedBundleIsRefusedHoweverThePluginIsNamed) {
    struct Output {
        const char* option; // "OUTPUT": the render
        const char* inside; // in the bundle
    };
    const Output outputs[] = {
        {"OUTPUT", "Contents/Resources/take.wav"},   {"OUTPUT", "Contents/x86_64-linux/new.wav"},
        {"--plot", "Contents/Resources/Skin.png"},   {"--editor", "Contents/Resources/Skin.png"},
        {"--save-state", "Contents/Resources/state.axhs"},
    };
    const auto before = standing(home());
    int runs = 0;
    for (const Naming& naming : namings(home())) {
        for (const std::string& bundle : naming.bundles) {
            std::vector<std::string> spellings = {bundle, bundle + "/Contents/x86_64-linux/../..", homeFile(bundle)};
            if (bundle == kBundle) {
                spellings.push_back("links/FakeGain.aaxplugin");
            }
            for (const std::string& spelt : spellings) {
                for (const Output& o : outputs) {
                    const std::string option = o.option;
                    const std::string path = spelt + "/" + o.inside;
                    SCOPED_TRACE("--plugin " + naming.plugin + " (" + naming.what + "), " + option + " " + path);
                    std::vector<std::string> args = {input, option == "OUTPUT" ? path : homeFile("out.wav")};
                    if (option != "OUTPUT") {
                        args.insert(args.end(), {option, path});
                    }
                    EXPECT_EQ(hostsimTo(args, out, err, naming.plugin), kExitBadUsage);
                    EXPECT_EQ(err.str(), "hostsim: " + (option == "OUTPUT" ? "the output" : option) + " " + path +
                                             " lies in the plug-in " + spelt + "; choose another name\n" + kSeeHelp);
                    EXPECT_EQ(out.str(), "");
                    EXPECT_FALSE(fs::exists(homeFile("out.wav")));
                    ++runs;
                }
            }
        }
    }
    EXPECT_EQ(runs, (7 * 4 + 2 * (3 + 4)) * 5);
    EXPECT_EQ(standing(home()), before);
}

// The bundle the check keeps is the one the system loads: for each way of naming the
// plug-in, the file mapped where its entry function lies is the copy's library, and
// pluginPlaces names the bundle that holds it, and the one the plug-in was named by.
TEST_F(HsPluginBundleTest, TheBundleKeptIsTheOneTheSystemLoadsThePluginFrom) {
    const std::string library = fs::canonical(homeFile(kBundle + "/" + kLibrary)).string();
    for (const Naming& naming : namings(home())) {
        SCOPED_TRACE("--plugin " + naming.plugin + " (" + naming.what + ")");
        std::string error;
        const auto session = HsSession::open(naming.plugin, 44100.0, 2, &error);
        ASSERT_TRUE(session) << error;
        const std::string mapped =
            mappedFileOf(reinterpret_cast<const void*>(session->plugin().EntryPoints().registerPlugin));
        EXPECT_EQ(mapped, library);
        const std::vector<std::string> places = pluginPlaces(naming.plugin);
        for (const std::string& bundle : naming.bundles) {
            EXPECT_TRUE(std::any_of(places.begin(), places.end(),
                                    [&](const std::string& place) { return sameFile(place, bundle); }))
                << bundle << " in " << ::testing::PrintToString(places);
        }
        // The real bundle is the one that holds the mapped file.
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const std::string& place) {
            return fs::path(mapped).parent_path().parent_path().parent_path() == fs::path(place);
        })) << ::testing::PrintToString(places);
    }
}

// A folder mounted over another name (a bind mount) is the bundle by its device and
// inode: an output through it is refused as well. In a child process with a mount
// namespace of its own; skipped where the system gives it none.
TEST_F(HsPluginBundleTest, AnOutputThroughAMountOfTheBundleIsRefused) {
    constexpr int kNoMount = 77;
    fs::create_directories(homeFile("mount"));
    const std::string bundle = homeFile(kBundle), mount = homeFile("mount");
    const auto before = standing(homeFile("pl"));
    const ChildEnd end = inChild(
        [&](std::ostream& o, std::ostream& e) {
            return hostsimTo({input, homeFile("out.wav"), "--plot", "mount/Contents/Resources/Skin.png"}, o, e,
                             kBundle);
        },
        [&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(bundle.c_str(), mount.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                ::_exit(kNoMount);
            }
        });
    if (end.exited(kNoMount)) {
        GTEST_SKIP() << "no mount namespace for this user";
    }
    EXPECT_TRUE(end.exited(kExitBadUsage)) << end.describe();
    EXPECT_EQ(end.err, "hostsim: --plot mount/Contents/Resources/Skin.png lies in the plug-in mount; choose another "
                       "name\n" +
                           kSeeHelp);
    EXPECT_EQ(standing(homeFile("pl")), before);
}
