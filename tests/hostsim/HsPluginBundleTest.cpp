// No output of a run lies in the bundle that holds the plug-in's library, however
// --plugin names it: the bundle, its library, a link to either, a path through "..",
// another bundle whose library is a link to it; nor in any folder of the bundle as the
// system reaches it, through a folder of it that is a link to one elsewhere or a folder
// mounted at another name. Each kind of output there is refused before anything is
// made, and the bundle keeps every file as it was. A bundle is taken by any name that
// leads to it. Each test works on a copy of the fake effect's bundle in its own folder,
// so that a check that let an output through could damage only that copy.
#include "CBitmap.h"
#include "HsOutputCheck.h"
#include "HsOutputFixture.h"
#include "HsSession.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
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
        {"a link to the bundle under another name", "mylink", {kBundle}},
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

// The entries that `after` adds, removes or changes against `before` (standing).
std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> paths;
    for (const auto& [path, facts] : after) {
        const auto was = before.find(path);
        if (was == before.end() || was->second != facts) {
            paths.push_back(path);
        }
    }
    for (const auto& [path, facts] : before) {
        if (after.count(path) == 0) {
            paths.push_back(path + " (gone)");
        }
    }
    return paths;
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
        fs::create_symlink(kBundle, homeFile("mylink"));
        mPrevious = fs::current_path();
        fs::current_path(home());
    }

    void TearDown() override {
        fs::current_path(mPrevious);
        HsOutputTest::TearDown();
    }

    // A run that writes the output `option` names ("OUTPUT": the render) at `path`, and
    // the render elsewhere when it is another.
    std::vector<std::string> writing(const std::string& option, const std::string& path) const {
        std::vector<std::string> args = {input, option == "OUTPUT" ? path : homeFile("out.wav")};
        if (option != "OUTPUT") {
            args.insert(args.end(), {option, path});
        }
        return args;
    }
    // The refusal of that output, lying in the plug-in `place` as it is named.
    static std::string liesIn(const std::string& option, const std::string& path, const std::string& place) {
        return "hostsim: " + (option == "OUTPUT" ? "the output" : option) + " " + path + " lies in the plug-in " +
               place + "; choose another name\n" + kSeeHelp;
    }

    // The bundle's folder `inside` ("Contents", "Contents/Resources") moved to `store`
    // outside it, and a link to it in its place: the plug-in reaches it through the link.
    void linkOut(const std::string& inside, const std::string& store) {
        fs::create_directories(homeFile(store).substr(0, homeFile(store).rfind('/')));
        fs::rename(homeFile(kBundle + "/" + inside), homeFile(store));
        fs::create_symlink(homeFile(store), homeFile(kBundle + "/" + inside));
    }
    // The folder put back.
    void linkBack(const std::string& inside, const std::string& store) {
        fs::remove(homeFile(kBundle + "/" + inside));
        fs::rename(homeFile(store), homeFile(kBundle + "/" + inside));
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
                    EXPECT_EQ(hostsimTo(writing(option, path), out, err, naming.plugin), kExitBadUsage);
                    EXPECT_EQ(err.str(), liesIn(option, path, spelt));
                    EXPECT_EQ(out.str(), "");
                    EXPECT_FALSE(fs::exists(homeFile("out.wav")));
                    ++runs;
                }
            }
        }
    }
    EXPECT_EQ(runs, (8 * 4 + 2 * (3 + 4)) * 5);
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

// A way the bundle keeps a folder outside it: `inside` is a link to `store`.
struct LinkedLayout {
    const char* what;
    std::string inside, store;
};
const LinkedLayout kLinkedLayouts[] = {
    {"a linked Contents", "Contents", "store/contents"},
    {"a linked Contents/Resources", "Contents/Resources", "store/pictures"},
};

