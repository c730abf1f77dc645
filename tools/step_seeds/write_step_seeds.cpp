// Writes the seeds of the step-data fuzz target: records of the poly matrix, mono
// matrix and glide table as our own writers make them. Run from the build folder:
//   tests/write_step_seeds <source>/fuzz/seeds/step_data
#include "KxStepDataFeed.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    int failures = 0;
    for (const kxtest::StepDataSeed& seed : kxtest::stepDataSeeds()) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(seed.words.data(), 4, seed.words.size(), f) != seed.words.size())
            ++failures;
        if (f && std::fclose(f) != 0)
            ++failures;
    }
    return failures ? 1 : 0;
}
