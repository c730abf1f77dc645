/*
 * Makes sound with known contents for tests. Samples from the wave generator can go to the writer,
 * which interleaves them and stores them through libsndfile, while the rate-claiming WAV is put
 * together byte by byte and returned as a string. No state is shared between calls.
 */
#include "KxAnalysedSampleFixtures.h"

#include "KxAudioFileFixtures.h"
#include "KxTestHome.h"

#include <sndfile.h>

#include <cmath>

namespace kxtest {

std::vector<float> periodicWave(std::size_t frames, unsigned period, float level)
{
    std::vector<float> x(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        // Taking n modulo period before the sine gives frames 0 and period identical values, with
        // no drift over a long signal; period must not be zero.
        const double phase = 2.0 * M_PI * static_cast<double>(n % period) / period;
        x[n] = level * static_cast<float>(0.7 * std::sin(phase) + 0.3 * std::sin(2.0 * phase + 0.5) - 0.3 * std::sin(0.5));
    }
    return x;
}

bool writeFloatAudio(const std::string& path, const std::vector<float>& left, int rate, const std::vector<float>* right)
{
    const std::size_t cut = path.rfind('/');
    // A file directly under the root, as "/a.wav", has its slash at 0 and needs no folder made.
    if (cut != std::string::npos && cut > 0)
        makeFolders(path.substr(0, cut));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = right != nullptr ? 2 : 1;
    const auto endsWith = [&](const char* ext) {
        const std::string e = ext;
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    info.format = (endsWith(".aif") || endsWith(".aiff") ? SF_FORMAT_AIFF : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<float> frames(left.size() * static_cast<std::size_t>(info.channels));
    for (std::size_t i = 0; i < left.size(); ++i) {
        // The length of left sets the frame count: a shorter right is filled up with silence, and
        // the tail of a longer one is dropped.
        if (right != nullptr) {
            frames[2 * i] = left[i];
            frames[2 * i + 1] = i < right->size() ? (*right)[i] : 0.0f;
        } else {
            frames[i] = left[i];
        }
    }
    const auto written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(left.size()));
    return sf_close(file) == 0 && written == static_cast<sf_count_t>(left.size());
}

std::string wavClaimingRate(std::uint32_t frames, std::uint32_t rate)
{
    return AudioFileBytes::wave()
        .chunk("fmt ", wavFormat(1, 1, rate, 2, 16))
        .chunk("data", std::string(static_cast<std::size_t>(frames) * 2, '\0'))
        .bytes();
}

} // namespace kxtest
