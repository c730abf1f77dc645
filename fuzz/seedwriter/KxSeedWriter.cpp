// Writes the fuzz targets' seeds from our own writers: `kx_seedwriter FOLDER`
// fills FOLDER/<target>/ (normally fuzz/seeds). Each seed is something the
// product or hostsim writes itself, in the input form its target expects.
#include "AAX_CControlChunk.h"
#include "HsAudioFile.h"
#include "KxAAXDescription.h"
#include "KxChunk.h"
#include "KxFlexEnvelope.h"
#include "KxFuzzSupport.h"
#include "KxMidiLinks.h"
#include "KxPresetRig.h"
#include "KxPresetSeeds.h"
#include "KxPresetSide.h"
#include "KxStepRowFeed.h"
#include "KxSystemInfo.h"
#include "KxUniClient.h"
#include "host/AAXHostState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Set by main before the first seed function runs; write puts each target's folder below it.
std::string root;

// Makes the target's folder when it is missing and replaces a seed of the same name. Files under
// other names stay, so a seed that is renamed here leaves its old file behind.
void write(const std::string& target, const std::string& name, const std::vector<unsigned char>& bytes)
{
    const fs::path folder = fs::path(root) / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        kxfuzz::finding("a seed could not be written");
}

// Puts one selector byte before a payload, for the targets whose input starts with a choice: 0 or
// 1 for the kind of host state, or the layer of a preset. A 100-byte preset of layer 3 becomes 101
// bytes, the first of them 3. An empty payload still gives one byte.
std::vector<unsigned char> prefixed(unsigned char first, const std::vector<unsigned char>& rest)
{
    // Sized once and filled: the optimiser warns falsely about a one-byte vector grown by insert.
    std::vector<unsigned char> bytes(rest.size() + 1);
    bytes[0] = first;
    std::copy(rest.begin(), rest.end(), bytes.begin() + 1);
    return bytes;
}

// Copies the words as they lie in memory, so the seed has this machine's byte order: on a
// little-endian one the word 1 becomes 01 00 00 00.
std::vector<unsigned char> bytesOf(const std::vector<std::uint32_t>& words)
{
    const auto* first = reinterpret_cast<const unsigned char*>(words.data());
    return std::vector<unsigned char>(first, first + words.size() * 4);
}

// A file that cannot be opened reads as empty here, with no error; callers therefore check that
// the save succeeded before they read the file back.
std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ends the run when the product refuses, so callers can use the result unchecked.
std::vector<unsigned char> chunkOf(AAX_CTypeID id)
{
    std::vector<unsigned char> bytes;
    if (kxfuzz::product().ChunkBytes(id, bytes) != AAX_SUCCESS)
        kxfuzz::finding("the product gives no state");
    return bytes;
}

// Every host parameter at a value of its own, as automation sets them.
void automateDistinct(double offset)
{
    // The identifiers are the decimal strings "0" to "116". The remainder keeps each value at 0 or
    // above and below 1: with offset 0.21, parameter 10 gets 0.21 + 1.37 = 1.58, which becomes
    // 0.58. Callers pass different offsets so that their seeds differ.
    for (int i = 0; i < 117; ++i)
        kxfuzz::product().SetParameter(std::to_string(i), std::fmod(offset + 0.137 * i, 1.0));
}

void presetReaderSeeds()
{
    for (const kxtest::PresetSeed& seed : kxtest::presetSeeds())
        write("preset_reader", seed.name, bytesOf(seed.words));
}

// The first byte tells which chunk follows: 0 for the product's own state, 1 for the control
// chunk. The reset comes first so that the "first" pair doesn't depend on which seed functions ran
// earlier.
void hostStateSeeds()
{
    kxfuzz::resetProduct();
    write("host_state", "first-state", prefixed(0, chunkOf(KxAAXDescription::kProductID)));
    write("host_state", "first-controls", prefixed(1, chunkOf(AAX_CControlChunk::kID)));
    automateDistinct(0.21);
    // The automated states are taken only after 8 x 512 = 4096 frames have been rendered with the
    // new values; an output that is not finite ends the run before they are written.
    kxfuzz::renderChecked(8, 512);
    write("host_state", "automated-state", prefixed(0, chunkOf(KxAAXDescription::kProductID)));
    write("host_state", "automated-controls", prefixed(1, chunkOf(AAX_CControlChunk::kID)));
    // Records of other layers are not product states; presetFileSeeds writes those of every layer,
    // with the layer in front.
    for (const kxtest::PresetSeed& seed : kxtest::presetSeeds())
        if (seed.layer == 0)
            write("host_state", "preset-" + seed.name, prefixed(0, bytesOf(seed.words)));
}

