#include "KxEncodedAudioFixtures.h"

#include "KxSignals.h"

#include <sndfile.h>

#include <vector>

namespace kxtest {

int encodedFormatFor(const std::string& extension) {
    if (extension == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (extension == ".mp3") return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    if (extension == ".ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    return 0;
}

bool canEncode(int format) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = format;
    return format != 0 && sf_format_check(&info) != 0;
}

bool writeEncodedSine(const std::string& path, const EncodedSine& s) {
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = s.channels;
    info.format = s.format;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf) return false;
    const Signal mono = sine(static_cast<size_t>(s.frames), s.hz, s.rate, s.amplitude);
    const auto channels = static_cast<size_t>(s.channels);
    std::vector<float> interleaved(mono.size() * channels);
    for (size_t i = 0; i < mono.size(); ++i)
        for (size_t c = 0; c < channels; ++c) interleaved[i * channels + c] = mono[i];
    const sf_count_t written = sf_writef_float(sf, interleaved.data(), s.frames);
    return sf_close(sf) == 0 && written == s.frames;
}

} // namespace kxtest
