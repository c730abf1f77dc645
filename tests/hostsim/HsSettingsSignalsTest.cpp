// A stop signal hostsim takes while the plug-in it runs writes its settings: the settings
// store inside the bundle holds the signal from its temporary's creation to its rename,
// hostsim's handler lets it wait there, and once the settings are in place hostsim
// removes its own new files and ends as the signal would. Nothing is left behind: no new
// file of hostsim's, no temporary beside the settings.
#include "CFPreferences.h"
#include "HsPendingFile.h"
#include "HsRun.h"
#include "HsTemporaryName.h"
#include "KxStoppedSettingsWrite.h"
#include "KxTestHome.h"
#include "PrefDomain.h"
#include "host/AAXHostInstance.h"
#include "host/AAXHostPlugin.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The fake effect keeps its gain in its settings when this parameter is updated.
const std::string kFakeDomain = "com.example.aax.FakeGain";

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class HsSettingsSignalsTest : public kxtest::TempHomeTest {};

} // namespace

TEST_F(HsSettingsSignalsTest, AStopSignalWhileThePluginWritesItsSettingsEndsTheRunOnceTheyAreInPlace) {
    const std::string outputs = homeFile("outputs");
    const std::string settings = homeFile("Library/Preferences");
    fs::create_directories(outputs);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const bool otherThread : {false, true}) {
            SCOPED_TRACE(std::string(sigabbrev_np(signal)) + (otherThread ? ", taken by another thread" : ""));
            const kxtest::ChildResult end = kxtest::writeSettingsStoppedBy(
                signal, otherThread, [] { hostsim::installStopHandlers(); },
                [&] {
                    std::string error;
                    hostsim::HsPendingFile output(outputs + "/out.wav");
                    auto plugin = AAXHostPlugin::Load(KX_FAKE_AAX_BUNDLE, &error);
                    const auto stereo = plugin ? plugin->FindComponent(0, AAX_eStemFormat_Stereo) : std::nullopt;
                    auto instance = stereo ? AAXHostInstance::Create(*plugin, 0, *stereo, {}, &error) : nullptr;
                    if (!output.create(&error) || !instance) return false;
                    instance->SetParameter("gain", 0.5);
                    instance->SetParameter("remember", 1.0);
                    return true;
                });
            EXPECT_EQ(end.signal, signal) << end.report;
            EXPECT_EQ(namesIn(outputs), std::vector<std::string>{});
            EXPECT_EQ(namesIn(settings), std::vector<std::string>{kFakeDomain + ".plist"});
            const std::string file = kxtest::readFile(settings + "/" + kFakeDomain + ".plist");
            const std::optional<macos::PrefDomain> written = macos::PrefDomain::parse(file.data(), file.size());
            ASSERT_TRUE(written.has_value());
            ASSERT_TRUE(written->value("gain").has_value());
            EXPECT_EQ(written->value("gain")->bytes, std::to_string(0.5f));
            fs::remove_all(settings);
        }
    }
}

// A run that makes no output of its own (here --list-params, whose plug-in writes its
// settings as it starts) still catches the stop signals from its start: the settings are
// put in place first, and nothing is left beside them.
TEST_F(HsSettingsSignalsTest, ARunThatWritesNoOutputStillLeavesNoTemporaryBesideTheSettings) {
    const std::string settings = homeFile("Library/Preferences");
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const bool otherThread : {false, true}) {
            SCOPED_TRACE(std::string(sigabbrev_np(signal)) + (otherThread ? ", taken by another thread" : ""));
            const kxtest::ChildResult end = kxtest::writeSettingsStoppedBy(
                signal, otherThread, [] {},
                [] {
                    std::ostringstream out, err;
                    return hostsim::run({"--plugin", KX_ZELVATREM_BUNDLE, "--list-params"}, "", nullptr, out, err) ==
                           0;
                });
            EXPECT_EQ(end.signal, signal) << end.report;
            EXPECT_EQ(namesIn(settings), std::vector<std::string>{"com.quintavelle.Zelvatrem.plist"});
            fs::remove_all(settings);
        }
    }
}
