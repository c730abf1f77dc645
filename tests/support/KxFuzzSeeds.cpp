/*
 * Compares the seed files stored for a fuzz target with freshly generated ones, and rewrites the
 * stored ones first when KX_WRITE_FUZZ_SEEDS is set. Both sides are sorted by name, so neither
 * directory order nor the order of generation matters.
 */
#include "KxFuzzSeeds.h"

#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kxtest {

namespace {

std::string seedFolder(const std::string& target) { return std::string(KX_FUZZ_SEEDS) + "/" + target; }

} // namespace

std::vector<SeedFile> readSeeds(const std::string& target) {
    std::vector<SeedFile> seeds;
    std::error_code ec;
    // The error code keeps a missing folder from throwing; it simply yields no seeds.
    for (const auto& e : std::filesystem::directory_iterator(seedFolder(target), ec))
        if (e.is_regular_file()) seeds.push_back({e.path().filename().string(), readFile(e.path().string())});
    std::sort(seeds.begin(), seeds.end(), [](const SeedFile& a, const SeedFile& b) { return a.name < b.name; });
    return seeds;
}

void expectSeedsAre(const std::string& target, const std::vector<SeedFile>& fresh) {
    // Only the presence of the variable counts, so even a value of 0 rewrites the folder.
    if (std::getenv("KX_WRITE_FUZZ_SEEDS") != nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(seedFolder(target), ec);
        for (const SeedFile& seed : fresh) ASSERT_TRUE(writeFile(seedFolder(target) + "/" + seed.name, seed.bytes));
    }
    std::vector<SeedFile> sorted = fresh;
    std::sort(sorted.begin(), sorted.end(), [](const SeedFile& a, const SeedFile& b) { return a.name < b.name; });
    const std::vector<SeedFile> committed = readSeeds(target);
    // An assertion rather than an expectation: it leaves the function on a mismatch, so the loop
    // below never indexes past the shorter list.
    ASSERT_EQ(committed.size(), sorted.size()) << "run the test with KX_WRITE_FUZZ_SEEDS=1 to write the seeds";
    for (size_t k = 0; k < sorted.size(); ++k) {
        EXPECT_EQ(committed[k].name, sorted[k].name);
        EXPECT_TRUE(committed[k].bytes == sorted[k].bytes) << sorted[k].name << " is not what our writers write";
    }
}

} // namespace kxtest
