/*
 * Lists a folder's entry names in sorted order for comparison; a folder that cannot be opened
 * gives an empty list.
 */
#include "KxBrowserFixture.h"

#include <algorithm>
#include <filesystem>

namespace kxtest {

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kxtest