// hostsim's saved host states: the product's own, as hostsim's save writes them,
// and the ones its restore must refuse or take in part.
void hostStateFileSeeds()
{
    // A state without chunks counts as a failure here, so the empty one below comes only from
    // clearing a copy on purpose.
    const auto saved = [] {
        AAXHostState state;
        if (kxfuzz::product().SaveState(state) != AAX_SUCCESS || state.chunks.empty())
            kxfuzz::finding("the product saves no host state");
        return state;
    };
    kxfuzz::resetProduct();
    write("host_state_file", "first", saved().Encode());
    automateDistinct(0.37);
    kxfuzz::renderChecked(8, 512);
    // Kept unchanged as the base: each variant below is a fresh copy with one thing altered, so it
    // differs from a good state in that respect alone.
    const AAXHostState automated = saved();
    write("host_state_file", "automated", automated.Encode());
    AAXHostState controls = automated;
    std::erase_if(controls.chunks, [](const AAXHostChunk& c) { return c.id != AAX_CControlChunk::kID; });
    write("host_state_file", "controls-only", controls.Encode());
    AAXHostState none = automated;
    none.chunks.clear();
    write("host_state_file", "no-chunks", none.Encode());
    AAXHostState other = automated;
    // The chunks stay valid; only the effect they claim to belong to is different.
    other.effectID = "com.example.aax.Other";
    write("host_state_file", "another-effect", other.Encode());
}

void presetFileSeeds()
{
    kxfuzz::resetProduct();
    automateDistinct(0.43);
    KxUniClient& client = kxfuzz::productObject();
    // One scratch path serves all layers: each round saves over the file and reads it back before
    // the next.
    const std::string path = kxfuzz::privateHome() + "/seed.kxe";
    for (int layer = 0; layer < 15; ++layer) {
        if (!client.save(path.c_str(), layer, nullptr, nullptr, nullptr))
            kxfuzz::finding("the product cannot save a preset file");
        // Layer 0 gives "saved.kxe"; layer 3 gives "saved-3." and that layer's own extension. The
        // "rig-" prefix below keeps the two groups of names apart.
        const std::string name = layer == 0 ? "saved.kxe" : "saved-" + std::to_string(layer) + "." + snapshotExtension(layer);
        write("preset_file", name, prefixed(static_cast<unsigned char>(layer), fileBytes(path)));
    }
    for (const kxtest::PresetSeed& seed : kxtest::presetSeeds())
        write("preset_file", "rig-" + seed.name, prefixed(static_cast<unsigned char>(seed.layer), bytesOf(seed.words)));
}

void midiMapSeeds()
{
    const std::string path = kxfuzz::privateHome() + "/seed.kxm";
    KxLinkLists links;
    // Holds links by reference, so each call saves the lists as they stand then. The empty map
    // must therefore be saved before any list is filled.
    const auto save = [&](const char* name) {
        if (!KxMidiLinks::saveMapFile(path.c_str(), links))
            kxfuzz::finding("the map cannot be saved");
        write("midi_map", name, fileBytes(path));
    };
    save("empty.kxm");
    links[1] = {{12, 0}, {40, 2}};
    links[7] = {{72, 0}};
    links[74] = {{44, 0}, {-1, 3}};
    save("few.kxm");
    // Assigns every list anew, so nothing of the "few" map remains. The remainders keep the first
    // number in 0 to 116 and the second in 0 to 3: controller 74 gets {74, 2}.
    for (std::size_t c = 0; c < kControllerCount; ++c)
        links[c] = {{static_cast<short>(c % 117), static_cast<short>(c % 4)}};
    save("every-controller.kxm");
}