// Where Contents or Contents/Resources is a link to a folder elsewhere (the plug-in
// reaches its library or its pictures through it), every output kind into that folder
// is refused, spelt through the bundle or by the folder's own name, however the plug-in
// is named; nothing is made in the bundle or in the folder the link leads to.
TEST_F(HsPluginBundleTest, AnOutputInAFolderTheBundleLinksToIsRefused) {
    struct Output {
        const char* option; // "OUTPUT": the render
        std::string inside; // in the bundle
    };
    const Output outputs[] = {
        {"OUTPUT", "Contents/x86_64-linux/new.wav"}, {"OUTPUT", "Contents/Resources/take.wav"},
        {"--plot", "Contents/Resources/Skin.png"},   {"--editor", "Contents/Resources/new.png"},
        {"--save-state", "Contents/Resources/state.axhs"},
    };
    // A way of naming the plug-in, and the bundle as it spells it.
    const std::pair<std::string, std::string> namings[] = {
        {kBundle, kBundle}, {kBundle + "/" + kLibrary, kBundle}, {"mylink", "mylink"}};
    int runs = 0;
    for (const LinkedLayout& layout : kLinkedLayouts) {
        linkOut(layout.inside, layout.store);
        const auto before = standing(home());
        for (const auto& [plugin, spelt] : namings) {
            for (const Output& o : outputs) {
                // Through the bundle, and by the name of the folder the link leads to.
                std::vector<std::pair<std::string, std::string>> paths = {{kBundle + "/" + o.inside, kBundle}};
                if (o.inside.rfind(layout.inside + "/", 0) == 0) {
                    paths.push_back({layout.store + o.inside.substr(layout.inside.size()), spelt});
                }
                for (const auto& [path, place] : paths) {
                    const std::string option = o.option;
                    SCOPED_TRACE(std::string(layout.what) + ", --plugin " + plugin + ", " + option + " " + path);
                    EXPECT_EQ(hostsimTo(writing(option, path), out, err, plugin), kExitBadUsage);
                    EXPECT_EQ(err.str(), liesIn(option, path, place));
                    EXPECT_EQ(out.str(), "");
                    ++runs;
                }
            }
        }
        EXPECT_EQ(changed(before, standing(home())), std::vector<std::string>()) << layout.what;
        linkBack(layout.inside, layout.store);
    }
    EXPECT_EQ(runs, 3 * (5 * 2) + 3 * (4 * 2 + 1));
}

