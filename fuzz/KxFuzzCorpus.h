// Where a target works when it is started without a corpus folder: its own folder in the
// build tree, seeded from its seed folder in the source tree, which it only reads.
#pragma once

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

inline void kxUseDefaultCorpus(int* argc, char*** argv, const char* corpus, const char* seeds)
{
    const bool hasCorpus = std::any_of(*argv + 1, *argv + *argc, [](const char* a) { return a[0] != '-'; });
    if (hasCorpus)
        return;
    mkdir(corpus, 0755);
    static std::vector<char*> arguments;
    static std::string corpusFolder, seedFolder;
    corpusFolder = corpus;
    seedFolder = seeds;
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(corpusFolder.data());
    arguments.push_back(seedFolder.data());
    arguments.push_back(nullptr);
    *argc += 2;
    *argv = arguments.data();
}