void hostsimAudioSeeds()
{
    const std::string path = kxfuzz::privateHome() + "/seed";
    hostsim::HsAudio audio;
    audio.sampleRate = 44100.0;
    audio.channels.assign(2, std::vector<float>(300));
    // A sine on the left and a square wave on the right, 25 frames up and 25 down, which makes six
    // periods in 300 frames. The unlike channels make a swap visible.
    for (std::size_t i = 0; i < 300; ++i) {
        audio.channels[0][i] = 0.5f * std::sin(0.06f * static_cast<float>(i));
        audio.channels[1][i] = i % 50 < 25 ? 0.25f : -0.25f;
    }
    const auto save = [&](const char* extension, const char* name) {
        std::string error;
        if (!hostsim::writeAudioFile(path + extension, audio, &error))
            kxfuzz::finding(error.c_str());
        write("hostsim_audio", name, fileBytes(path + extension));
    };
    save(".wav", "stereo-float.wav");
    save(".aiff", "stereo-24.aiff");
    save(".flac", "stereo-24.flac");
    // Drops the square wave and keeps the sine; the later files are mono at half the rate.
    audio.channels.resize(1);
    audio.sampleRate = 22050.0;
    save(".wav", "mono-float.wav");
    // Set after the clean mono file is saved. The third value is finite but close to the largest
    // float, so doubling it overflows.
    audio.channels[0][10] = std::numeric_limits<float>::quiet_NaN();
    audio.channels[0][20] = std::numeric_limits<float>::infinity();
    audio.channels[0][30] = 3.0e38f;
    save(".wav", "mono-not-finite.wav");
}

// Blocks of the button and list step rows, as their own write makes them.
void stepRowSeeds()
{
    for (const kxtest::StepRowSeed& seed : kxtest::stepRowSeeds())
        write("step_rows", seed.name, bytesOf(seed.words));
}

// Envelope bodies as the envelope writes them: the default envelope, one grown
// to the editing limit, one with every flag and a changed grid, and one cut down
// to three points.
void envelopeSeeds()
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    // Declared before the envelope, which keeps a pointer to it, so that it outlives the envelope.
    float beat = 120.0f;
    const auto save = [](KxFlexEnvelope& envelope, const char* name) {
        KxChunk chunk;
        // Six words and three more for each point: three points take 15 words, or 60 bytes. The
        // check after the write wants exactly this size, so a change to the body's layout must
        // change this sum too.
        chunk.allocateWords(static_cast<std::uint32_t>(6 + 3 * envelope.numPoints));
        chunk.countOnly = false;
        envelope.savetochunk(chunk);
        if (chunk.hasError() || chunk.pos != chunk.capacityWords())
            kxfuzz::finding("an envelope body could not be written");
        write("envelope", name, std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(chunk.words),
                                                           reinterpret_cast<const unsigned char*>(chunk.words) + chunk.pos * 4));
    };
    KxFlexEnvelope envelope(info);
    save(envelope, "default");
    // Runs until the point count reaches the limit, not for a set number of inserts. Positions go
    // up by 20 and the values follow them: 1601 gives 0.601, 1621 gives 0.621.
    for (long p = 1601; envelope.numPoints < KxFlexEnvelope::kMaxPoints; p += 20)
        envelope.insertpoint(p, static_cast<float>(p % 1000) / 1000.0f);
    save(envelope, "sixty-three-points");
    envelope.reset();
    envelope.beatLength = &beat;
    // Sets bits 0 to 8, 10 and 11, and leaves bit 9 clear.
    envelope.flags = 0xDFF;
    envelope.resyncTo(0.25f);
    envelope.insertpoint(500, 0.3f);
    envelope.setSlopeRelativ(2, 0.95f);
    envelope.sustainStart = envelope.sustainEnd = -1;
    save(envelope, "every-flag-quarter-grid");
    envelope.reset();
    envelope.sustainStart = envelope.sustainEnd = -1;
    envelope.removepoint(1);
    save(envelope, "three-points");
}

} // namespace

// The functions that take states from the product reset it themselves, so their order is free. The
// first failure aborts, and seeds written until then stay in the folder.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
        return 2;
    }
    root = argv[1];
    presetReaderSeeds();
    hostStateSeeds();
    hostStateFileSeeds();
    presetFileSeeds();
    midiMapSeeds();
    hostsimAudioSeeds();
    stepRowSeeds();
    envelopeSeeds();
    return 0;
}
