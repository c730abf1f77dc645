// The seed corpora of the fuzz targets (fuzz/seeds/<target>/) as ordinary test data: the
// tests run every seed through what its target fuzzes, and check that the committed seeds
// are what our own writers write today. Setting KX_WRITE_FUZZ_SEEDS in the environment
// makes that check write the seeds instead: that is how they are made.
#pragma once

#include <string>
#include <vector>

namespace kxtest {

struct SeedFile {
    std::string name;
    std::string bytes;
};

// Every file of the target's seed folder, ordered by name.
std::vector<SeedFile> readSeeds(const std::string& target);
// Expects the target's seed folder to hold exactly these files (or writes them, see above).
void expectSeedsAre(const std::string& target, const std::vector<SeedFile>& fresh);

} // namespace kxtest
