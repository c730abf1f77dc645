// What the slice-chunk fuzz target, its seed writer and the slice sampler's tests
// share: the fixture tree (samples written by our own WAV and AIFF writers under a
// samples folder and a user preset folder), the chunk record builder, and the check
// that slots and shared entries agree on who uses what. One fuzz input is the
// chunk's bytes.
#pragma once

#include "KxAudioFiles.h"
#include "KxSliceSampler.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kxslicechunk {

constexpr unsigned kFrames = 1000;
constexpr unsigned kRate = 8000;

inline bool writeSample(const std::string& path, float pitch)
{
    std::vector<float> left(kFrames), right(kFrames);
    for (unsigned i = 0; i < kFrames; ++i) {
        left[i] = 0.5f * std::sin(pitch * static_cast<float>(i));
        right[i] = -left[i];
    }
    float* lr[2] = {left.data(), right.data()};
    KxAudioFiles files;
    return files.writeFile(path.c_str(), kFrames, kRate, 10) && files.audioFile->setData(lr, kFrames, true);
}

// The tree under root: samples/s.wav, samples/sub/t.aif, user/deep/m.wav. True when
// every file was written.
inline bool writeFixtureTree(const std::string& root)
{
    for (const char* folder : {"", "/samples", "/samples/sub", "/user", "/user/deep"})
        mkdir((root + folder).c_str(), 0700);
    bool ok = true;
    float pitch = 0.05f;
    for (const char* file : {"/samples/s.wav", "/samples/sub/t.aif", "/user/deep/m.wav"}) {
        ok = writeSample(root + file, pitch) && ok;
        pitch *= 1.7f;
    }
    return ok;
}

inline void addString(std::vector<uint32_t>& words, const std::string& text)
{
    words.push_back(static_cast<uint32_t>(text.size()));
    std::string padded = text;
    padded.resize((text.size() + 3) / 4 * 4, '\0');
    for (std::size_t at = 0; at < padded.size(); at += 4) {
        uint32_t word = 0;
        std::memcpy(&word, padded.data() + at, 4);
        words.push_back(word);
    }
}

// One slot's record as the sampler stores it.
struct SlotRecord {
    std::vector<uint32_t> markers = std::vector<uint32_t>(17, 0);
    uint32_t count = 0;
    int32_t start = 0;
    int32_t end = 0;
    std::string path = "empty";
    std::string data;
};

// A chunk of the given version with these records first and empty slots after.
inline std::vector<uint32_t> record(uint32_t version, const std::vector<SlotRecord>& slots,
                                    uint32_t magic = KxSliceSampler::kMagic)
{
    std::vector<uint32_t> words = {magic, version};
    for (int s = 0; s < KxSliceSampler::kSlots; ++s) {
        const SlotRecord r = s < static_cast<int>(slots.size()) ? slots[static_cast<std::size_t>(s)] : SlotRecord{};
        words.insert(words.end(), r.markers.begin(), r.markers.end());
        words.push_back(r.count);
        if (version >= 3) {
            words.push_back(static_cast<uint32_t>(r.start));
            words.push_back(static_cast<uint32_t>(r.end));
        }
        addString(words, r.path);
        if (version >= 4 && r.path != "empty")
            addString(words, r.data);
    }
    return words;
}

// Empty when every entry's use count equals the slots that refer to it, every slot
// names a live entry or none, a loaded slot's length is its entry's and no marker
// count passes 17; otherwise what is wrong.
inline std::string inconsistency(const KxSliceSampler& s)
{
    int uses[KxSliceSampler::kSlots] = {};
    for (int slot = 0; slot < KxSliceSampler::kSlots; ++slot) {
        const std::string at = "slot " + std::to_string(slot);
        if (s.markerCount[slot] > 17)
            return at + " counts " + std::to_string(s.markerCount[slot]) + " markers";
        const uint64_t e = s.audioIndex[slot];
        if (e == KxSliceSampler::kNoEntry || e == KxSliceSampler::kUnsetEntry) {
            if (s.slotLoaded[slot].load())
                return at + " is loaded without an entry";
            continue;
        }
        if (e >= static_cast<uint64_t>(KxSliceSampler::kSlots))
            return at + " names entry " + std::to_string(e);
        if (s.audioEntries[e].left == nullptr || s.audioEntries[e].right == nullptr)
            return at + " names the free entry " + std::to_string(e);
        if (s.slotLoaded[slot].load() && s.slotLength[slot] != s.audioEntries[e].frames)
            return at + " has length " + std::to_string(s.slotLength[slot]) + ", its entry "
                   + std::to_string(s.audioEntries[e].frames);
        ++uses[e];
    }
    for (int e = 0; e < KxSliceSampler::kSlots; ++e) {
        const KxSliceAudioData& entry = s.audioEntries[e];
        if (entry.useCount != uses[e])
            return "entry " + std::to_string(e) + " counts " + std::to_string(entry.useCount) + ", used by "
                   + std::to_string(uses[e]);
        if (entry.useCount == 0 && (entry.left != nullptr || !entry.name.empty()))
            return "entry " + std::to_string(e) + " is unused but holds " + entry.name;
    }
    return {};
}

} // namespace kxslicechunk
