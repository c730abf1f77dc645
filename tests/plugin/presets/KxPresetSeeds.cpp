/*
 * Produces the preset bodies that the tests and the fuzz target load. Most are saved from one
 * filled rig through its host, so they follow the current writer. The compressed ones repack two
 * of those, and the older revisions are put together word by word. Both of these builders fill in
 * the first word, the total word count, last.
 */
#include "KxPresetSeeds.h"

#include "KxPresetRig.h"

#include "KxChunk.h"
#include "KxCompression.h"
#include "KxPresetDescription.h"

#include <cstring>

namespace kxtest {

// bodyStart must be at least 5, so that the type word lies in the copied part, and no more than
// the size of plain, or the subtraction wraps.
std::vector<std::uint32_t> compressedBody(const std::vector<std::uint32_t>& plain, std::size_t bodyStart)
{
    std::vector<unsigned char> stream;
    const std::size_t bodyBytes = (plain.size() - bodyStart) * 4;
    compress_memory(plain.data() + bodyStart, bodyBytes, stream);
    std::vector<std::uint32_t> out(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(bodyStart));
    out[4] = plain[4] == KxChunk::kTypeWithDescription ? KxChunk::kTypeCompressedWithDescription
                                                        : KxChunk::kTypeCompressed;
    out.push_back(static_cast<std::uint32_t>(bodyBytes));
    // Rounds up to whole words with zero padding: a 10-byte stream takes three words, the last two
    // bytes zero.
    std::vector<std::uint32_t> packed((stream.size() + 3) / 4, 0);
    std::memcpy(packed.data(), stream.data(), stream.size());
    out.insert(out.end(), packed.begin(), packed.end());
    out[0] = static_cast<std::uint32_t>(out.size());
    return out;
}

namespace {

// A revision-1 body (no product code, one-word links) and a revision-5 body with extras 19.
std::vector<std::uint32_t> olderBody(PresetRig& rig, int revision, int extras)
{
    std::vector<std::uint32_t> w{0, 9, 0x42F00000u, 0x472C4400u, KxChunk::kTypePlain, 5, 1,
                                 static_cast<std::uint32_t>(revision)};
    if (revision >= 2)
        w.push_back(110108);
    for (KxParameterObject* p : rig.model.layerParameters[0])
        if (p->value) {
            // Three words a record until the body passes 40 words: starting from 8 or 9, that
            // takes eleven records, if the layer has so many floats.
            w.insert(w.end(), {static_cast<std::uint32_t>(p->snapId), 1, 0x3E800000u});
            if (w.size() > 40)
                break;
        }
    w.insert(w.end(), {0xFFFFFFFFu, 3, 17});
    if (revision >= 3)
        w.push_back(2);
    w.insert(w.end(), {0xFFFFFFFEu, 0xFFFFFFFDu, 1, 3, 0x0064646Fu, static_cast<std::uint32_t>(extras)});
    // The tests from here on add their words in reading order: extras 19 at revision 5 adds eight,
    // 22 at revision 7 adds ten, 0 at revision 1 none.
    if (extras >= 10)
        w.insert(w.end(), {4, 1});
    if (extras >= 14)
        w.insert(w.end(), {0, 0xFFFFFFFCu});
    if (extras >= 15)
        w.insert(w.end(), {0, 0});
    w.insert(w.end(), {66, 1, 670000});
    if (extras >= 16 && extras <= 21)
        w.insert(w.end(), {1, 0x78});
    if (extras >= 20 || revision >= 6)
        w.insert(w.end(), {2620000, 1, 0x79, 2620001});
    w[0] = static_cast<std::uint32_t>(w.size());
    return w;
}

} // namespace

std::vector<PresetSeed> presetSeeds()
{
    PresetRig rig;
    rig.fillDistinct(0.27f);
    rig.links[1] = {{12, 0}, {40, 2}};
    rig.links[74] = {{-1, 3}};
    rig.links[128] = {{101, 0}};
    rig.model.layerPresetNames = {"Seed", "Loop", "", "Scratch", "Rev", "Vinyl", "Tonal", "Stutter",
                                  "Crush", "Filter", "Phaser", "Chorus", "Delay", "Reverb", "X-Loop"};
    KxPresetDescription description;
    description.author = "Seeder";
    description.tag1 = "PAD";
    description.folder = "Factory";
    KxChunk block;
    description.addToChunk(block);
    // A scratch copy of the description gives its length in words, so that packing starts right
    // behind it.
    const std::size_t described = KxChunk::kHeaderWords + block.pos;

    std::vector<PresetSeed> seeds;
    seeds.push_back({"whole.kxe", 0, rig.savedWords(0)});
    seeds.push_back({"described.kxe", 0, rig.savedWords(0, &description)});
    // Takes the plain forms by index, so they have to stay the first two seeds.
    seeds.push_back({"compressed.kxe", 0, compressedBody(seeds[0].words, KxChunk::kHeaderWords)});
    seeds.push_back({"compressed-described.kxe", 0, compressedBody(seeds[1].words, described)});
    for (int layer = 1; layer < 15; ++layer)
        seeds.push_back({"snapshot-" + std::to_string(layer) + ".kxs", layer, rig.savedWords(layer)});
    // The cut test skips revisions 1 and 5 by these names, and another test expects 21 seeds in
    // all, so change them together.
    seeds.push_back({"revision-1.kxe", 0, olderBody(rig, 1, 0)});
    seeds.push_back({"revision-5.kxe", 0, olderBody(rig, 5, 19)});
    seeds.push_back({"revision-7.kxe", 0, olderBody(rig, 7, 22)});
    return seeds;
}

} // namespace kxtest
