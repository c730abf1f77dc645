// Writes the seeds of the decoder fuzz target (fuzz/seeds/audio_decoder): FLAC
// files of hostsim's writer, among them copies that declare no length (as a
// streamed FLAC does) or claim far more frames than they hold; Ogg Vorbis, Opus and
// MP3 from the test fixtures' encoder; a short file in every other layout the
// fixtures' libsndfile writer makes that only the decoder reads; and a float WAV
// with NaN and infinite samples; FLAC of silence that decodes to more frames than the
// target's memory budget takes, at its own rate or only once converted, as a
// decompression bomb is. Each file follows the selector byte that names its
// ending and the rate asked for (fuzz/KxDecoderInput.h). Run from the build folder:
//   tests/write_decoder_seeds <source>/fuzz/seeds/audio_decoder
#include "HsAudioFile.h"
#include "KxAudioFileFixtures.h"
#include "KxDecoderInput.h"
#include "KxEncodedAudioFixtures.h"
#include "KxSilentFlac.h"
#include "KxTestHome.h"

#include <sndfile.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using kxdecoder::Rate;

std::string folder;
std::string scratch;
int failures = 0;

std::size_t endingIndex(const char* ending) {
    for (std::size_t k = 0; k < kxdecoder::kEndingCount; ++k)
        if (std::strcmp(kxdecoder::kEndings[k], ending) == 0) return k;
    std::fprintf(stderr, "no ending %s\n", ending);
    ++failures;
    return 0;
}

// Stores the file at path as the seed name, after its selector byte.
void seed(const std::string& name, const std::string& path, const char* ending, Rate rate) {
    const std::string bytes = kxtest::readFile(path);
    if (bytes.empty() || !kxtest::writeFile(folder + "/" + name,
                                            kxdecoder::input(kxdecoder::selector(endingIndex(ending), rate), bytes))) {
        std::fprintf(stderr, "cannot write the seed %s\n", name.c_str());
        ++failures;
    }
}

