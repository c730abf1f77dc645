// The fake effect's bundle loaded as the stand-in host loads a plug-in, and made to keep
// its gain in its settings: a settings write by the bundle's own copy of the platform,
// which holds the stop signals while it puts the file in place.
#pragma once

namespace fakeaax {

// The bundle the platform tests build.
inline constexpr const char* kBundle = KX_FAKE_AAX_BUNDLE;

// [main thread] Loads the bundle, makes an instance and has it keep a gain of 0.5 in its
// settings; false when the bundle or the instance could not be had. The bundle is unloaded
// again before it returns.
bool bundleKeepsItsGain();

} // namespace fakeaax
