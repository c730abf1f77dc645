/*
 * Checks the host library against a bundle on disk: how its library path is found, then load,
 * render, state transfer and unload, then the messages for paths that fail to load, and last a
 * settings write during which SIGTERM arrives. An instance keeps the plug-in from unloading, so
 * the load test closes its scope before it asks for the final unload answer. The settings test
 * reads the preferences folder of a temporary home after the writing run has ended.
 */
#include "CFPreferences.h"
#include "FakeAAXBundleSettings.h"
#include "FakeAAXEffect.h"
#include "KxScratchFolder.h"
#include "KxStoppedSettingsWrite.h"
#include "KxTestHome.h"
#include "PrefDomain.h"
#include "host/AAXHostInstance.h"
#include "host/AAXHostLibrary.h"
#include "host/AAXHostPlugin.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <fstream>
#include <vector>

// The fake effect built as a bundle of its own and loaded through dlopen and
// its entry functions only: what the stand-in host does with the product.

using fakeaax::kBundle;

TEST(AAXBundleLoad, FindsTheLibraryInsideTheBundle) {
    EXPECT_EQ(AAXHostLibrary::LibraryPathOf(kBundle),
              std::string(kBundle) + "/Contents/x86_64-linux/FakeGain.so");
    // A trailing slash gives the same library path, without a doubled separator.
    EXPECT_EQ(AAXHostLibrary::LibraryPathOf(std::string(kBundle) + "/"),
              std::string(kBundle) + "/Contents/x86_64-linux/FakeGain.so");
    // A path outside any bundle comes back unchanged even though nothing exists there; looking for
    // the file is left to the load.
    EXPECT_EQ(AAXHostLibrary::LibraryPathOf("/no/such/file.so"), "/no/such/file.so");
}

TEST(AAXBundleLoad, TheBundleExportsOnlyItsEntryFunctionsAndRunsLikeTheLinkedEffect) {
    std::string error;
    auto plugin = AAXHostPlugin::Load(kBundle, &error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_EQ(plugin->Description().effects.size(), 1u);
    EXPECT_EQ(plugin->Description().effects[0].id, "com.example.aax.FakeGain");
    // Describing the effect includes one registration that is refused, so a correct load leaves
    // exactly one recorded failure.
    EXPECT_EQ(plugin->AssertFailures().size(), 1u);
    const auto stereo = plugin->FindComponent(0, AAX_eStemFormat_Stereo);
    ASSERT_TRUE(stereo);
    {
        auto instance = AAXHostInstance::Create(*plugin, 0, *stereo, {}, &error);
        ASSERT_TRUE(instance) << error;
        EXPECT_EQ(instance->Parameters().size(), 3u);
        instance->SetParameter("gain", 0.5);
        std::vector<float> left(128, 0.5f), right(128, -1.0f), outLeft(128), outRight(128);
        float* in[2] = {left.data(), right.data()};
        float* out[2] = {outLeft.data(), outRight.data()};
        ASSERT_EQ(instance->Render(in, out, 128), AAX_SUCCESS);
        // Halves are exact in binary, so equality holds: 0.5 * 0.5 = 0.25 on the left and -1.0 *
        // 0.5 = -0.5 on the right.
        EXPECT_EQ(outLeft[127], 0.25f);
        EXPECT_EQ(outRight[0], -0.5f);

        AAXHostState state;
        ASSERT_EQ(instance->SaveState(state), AAX_SUCCESS);
        auto fresh = AAXHostInstance::Create(*plugin, 0, *stereo, {}, &error);
        ASSERT_TRUE(fresh) << error;
        ASSERT_EQ(fresh->RestoreState(state), AAX_SUCCESS);
        AAXHostState again;
        ASSERT_EQ(fresh->SaveState(again), AAX_SUCCESS);
        // Comparing the encoded bytes also catches a chunk that is lost, reordered or padded
        // differently.
        EXPECT_EQ(again.Encode(), state.Encode());
        EXPECT_EQ(fresh->OpenView(nullptr), AAX_SUCCESS);
        EXPECT_EQ(plugin->CanUnloadNow(), AAX_ERROR_OBJECTS_ALIVE);
    }
    // Both instances died with the scope above, so nothing holds the library any more.
    EXPECT_EQ(plugin->CanUnloadNow(), AAX_SUCCESS);
}

TEST(AAXBundleLoad, PathsThatHoldNoPluginGiveAClearError) {
    std::string error;
    EXPECT_FALSE(AAXHostPlugin::Load("/no/such/Thing.aaxplugin", &error));
    EXPECT_EQ(error, "no plug-in library at /no/such/Thing.aaxplugin");

    const kxtest::ScratchFolder folder("kx-bundle-load");
    const std::string junk = folder.file("kx_not_a_library.so");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(junk) << "not a shared library";
    EXPECT_FALSE(AAXHostPlugin::Load(junk, &error));
    // A prefix test, because the text after the colon comes from the system's loader.
    EXPECT_EQ(error.rfind("cannot load " + junk + ": ", 0), 0u) << error;
}

// The bundle carries its own copy of the settings store, as the product does: a stop
// signal that the program's handler takes while that copy puts a settings file in place,
// in the writing thread or another one, waits for the rename and then ends the program,
// and no temporary is left beside the settings.
class AAXBundleSettings : public kxtest::TempHomeTest {};

TEST_F(AAXBundleSettings, AStopSignalWhileTheBundleWritesItsSettingsActsOnceTheyAreInPlace) {
    const std::string folder = home() + "/Library/Preferences";
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "taken by another thread" : "taken by the writing thread");
        const kxtest::ChildResult end = kxtest::writeSettingsStoppedBy(
            SIGTERM, otherThread, [] { kxtest::handleStopWhenLetGo(SIGTERM); }, fakeaax::bundleKeepsItsGain);
        EXPECT_EQ(end.signal, SIGTERM) << end.report;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        // Comparing the whole listing makes a leftover temporary fail the test as an extra name.
        EXPECT_EQ(names, std::vector<std::string>{std::string(fakeaax::kEffectID) + ".plist"});
        const std::string file = kxtest::readFile(macos::preferencesFile(fakeaax::kEffectID));
        const std::optional<macos::PrefDomain> written = macos::PrefDomain::parse(file.data(), file.size());
        ASSERT_TRUE(written.has_value());
        ASSERT_TRUE(written->value("gain").has_value());
        EXPECT_EQ(written->value("gain")->bytes, std::to_string(0.5f));
        // The second pass must start without the file; otherwise the first pass's settings could
        // stand in for a write that did not happen.
        std::filesystem::remove_all(folder);
    }
}