void hostsimFlacs() {
    hostsim::HsAudio audio;
    audio.sampleRate = 44100.0;
    audio.channels.assign(2, std::vector<float>(600));
    for (std::size_t i = 0; i < 600; ++i) {
        audio.channels[0][i] = 0.5f * std::sin(0.06f * static_cast<float>(i));
        audio.channels[1][i] = i % 50 < 25 ? 0.25f : -0.25f;
    }
    const std::string stereo = scratch + "/stereo.flac";
    std::string error;
    if (!hostsim::writeAudioFile(stereo, audio, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        ++failures;
        return;
    }
    seed("flac-24-stereo", stereo, ".flac", Rate::Own);
    seed("flac-24-stereo-twice-the-rate", stereo, ".flac", Rate::TwiceOwn);
    audio.channels.resize(1);
    audio.sampleRate = 22050.0;
    const std::string mono = scratch + "/mono.flac";
    if (!hostsim::writeAudioFile(mono, audio, &error, hostsim::HsBits::k16)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        ++failures;
        return;
    }
    seed("flac-16-mono", mono, ".flac", Rate::Own);
    // A streamed FLAC declares no length; a damaged one claims what it likes.
    const struct {
        const char* name;
        std::uint64_t total;
        Rate rate;
    } declared[] = {{"flac-without-length", 0, Rate::Own},
                    {"flac-without-length-at-44100", 0, Rate::Fixed44100},
                    {"flac-claiming-100000000-frames", 100000000, Rate::Own},
                    {"flac-claiming-2147483632-frames", 2147483632, Rate::TwiceOwn}};
    for (const auto& d : declared) {
        const std::string path = scratch + "/declared.flac";
        if (!kxtest::writeFile(path, kxtest::readFile(mono)) || !kxtest::setFlacTotalSamples(path, d.total)) {
            ++failures;
            continue;
        }
        seed(d.name, path, ".flac", d.rate);
    }
}

void encodedFiles() {
    const struct {
        const char* name;
        const char* ending;
        int format;
    } encoded[] = {{"ogg-vorbis", ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                   {"ogg-opus", ".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
                   {"mp3", ".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}};
    for (const auto& e : encoded) {
        if (!kxtest::canEncode(e.format)) continue;
        kxtest::EncodedSine sine{e.format};
        sine.frames = 2400;
        sine.channels = 1;
        const std::string path = scratch + "/encoded" + e.ending;
        if (!kxtest::writeEncodedSine(path, sine)) {
            ++failures;
            continue;
        }
        seed(e.name, path, e.ending, Rate::Fixed44100);
    }
}

void otherLayouts() {
    const struct {
        const char* name;
        const char* ending;
        int format;
        int channels;
        int rate;
    } layouts[] = {
        {"caf-16-stereo", ".snd", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 44100},
        {"caf-float-mono", ".snd", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 1, 48000},
        {"caf-alac-16-stereo", ".snd", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 2, 44100},
        {"aifc-float-stereo", ".aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 44100},
        {"aifc-ulaw-mono", ".aifc", SF_FORMAT_AIFF | SF_FORMAT_ULAW, 1, 8000},
        {"au-ulaw-mono", ".au", SF_FORMAT_AU | SF_FORMAT_ULAW, 1, 8000},
        {"au-16-stereo", ".au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 22050},
        {"w64-24-stereo", ".w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 2, 96000},
        {"rf64-16-mono", ".rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1, 44100},
        {"voc-16-mono", ".voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 1, 22050},
        {"paf-24-stereo", ".snd", SF_FORMAT_PAF | SF_FORMAT_PCM_24, 2, 44100},
        {"nist-16-mono", ".nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16, 1, 16000},
        {"sds-16-mono", ".sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 44100},
        {"mat5-double-stereo", ".mat", SF_FORMAT_MAT5 | SF_FORMAT_DOUBLE, 2, 44100},
        {"xi-dpcm-16-mono", ".xi", SF_FORMAT_XI | SF_FORMAT_DPCM_16, 1, 44100},
        {"wav-ima-adpcm-stereo", ".wave", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 44100},
        {"wav-ms-adpcm-mono", ".wave", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 22050},
        {"wav-gsm-mono", ".wave", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 8000},
    };
    for (const auto& l : layouts) {
        const kxtest::SndfileLayout layout{l.name, l.ending, l.format, l.channels, 0, 1.0f};
        const std::string path = scratch + "/layout" + l.ending;
        if (!kxtest::writeWithSndfile(path, layout, 320, l.rate)) {
            std::fprintf(stderr, "libsndfile does not write %s\n", l.name);
            ++failures;
            continue;
        }
        seed(l.name, path, l.ending, Rate::Own);
    }
}

// A float WAV that only the decoder reads (its name does not end in v): NaN and both
// infinities among ordinary samples.
void notFiniteWav() {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float samples[] = {0.5f, nan, inf, -0.25f, -inf, 1.0f, 0.0f, nan, 3.0e38f, -3.0e38f, 0.125f, -inf};
    std::string data;
    for (float v : samples) data += kxtest::le32(std::bit_cast<std::uint32_t>(v));
    const std::string path = scratch + "/notfinite.wave";
    if (!kxtest::writeFile(path, kxtest::AudioFileBytes::wave()
                                     .chunk("fmt ", kxtest::wavFormat(3, 2, 44100, 8, 32))
                                     .chunk("data", data)
                                     .bytes())) {
        ++failures;
        return;
    }
    seed("wav-float-not-finite", path, ".wave", Rate::Own);
    seed("wav-float-not-finite-converted", path, ".wave", Rate::TwiceOwn);
}

// Silence compresses to a dozen bytes a block: 2,097,152 frames in a few kilobytes,
// twice what the target's budget takes; and 1,048,000 frames at 22,050 Hz, within it
// at its own rate but not at twice the rate.
void silentFlacs() {
    const struct {
        const char* name;
        std::uint64_t frames;
        int rate;
        Rate asked;
    } bombs[] = {{"flac-silence-past-the-budget", std::uint64_t{1} << 21, 44100, Rate::Own},
                 {"flac-silence-past-the-budget-converted", 1048000, 22050, Rate::TwiceOwn}};
    for (const auto& b : bombs) {
        const std::string path = scratch + "/silence.flac";
        if (!kxdecoder::writeSilentFlac(path, b.frames, 1, b.rate)) {
            std::fprintf(stderr, "cannot write %s\n", b.name);
            ++failures;
            continue;
        }
        seed(b.name, path, ".flac", b.asked);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    char pattern[] = "/tmp/kx-decoder-seeds-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    scratch = pattern;
    kxtest::makeFolders(folder);
    hostsimFlacs();
    encodedFiles();
    otherLayouts();
    notFiniteWav();
    silentFlacs();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return failures ? 1 : 0;
}
