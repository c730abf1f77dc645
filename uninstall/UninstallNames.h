// The names every path and text of the uninstaller is made of. The
// uninstaller shares no code with the plug-in: its preference domain is
// written out here and a test holds it equal to the settings store's.
#pragma once

#include <cstddef>

namespace uninstall {

inline constexpr const char* kProductName = "Zelvatrem";
inline constexpr const char* kMakerFolder = "Quintavelle";
inline constexpr const char* kPreferenceDomain = "com.quintavelle.Zelvatrem";
inline constexpr const char* kInstrumentsPathKey = "InstrumentsPath";
// Paths are formatted into a buffer of this size; one that does not fit is never acted on.
inline constexpr std::size_t kPathCapacity = 256;

} // namespace uninstall
