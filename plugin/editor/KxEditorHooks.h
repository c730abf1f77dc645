// Free functions beside the editor's host hooks.
#pragma once

#include <optional>
#include <string>

// [main thread] The manual folder the editor's help hook opens: the folder of the preference
// "installpath" followed by "Manual/" (one "/" between them); none when the key is missing.
std::optional<std::string> helpFolder();

// A hook of older hosts' update check; nothing to do in this product.
void checkForUpdatesOld();