// A folder of the bundle mounted at another name (a bind mount) is that folder by its
// device and inode: an output into the mount of the bundle, of its Contents, of its
// pictures' folder or of its library's folder is refused, and nothing is made in the
// bundle. Each in a child process with a mount namespace of its own; skipped where the
// system gives it none.
TEST_F(HsPluginBundleTest, AnOutputThroughAMountOfAnyFolderOfTheBundleIsRefused) {
    constexpr int kNoMount = 77;
    struct Case {
        std::string mounted; // the bundle's folder mounted at "mount"
        const char* option;  // "OUTPUT": the render
        std::string path;
        std::string place; // the bundle as the refusal names it
    };
    const std::vector<Case> cases = {
        {"", "--plot", "mount/Contents/Resources/Skin.png", "mount"},
        {"", "OUTPUT", "mount/new.wav", "mount"},
        {"Contents", "OUTPUT", "mount/new.wav", kBundle},
        {"Contents", "--editor", "mount/Resources/new.png", kBundle},
        {"Contents/Resources", "OUTPUT", "mount/out.wav", kBundle},
        {"Contents/Resources", "OUTPUT", "mount/take.wav", kBundle},
        {"Contents/Resources", "--plot", "mount/Skin.png", kBundle},
        {"Contents/Resources", "--editor", "mount/new.png", kBundle},
        {"Contents/Resources", "--save-state", "mount/state.axhs", kBundle},
        {"Contents/x86_64-linux", "OUTPUT", "mount/out.wav", kBundle},
        {"Contents/x86_64-linux", "--plot", "mount/plot.png", kBundle},
        {"Contents/x86_64-linux", "--save-state", "mount/new.axhs", kBundle},
    };
    fs::create_directories(homeFile("mount"));
    const std::string mount = homeFile("mount");
    const auto before = standing(homeFile("pl"));
    for (const Case& c : cases) {
        const std::string option = c.option;
        SCOPED_TRACE("a mount of " + kBundle + "/" + c.mounted + ", " + option + " " + c.path);
        const std::string folder = homeFile(kBundle + "/" + c.mounted);
        const ChildEnd end = inChild(
            [&](std::ostream& o, std::ostream& e) { return hostsimTo(writing(option, c.path), o, e, kBundle); },
            [&] {
                if (::unshare(CLONE_NEWNS) != 0 ||
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount(folder.c_str(), mount.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                    ::_exit(kNoMount);
                }
            });
        if (end.exited(kNoMount)) {
            GTEST_SKIP() << "no mount namespace for this user";
        }
        EXPECT_TRUE(end.exited(kExitBadUsage)) << end.describe();
        EXPECT_EQ(end.err, liesIn(option, c.path, c.place));
        EXPECT_EQ(end.out, "");
        EXPECT_FALSE(fs::exists(homeFile("out.wav")));
        EXPECT_TRUE(namesIn(mount).empty());
    }
    EXPECT_EQ(changed(before, standing(homeFile("pl"))), std::vector<std::string>());
}

// The demo's folder in the bundle, new or standing, spelt through it, a link to it or
// the folder a link in it leads to, or the folder it makes by default where the run
// stands in the bundle: refused before any folder is made, so the bundle is as it was,
// down to its folders' times of change.
TEST_F(HsPluginBundleTest, TheDemosFolderInTheBundleIsRefusedBeforeItIsMade) {
    struct Case {
        std::string from;   // where the run stands, and --plugin from there
        std::string plugin;
        std::string outDir; // none: the demo's own folder
        std::string place;  // the bundle as the refusal names it
    };
    const std::vector<Case> cases = {
        {"", kBundle, kBundle + "/Contents/Resources/demo/new", kBundle},
        {"", kBundle, kBundle + "/Contents", kBundle},
        {"", kBundle, "links/FakeGain.aaxplugin/Contents/x86_64-linux/demo", "links/FakeGain.aaxplugin"},
        {"", "mylink", "store/demo", "mylink"},
        {kBundle, ".", "", "."},
        {kBundle + "/Contents", "..", "", ".."},
    };
    linkOut("Contents/Resources", "store");
    // All but the settings the plug-in's code in the demo keeps in the home folder.
    const auto allButSettings = [this] {
        auto found = standing(home());
        std::erase_if(found, [&](const auto& entry) { return entry.first.rfind(homeFile("Library"), 0) == 0; });
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("in " + c.from + ": --plugin " + c.plugin + " --demo --out-dir " + c.outDir);
        const auto before = allButSettings();
        fs::current_path(homeFile(c.from));
        std::vector<std::string> args = {"--demo", "--quiet"};
        if (!c.outDir.empty()) {
            args.insert(args.end(), {"--out-dir", c.outDir});
        }
        EXPECT_EQ(hostsimTo(args, out, err, c.plugin), kExitBadUsage);
        fs::current_path(home());
        EXPECT_EQ(err.str(), "hostsim: the demo's render " + (c.outDir.empty() ? kDemoFolder : c.outDir) +
                                 "/drumloop-zelvatrem.wav lies in the plug-in " + c.place + "; choose another name\n" +
                                 kSeeHelp);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(changed(before, allButSettings()), std::vector<std::string>());
    }
    linkBack("Contents/Resources", "store");
}

// A bundle is taken by any name that leads to it: a link to it under another name, "."
// inside it, ".." from its Contents. The run renders through the copy's library, and
// an output among its pictures is still refused, naming the plug-in as --plugin does.
TEST_F(HsPluginBundleTest, ABundleIsTakenByAnyNameThatLeadsToIt) {
    struct Case {
        std::string from; // where the run stands
        std::string plugin;
        std::string pictures; // the bundle's Contents/Resources from there
        std::string place;    // the bundle as the refusal names it
    };
    const std::vector<Case> cases = {
        {"", "mylink", "mylink/Contents/Resources", "mylink"},
        {"", "mylink/", "mylink/Contents/Resources", "mylink"},
        {kBundle, ".", "Contents/Resources", "."},
        {kBundle, "./", "Contents/Resources", "./"},
        {kBundle + "/Contents", "..", "Resources", ".."},
        {kBundle + "/Contents/Resources", "../..", ".", "../.."},
        {"", kBundle + "/Contents/..", kBundle + "/Contents/Resources", kBundle},
        {"links", "FakeGain.aaxplugin/Contents/x86_64-linux/../..", "FakeGain.aaxplugin/Contents/Resources",
         "FakeGain.aaxplugin"},
    };
    const std::string library = fs::canonical(homeFile(kBundle + "/" + kLibrary)).string();
    for (const Case& c : cases) {
        SCOPED_TRACE("in " + c.from + ": --plugin " + c.plugin);
        fs::current_path(homeFile(c.from));
        EXPECT_EQ(hostsimTo({input, homeFile("out.wav")}, out, err, c.plugin), kExitOk);
        EXPECT_EQ(err.str(), "");
        EXPECT_TRUE(fs::is_regular_file(homeFile("out.wav")));
        fs::remove(homeFile("out.wav"));
        std::string error;
        const auto session = HsSession::open(c.plugin, 44100.0, 2, &error);
        ASSERT_TRUE(session) << error;
        EXPECT_EQ(mappedFileOf(reinterpret_cast<const void*>(session->plugin().EntryPoints().registerPlugin)),
                  library);
        const std::string plot = c.pictures + "/Skin.png";
        EXPECT_EQ(hostsimTo({input, homeFile("out.wav"), "--plot", plot}, out, err, c.plugin), kExitBadUsage);
        EXPECT_EQ(err.str(), liesIn("--plot", plot, c.place));
        fs::current_path(home());
    }
    EXPECT_EQ(kxtest::readFile(homeFile(kBundle + "/Contents/Resources/Skin.png")), "the skin's picture");
}

// The folders refused are the ones the system reaches: for the bundle as built and with
// each folder linked out, and each way of naming the plug-in, a file beside the library
// the system mapped, and one among the pictures the kit finds from the name the library
// was loaded by (as the plug-in finds them), lie in a place of the plug-in.
TEST_F(HsPluginBundleTest, TheFoldersRefusedAreTheOnesThePluginIsLoadedFromAndReadsItsPicturesFrom) {
    std::vector<LinkedLayout> layouts = {{"the bundle as built", "", ""}};
    layouts.insert(layouts.end(), std::begin(kLinkedLayouts), std::end(kLinkedLayouts));
    for (const LinkedLayout& layout : layouts) {
        if (!layout.inside.empty()) {
            linkOut(layout.inside, layout.store);
        }
        for (const std::string& plugin : {kBundle, kBundle + "/" + kLibrary, std::string("mylink")}) {
            SCOPED_TRACE(std::string(layout.what) + ", --plugin " + plugin);
            std::string error;
            const auto session = HsSession::open(plugin, 44100.0, 2, &error);
            ASSERT_TRUE(session) << error;
            const auto* entry = reinterpret_cast<const void*>(session->plugin().EntryPoints().registerPlugin);
            Dl_info loaded{};
            ASSERT_NE(::dladdr(entry, &loaded), 0);
            const std::string pictures = CBitmap::resourceFolderOfModule(loaded.dli_fname);
            ASSERT_TRUE(fs::exists(pictures + "/Skin.png")) << pictures;
            const std::string mapped = mappedFileOf(entry);
            const std::vector<std::string> places = pluginPlaces(plugin);
            for (const std::string& file : {pictures + "/new.png", pictures + "/Skin.png",
                                            fs::path(mapped).parent_path().string() + "/new.wav"}) {
                EXPECT_TRUE(std::any_of(places.begin(), places.end(),
                                        [&](const std::string& place) { return insideFolder(file, place); }))
                    << file << " in none of " << ::testing::PrintToString(places);
            }
        }
        if (!layout.inside.empty()) {
            linkBack(layout.inside, layout.store);
        }
    }
}

// A library that no bundle holds is its own place: an output that is that file by
// another name (a hard link) lies in it, named as the output spells it.
TEST_F(HsPluginBundleTest, AnOutputThatIsALoneLibraryByAnotherNameIsRefused) {
    fs::copy_file(homeFile(kBundle + "/" + kLibrary), homeFile("lone.so"));
    fs::create_hard_link(homeFile("lone.so"), homeFile("hard.png"));
    const auto before = standing(home());
    EXPECT_EQ(hostsimTo(writing("--plot", "hard.png"), out, err, "lone.so"), kExitBadUsage);
    EXPECT_EQ(err.str(), liesIn("--plot", "hard.png", "hard.png"));
    EXPECT_EQ(changed(before, standing(home())), std::vector<std::string>());
}
