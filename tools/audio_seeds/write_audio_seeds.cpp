// Writes the seeds of the audio-file fuzz targets: a short file in every layout
// libsndfile writes for the media tests with the 16-bit stereo WAV and AIFF files
// of our own writer; and, for the older class, its 16- and 24-bit WAV and AIFF
// layouts at the AIFF rates it knows with two files of its own writer. Run from
// the build folder:
//   tests/write_audio_seeds <source>/fuzz/seeds/audio_files [<source>/fuzz/seeds/audiofile_older]
#include "KxAudioFileFixtures.h"
#include "KxAudioFiles.h"
#include "KxAudiofile.h"

#include <sndfile.h>

#include <cstdio>
#include <string>

namespace {

void ramp(float* left, float* right, int n) {
    for (int i = 0; i < n; ++i) {
        left[i] = static_cast<float>(i - n / 2) / static_cast<float>(n / 2);
        right[i] = -left[i];
    }
}

int writeOlderSeeds(const std::string& folder) {
    int failures = 0;
    for (int bits : {16, 24})
        for (int channels : {1, 2}) {
            const int encoding = bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
            const std::string stem = folder + "/" + std::to_string(bits) + (channels == 1 ? "_mono" : "_stereo");
            const kxtest::SndfileLayout wav{"wav", ".wav", SF_FORMAT_WAV | encoding, channels, 0, 1.0f};
            if (!kxtest::writeWithSndfile(stem + ".wav", wav, 24)) ++failures;
            for (int rate : {44100, 48000, 22050, 88200, 96000}) {
                const kxtest::SndfileLayout aiff{"aif", ".aif", SF_FORMAT_AIFF | encoding, channels, 0, 1.0f};
                if (!kxtest::writeWithSndfile(stem + "_" + std::to_string(rate) + ".aif", aiff, 24, rate)) ++failures;
            }
        }
    for (const char* name : {"/ours_16_stereo.wav", "/ours_16_stereo.aif"}) {
        float left[24], right[24];
        ramp(left, right, 24);
        KxAudiofile file(48000);
        if (file.openafwrite((folder + name).c_str()) != 1 || file.writefloat(left, right, 24) != 1) ++failures;
    }
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [<older class folder>]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int failures = 0;
    for (const kxtest::SndfileLayout& layout : kxtest::sndfileLayouts()) {
        if (!kxtest::writeWithSndfile(folder + "/" + layout.name + layout.extension, layout, 24)) ++failures;
    }
    for (const char* name : {"/ours_16_stereo.wav", "/ours_16_stereo.aif"}) {
        float left[24], right[24];
        ramp(left, right, 24);
        float* lr[2] = {left, right};
        KxAudioFiles files;
        if (!files.writeFile((folder + name).c_str(), 24, 44100, 9) || !files.audioFile->setData(lr, 24, true)) ++failures;
    }
    if (argc == 3) failures += writeOlderSeeds(argv[2]);
    return failures ? 1 : 0;
}
