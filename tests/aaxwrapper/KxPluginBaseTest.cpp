/*
 * Runs KxPluginBase against a recording host callback and checks both its own state and the calls
 * it sends to the host. Construction already makes one call, the vendor query, so tests that count
 * later calls clear the host's record first. The path tests work in a temporary home: most compare
 * the list that defaultPathSettings() returns, and the last one lets prepareRegistry() store it
 * and reads it back through KxRegistry. The refresh test brings its own callback, which looks at
 * the plug-in's busy flag through file-level variables while updateDisplay() is still running.
 */
#include "KxFakeHost.h"
#include "KxPluginBase.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

using kxtest::FakeHost;
using kxtest::HostCall;
using kxtest::isCall;

namespace {

// Stands in for a product with 128 programs and 117 parameters, the counts that the start value
// test reads back from the AEffect. Audio processing is left empty because no test here renders.
class TestPlugin : public KxPluginBase {
public:
    TestPlugin(audioMasterCallback master, bool embedded = false)
        : KxPluginBase(master, 128, 117, embedded) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

} // namespace

TEST(KxPluginBaseVendor, HostVendorTextSetsTheVendorCodeByTheFirstMatchingName) {
    struct Case {
        std::optional<std::string> vendor; // none: the host does not answer
        std::int32_t code;
    };
    // The code follows the order of the known names, not their place in the text: "avid,
    // steinberg" gives 6 although Avid stands first, and "Avid for Quintavelle" gives 1. ASCII
    // case does not matter and a name may sit inside a longer text. A space or a hyphen between
    // the words of a name is accepted, an underscore is not, and the byte C4 does not count as an
    // A.
    const Case cases[] = {
        {"Quintavelle", 1},
        {"native instruments", 2},
        {"NATIVE INSTRUMENTS", 2},
        {"Native Instruments GmbH", 2},
        {"Native-Instruments GmbH", 2},
        {"FXpansion", 4},
        {"Atomix Productions", 5},
        {"Steinberg Media Technologies", 6},
        {"PreSonus", 7},
        {"Ableton AG", 8},
        {"Avid", 9},
        {"AVID", 9},
        {"Avid Technology", 9},
        {"Steinberg and Avid", 6},
        {"avid, steinberg", 6},
        {"Ableton meets Avid", 8},
        {"Avid for Quintavelle", 1},
        {"Ableton Quintavelle", 1},
        {"Native_Instruments", 0},
        {"Apple", 0},
        {"Cockos", 0},
        {"\xC4VID", 0},
        {"", 0},
        {std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // The quotes keep an empty vendor text apart from a host that gives no answer; both lead
        // to code 0.
        SCOPED_TRACE(c.vendor ? "\"" + *c.vendor + "\"" : std::string("no answer"));
        FakeHost host;
        if (c.vendor) host.setVendor(*c.vendor);
        TestPlugin plugin(host.callback());
        EXPECT_EQ(plugin.hostVendor, c.code);
    }
}

TEST(KxPluginBaseVendor, TheVendorQueryIsTheOnlyHostCallOfConstruction) {
    FakeHost host;
    host.setVendor("Ableton");
    TestPlugin plugin(host.callback());
    const std::vector<HostCall> calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The query carries the object's own AEffect, so that has to be set up before the host is
    // asked.
    EXPECT_EQ(calls[0].effect, plugin.getAeffect());
    EXPECT_TRUE(isCall(calls[0], 32, 0, 0, 0.0f));
    // The pointer is the buffer that the host writes its vendor text into.
    EXPECT_NE(calls[0].ptr, nullptr);
}

// A null callback is allowed: construction has to skip the query instead of calling through it.
TEST(KxPluginBaseVendor, WithoutAHostCallbackTheVendorCodeIsZero) {
    TestPlugin plugin(nullptr);
    EXPECT_EQ(plugin.hostVendor, 0);
}

TEST(KxPluginBaseVendor, AHostThatFillsTheWholeBufferWithoutZeroIsReadOnlyToItsEnd) {
    FakeHost host;
    // 72 bytes, no terminating zero; "avid" lies inside the first 71.
    host.setVendorBytes(std::string(60, 'x') + "AVID" + std::string(8, 'x'));
    TestPlugin plugin(host.callback());
    EXPECT_EQ(plugin.hostVendor, 9);

    FakeHost late;
    // The name would end on the 72nd byte, which is cut.
    late.setVendorBytes(std::string(68, 'x') + "avid");
    TestPlugin cut(late.callback());
    EXPECT_EQ(cut.hostVendor, 0);
}

TEST(KxPluginBase, ConstructionGivesTheFieldsTheirStartValues) {
    FakeHost host;
    TestPlugin plugin(host.callback());
    EXPECT_EQ(plugin.productEditor, nullptr);
    EXPECT_EQ(plugin.noteHoldValue, nullptr);
    EXPECT_EQ(plugin.midiOutSuppression, 0.0f);
    EXPECT_TRUE(plugin.midiOutDeviceNames.empty());
    EXPECT_FALSE(plugin.embeddedHost);
    EXPECT_EQ(plugin.programLoaderRunning.load(), 0);
    // -1 means that no program is requested, since 0 would be a valid program number.
    EXPECT_EQ(plugin.requestedProgram.load(), -1);
    EXPECT_EQ(plugin.guiBusy.load(), 0);
    EXPECT_FALSE(plugin.hostBypass.load());
    // This host was given no vendor text, so the code stays at 0.
    EXPECT_EQ(plugin.hostVendor, 0);
    EXPECT_EQ(plugin.getAeffect()->numPrograms, 128);
    EXPECT_EQ(plugin.getAeffect()->numParams, 117);

    TestPlugin embedded(host.callback(), true);
    EXPECT_TRUE(embedded.embeddedHost);
}

// The return value is the new state of the switch, not a success flag, so switching the bypass off
// answers false. It works without a host.
TEST(KxPluginBase, SetBypassStoresTheHostsSwitchAndAnswersIt) {
    TestPlugin plugin(nullptr);
    EXPECT_TRUE(plugin.setBypass(true));
    EXPECT_TRUE(plugin.hostBypass.load());
    EXPECT_FALSE(plugin.setBypass(false));
    EXPECT_FALSE(plugin.hostBypass.load());
}

TEST(KxPluginBase, UpdateDisplayAsksTheHostToRefresh) {
    FakeHost host;
    host.setAnswer(audioMasterUpdateDisplay, 1);
    TestPlugin plugin(host.callback());
    // Drops the vendor query of the constructor, so that the list below holds the refresh alone.
    host.clear();
    EXPECT_TRUE(plugin.updateDisplay());
    EXPECT_EQ(host.opcodes(), std::vector<VstInt32>{42});
}

TEST(KxPluginBase, ParameterNameChangesAreSentOnlyToTheMakersOwnHost) {
    struct Case {
        bool embedded;
        size_t calls;
    };
    // The embedded flag given to the constructor decides, not the vendor text: neither host here
    // names a vendor.
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        FakeHost host;
        TestPlugin plugin(host.callback(), c.embedded);
        host.clear();
        plugin.updateParameterNames();
        const std::vector<HostCall> calls = host.calls();
        ASSERT_EQ(calls.size(), c.calls) << "embedded " << c.embedded;
        if (c.calls) {
            EXPECT_TRUE(isCall(calls[0], 1234567, 0, 0, 0.0f));
            EXPECT_EQ(calls[0].ptr, nullptr);
        }
    }
    // An embedded plug-in can still lack a callback; the call must then simply return, which is
    // all that is checked here.
    TestPlugin hostless(nullptr, true);
    hostless.updateParameterNames();
}

TEST(KxPluginBase, MidiOutReachesTheHostOnlyWhileNotSuppressed) {
    FakeHost host;
    TestPlugin plugin(host.callback());
    host.clear();
    VstEvents events{};
    plugin.Kx_sendVstEventsToHost(&events);
    ASSERT_EQ(host.count(audioMasterProcessEvents), 1u);
    // The host gets the caller's own event block, not a copy.
    EXPECT_EQ(host.calls()[0].ptr, static_cast<void*>(&events));

    plugin.midiOutSuppression = 1.0f;
    plugin.Kx_sendVstEventsToHost(&events);
    // Any value other than zero suppresses, negative ones too, so the count stays at the one call
    // made before.
    plugin.midiOutSuppression = -0.5f;
    plugin.Kx_sendVstEventsToHost(&events);
    EXPECT_EQ(host.count(audioMasterProcessEvents), 1u);
}

TEST(KxPluginBase, TheAddedOperationsHaveTheirBaseAnswers) {
    TestPlugin plugin(nullptr);
    EXPECT_EQ(plugin.getCurrentPresetName(), "implement");
    int bank = 3, program = 4;
    // On false the two arguments are left as they were, so a caller must look at the answer before
    // using them.
    EXPECT_FALSE(plugin.getCurrentFolderAndPath(bank, program));
    EXPECT_EQ(bank, 3);
    EXPECT_EQ(program, 4);
    std::vector<std::string> names;
    plugin.getMidiPrograms(names);
    EXPECT_TRUE(names.empty());
    std::vector<int> dependencies;
    plugin.getMetaDependencies(0, dependencies);
    EXPECT_TRUE(dependencies.empty());
    EXPECT_EQ(plugin.Kx_notify(kKxNotifyStateRestored), 0);
    EXPECT_EQ(plugin.getSysInfo(), nullptr);
    // These three have no result to check; the base versions just have to return without a host.
    plugin.backupSnapIso();
    plugin.restoreSnapIso();
    plugin.rescanBankManager();
}

namespace {

// A copy of a KxDefaultSetting that can be compared, so a test can check a whole list at once,
// order included. Path entries carry text and a zero integer; the update flag carries an integer
// and empty text.
struct Setting {
    std::string key;
    std::string text;
    bool isInteger;
    int integer;
    bool operator==(const Setting&) const = default;
};

std::vector<Setting> settingsOf(const char* product, bool familyFlag) {
    std::vector<Setting> result;
    for (const KxDefaultSetting& s : KxPluginBase::defaultPathSettings(product, familyFlag))
        result.push_back({s.key, s.text, s.isInteger, s.integer});
    return result;
}

} // namespace

// Gives each path test a private home folder, from which the expected paths are built.
class KxPluginBasePaths : public kxtest::TempHomeTest {};

TEST_F(KxPluginBasePaths, TheProductGetsInstallAndContentPathsAndTheUpdateFlagOnly) {
    const std::string h = home();
    // The order is part of the check: install path, content path, and the update flag last. Both
    // paths end in a slash.
    EXPECT_EQ(settingsOf("Zelvatrem", false),
              (std::vector<Setting>{
                  {"installpath", h + "/Applications/Quintavelle/Zelvatrem/", false, 0},
                  {"contentpath", h + "/Documents/Quintavelle/Zelvatrem/", false, 0},
                  {"updatePathes", "", true, 0},
              }));
}

TEST_F(KxPluginBasePaths, FamilyProductsAlsoGetTheirLibraryPaths) {
    const std::string h = home();
    const std::string apps = h + "/Applications/Quintavelle/";
    struct Case {
        const char* product;
        bool familyFlag;
        std::vector<std::string> extraKeys;
    };
    // The flag alone does not decide. Mirrowen gets its library paths only with it, Quellspeak
    // gets its path with or without it, and Zelvatrem gets none even with it.
    const Case cases[] = {
        {"Mirrowen", true, {"InstrumentsPath", "SamplesPath"}},
        {"Hollowmarch", true, {"InstrumentsPath"}},
        {"Tindrel", true, {"InstrumentsPath"}},
        {"Quellspeak", true, {"InstrumentsPath"}},
        {"Quellspeak", false, {"InstrumentsPath"}},
        {"Mirrowen", false, {}},
        {"Zelvatrem", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + (c.familyFlag ? " family" : ""));
        const std::vector<Setting> settings = settingsOf(c.product, c.familyFlag);
        // Three entries are common to every product and the extra ones stand between the content
        // path and the update flag. Mirrowen with the flag has 3 + 2 = 5 entries: the extras at 2
        // and 3, the flag at 4.
        ASSERT_EQ(settings.size(), 3 + c.extraKeys.size());
        EXPECT_EQ(settings.front().key, "installpath");
        EXPECT_EQ(settings.back().key, "updatePathes");
        for (size_t i = 0; i < c.extraKeys.size(); ++i)
            EXPECT_EQ(settings[2 + i].key, c.extraKeys[i]);
    }
    const std::vector<Setting> mirrowen = settingsOf("Mirrowen", true);
    EXPECT_EQ(mirrowen[2].text, apps + "Mirrowen Library/Instrument/");
    EXPECT_EQ(mirrowen[3].text, apps + "Mirrowen Library/Samples/");
}

// The closing slash is added only where the name does not bring one.
TEST_F(KxPluginBasePaths, AProductNameEndingInASlashGetsNoSecondOne) {
    const std::vector<Setting> settings = settingsOf("Odd/", false);
    EXPECT_EQ(settings[0].text, home() + "/Applications/Quintavelle/Odd/");
}

TEST_F(KxPluginBasePaths, WithoutHomeThePathsComeFromThePasswordDatabaseOrAreLeftOut) {
    unsetenv("HOME");
    // The outcome depends on the machine: an account may have no entry or no home folder in the
    // password database, so the test asks the same source and expects whichever result fits.
    const passwd* entry = getpwuid(getuid());
    const std::vector<Setting> settings = settingsOf("Zelvatrem", false);
    if (entry && entry->pw_dir && *entry->pw_dir) {
        ASSERT_EQ(settings.size(), 3u);
        EXPECT_EQ(settings[1].text, std::string(entry->pw_dir) + "/Documents/Quintavelle/Zelvatrem/");
    } else {
        // With no home to build on, both paths are dropped rather than stored as relative ones;
        // the update flag needs no home and stays.
        EXPECT_EQ(settings, (std::vector<Setting>{{"updatePathes", "", true, 0}}));
    }
}

TEST_F(KxPluginBasePaths, PrepareRegistryStoresThePathsInTheProductsDomain) {
    kxtest::FakeHost host;
    TestPlugin base(host.callback());
    base.prepareRegistry("Zelvatrem", false, false);

    // A separate store opened under the product's name, so the values are read from where
    // prepareRegistry() put them and not from the plug-in object.
    KxRegistry store("Zelvatrem");
    char text[KxRegistry::kTextCapacity] = {};
    ASSERT_EQ(store.getkeyvalue("installpath", text), 1);
    EXPECT_EQ(std::string(text), home() + "/Applications/Quintavelle/Zelvatrem/");
    ASSERT_EQ(store.getkeyvalue("contentpath", text), 1);
    EXPECT_EQ(std::string(text), home() + "/Documents/Quintavelle/Zelvatrem/");
    // Starts at a value other than the expected 0, so the check cannot pass on an untouched
    // variable.
    int update = -1;
    ASSERT_EQ(store.getkeyvalue("updatePathes", &update), 1);
    EXPECT_EQ(update, 0);
    // A lookup answers 0 for a key that was not stored; Zelvatrem has no library path.
    EXPECT_EQ(store.getkeyvalue("InstrumentsPath", text), 0);
}

namespace {

// The object under refresh and what its busy flag read while the host refreshed.
TestPlugin* refreshing = nullptr;
// One entry per refresh, in call order. File-level because the callback is a plain function and
// cannot capture the test's variables.
std::vector<std::int32_t> busyDuringRefresh;
VstIntPtr refreshAnswer = 0;

// Takes the flag's value in the middle of updateDisplay(), the only moment at which it can be seen
// raised. Other opcodes, such as the constructor's vendor query, get 0 and leave no entry.
VstIntPtr refreshHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode != audioMasterUpdateDisplay) return 0;
    // -99 would show a refresh that came while no object was set.
    busyDuringRefresh.push_back(refreshing != nullptr ? refreshing->guiBusy.load() : -99);
    return refreshAnswer;
}

} // namespace

TEST(KxPluginBase, UpdateDisplayIsBusyExactlyAroundTheHostsRefreshAndAnswersForTheHost) {
    TestPlugin plugin(&refreshHost);
    refreshing = &plugin;
    busyDuringRefresh.clear();
    for (const VstIntPtr answer : {VstIntPtr{1}, VstIntPtr{0}}) {
        refreshAnswer = answer;
        EXPECT_EQ(plugin.guiBusy.load(), 0);
        EXPECT_EQ(plugin.updateDisplay(), answer != 0);
        EXPECT_EQ(plugin.guiBusy.load(), 0);
    }
    // A mark the editor already holds stays raised after the refresh.
    plugin.guiBusy.store(1);
    // The host's answer is still 0 from the last round of the loop, hence false.
    EXPECT_FALSE(plugin.updateDisplay());
    EXPECT_EQ(plugin.guiBusy.load(), 1);
    // The flag works as a counter: the refresh adds one and takes it away again. Starting from 0
    // the host sees 1, and with the editor's mark raised it sees 2.
    EXPECT_EQ(busyDuringRefresh, (std::vector<std::int32_t>{1, 1, 2}));
    // The plug-in ends with this test, so the pointer must not stay behind.
    refreshing = nullptr;
}
