// Writes the NKS fuzz target's seeds (fuzz/seeds/nks) with our own writer: a bare
// sound, a full one with types and pages, and one with an odd state block.
#include "KxChunkNKS.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int failures = 0;
    {
        KxChunkNKS bare(nullptr, 0, 1);
        bare.soundInfo.name = "Bare";
        failures += bare.writeNKS((folder + "/bare.nksf").c_str()) ? 0 : 1;
    }
    {
        std::vector<unsigned char> state(300, 0x5A);
        KxChunkNKS full(state.data(), static_cast<unsigned>(state.size()), 0x4B785A54);
        full.soundInfo = {"Author", "Full", "A comment", "Quintavelle", "FX", "uuid-1",
                          {"Zelvatrem", "Factory"}, {{"Drums", {"Kick", "Snare"}}, {"Glitch", {}}}, {"Live"}};
        for (unsigned i = 0; i < 9; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "P%u", i);
            full.assignments.push_back({i, name, i == 0 ? "Main" : "", true, false});
        }
        failures += full.writeNKS((folder + "/full.nksf").c_str()) ? 0 : 1;
    }
    {
        unsigned char odd[7] = {1, 2, 3, 4, 5, 6, 7};
        KxChunkNKS padded(odd, 7, 2);
        padded.soundInfo.name = "Odd";
        padded.soundInfo.vendor = "V";
        failures += padded.writeNKS((folder + "/odd.nksf").c_str()) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
