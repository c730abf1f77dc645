// Start-up shared by the fuzz targets that feed their bytes through files: a
// private scratch folder per process (in memory where the machine offers it, in
// the temporary folder TMPDIR names where that is set), removed at exit, and the
// committed seeds added as a corpus when the command line names none.
#pragma once

#include "KxFuzzCorpus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kxfuzz {

inline std::string& scratch() {
    static std::string folder;
    return folder;
}

inline std::vector<std::string>& scratchFiles() {
    static std::vector<std::string> names;
    return names;
}

// [main thread] Makes the scratch folder for the given file names and, without a
// corpus on the command line, adds corpus and seeds to the arguments.
inline void start(int* argc, char*** argv, const char* tag, std::vector<std::string> files, const char* corpus,
                  const char* seeds) {
    const char* named = std::getenv("TMPDIR");
    struct stat shm {};
    const bool memory = (named == nullptr || *named == '\0') && stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode);
    const std::filesystem::path folder =
        memory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (folder / (std::string(tag) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) {
        scratch() = pattern;
        scratchFiles() = std::move(files);
        std::atexit([] {
            for (const std::string& name : scratchFiles()) std::remove((scratch() + name).c_str());
            rmdir(scratch().c_str());
        });
    }
    kxUseDefaultCorpus(argc, argv, corpus, seeds);
}

} // namespace kxfuzz
