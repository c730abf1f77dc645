/*
 * Loads the bundle, makes a stereo instance and drives it with two parameter writes.
 */
#include "FakeAAXBundleSettings.h"

#include "FakeAAXEffect.h"
#include "host/AAXHostInstance.h"
#include "host/AAXHostPlugin.h"

#include <optional>
#include <string>

namespace fakeaax {

bool bundleKeepsItsGain() {
    std::string error;
    auto plugin = AAXHostPlugin::Load(kBundle, &error);
    const auto stereo = plugin ? plugin->FindComponent(0, AAX_eStemFormat_Stereo) : std::nullopt;
    auto instance = stereo ? AAXHostInstance::Create(*plugin, 0, *stereo, {}, &error) : nullptr;
    if (!instance) return false;
    // The gain goes first, since the effect writes out whatever gain it holds when kRememberID is
    // updated.
    instance->SetParameter(kGainID, 0.5);
    instance->SetParameter(kRememberID, 1.0);
    return true;
}

} // namespace fakeaax
