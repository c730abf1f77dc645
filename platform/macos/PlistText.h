// The text form of a preference domain's file: a property-list dictionary of
// keys to strings (texts, integers as decimal text) and data (base64).
#pragma once

#include "CFPreferences.h"

#include <map>
#include <string>

namespace macos {

using PlistDict = std::map<std::string, PrefValue>;

// [any thread] The file text of a dictionary.
std::string formatPlist(const PlistDict& dict);
// [any thread] Reads the entries of a file text into dict; false when the text
// is not such a dictionary (the entries read before the fault are kept).
bool parsePlist(const std::string& text, PlistDict& dict);

} // namespace macos
