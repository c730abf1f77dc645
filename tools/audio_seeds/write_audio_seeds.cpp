// Writes the seeds of the audio-file fuzz target: a short file in every layout
// libsndfile writes for the media tests, and the 16-bit stereo WAV and AIFF files
// of our own writer. Run from the build folder:
//   tests/write_audio_seeds <source>/fuzz/seeds/audio_files
#include "KxAudioFileFixtures.h"
#include "KxAudioFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int failures = 0;
    for (const kxtest::SndfileLayout& layout : kxtest::sndfileLayouts()) {
        if (!kxtest::writeWithSndfile(folder + "/" + layout.name + layout.extension, layout, 24)) ++failures;
    }
    for (const char* name : {"/ours_16_stereo.wav", "/ours_16_stereo.aif"}) {
        float left[24], right[24];
        for (int i = 0; i < 24; ++i) {
            left[i] = static_cast<float>(i - 12) / 12.0f;
            right[i] = -left[i];
        }
        float* lr[2] = {left, right};
        KxAudioFiles files;
        if (!files.writeFile((folder + name).c_str(), 24, 44100, 9) || !files.audioFile->setData(lr, 24, true)) ++failures;
    }
    return failures ? 1 : 0;
}
