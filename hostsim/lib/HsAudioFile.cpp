#include "HsAudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace hostsim {
namespace {

constexpr sf_count_t kChunkFrames = 8192;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// A name beside the target, unique to this process.
std::string temporaryBeside(const std::string& path) {
    const std::filesystem::path target(path);
    std::string name = ".";
    name.append(target.filename().string()).append(".hostsim-").append(std::to_string(getpid()));
    return (target.parent_path() / name).string();
}

// The libsndfile format of `path` with `bits`; false, with the reason, when
// there is none.
bool formatOf(const std::string& path, HsBits bits, int& format, std::string* error) {
    const std::string ext = lowerExtension(path);
    int type = 0;
    HsBits chosen = bits;
    if (ext == ".wav") {
        type = SF_FORMAT_WAV;
        chosen = bits == HsBits::kByExtension ? HsBits::k32Float : bits;
    } else if (ext == ".aif" || ext == ".aiff") {
        type = SF_FORMAT_AIFF;
        chosen = bits == HsBits::kByExtension ? HsBits::k24 : bits;
    } else if (ext == ".flac") {
        type = SF_FORMAT_FLAC;
        chosen = bits == HsBits::kByExtension ? HsBits::k24 : bits;
        if (chosen == HsBits::k32Float) {
            setError(error, "FLAC holds no 32-bit float samples: " + path + " (use --bits 16 or 24)");
            return false;
        }
    } else {
        setError(error, "cannot tell the format of " + path + " (use .wav, .aif, .aiff or .flac)");
        return false;
    }
    format = type | (chosen == HsBits::k16 ? SF_FORMAT_PCM_16
                                           : chosen == HsBits::k24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
    return true;
}

bool replaceWith(const std::string& temporary, const std::string& path, std::string* error) {
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (code) {
        std::filesystem::remove(temporary, code);
        setError(error, "cannot write " + path + ": " + code.message());
        return false;
    }
    return true;
}

std::uint32_t littleWord(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint32_t bigWord(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[3]) | static_cast<std::uint32_t>(b[2]) << 8 |
           static_cast<std::uint32_t>(b[1]) << 16 | static_cast<std::uint32_t>(b[0]) << 24;
}

// The frames a WAV or AIFF header says the file holds; 0 when it says nothing
// usable (another type, a streamed WAV's open length, a header cut short).
std::uint64_t framesTheHeaderClaims(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) {
        return 0;
    }
    const bool wav = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!wav && !aiff) {
        return 0;
    }
    std::uint32_t blockAlign = 0;
    constexpr int kMostChunks = 64;
    for (int i = 0; i < kMostChunks; ++i) {
        unsigned char chunk[8] = {}, body[16] = {};
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
            return 0;
        }
        const std::uint32_t size = wav ? littleWord(chunk + 4) : bigWord(chunk + 4);
        const auto next = in.tellg() + static_cast<std::streamoff>(size + (size & 1u));
        if (wav && std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && in.read(reinterpret_cast<char*>(body), 16)) {
            blockAlign = static_cast<std::uint32_t>(body[12]) | static_cast<std::uint32_t>(body[13]) << 8;
        } else if (wav && std::memcmp(chunk, "data", 4) == 0) {
            return blockAlign == 0 || size == 0xFFFFFFFFu ? 0 : size / blockAlign;
        } else if (aiff && std::memcmp(chunk, "COMM", 4) == 0 && size >= 6 &&
                   in.read(reinterpret_cast<char*>(body), 6)) {
            return bigWord(body + 2);
        }
        in.seekg(next);
    }
    return 0;
}

} // namespace

bool readAudioFile(const std::string& path, HsAudio& audio, std::string* error, std::string* warning) {
    std::error_code code;
    if (!std::filesystem::exists(path, code)) {
        setError(error, "no such file: " + path);
        return false;
    }
    if (std::filesystem::is_directory(path, code)) {
        setError(error, path + " is a folder, not an audio file");
        return false;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        setError(error, "cannot read " + path + ": " + sf_strerror(nullptr));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        sf_close(file);
        setError(error, path + " holds no usable audio");
        return false;
    }
    HsAudio read;
    read.sampleRate = info.samplerate;
    read.channels.assign(static_cast<std::size_t>(info.channels), {});
    std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, interleaved.data(), kChunkFrames);
        if (got <= 0) {
            break;
        }
        for (int c = 0; c < info.channels; ++c) {
            auto& channel = read.channels[static_cast<std::size_t>(c)];
            for (sf_count_t i = 0; i < got; ++i) {
                channel.push_back(interleaved[static_cast<std::size_t>(i * info.channels + c)]);
            }
        }
    }
    const int status = sf_error(file);
    sf_close(file);
    if (status != SF_ERR_NO_ERROR) {
        setError(error, "cannot read " + path + ": " + sf_error_number(status));
        return false;
    }
    // libsndfile reads what a cut file holds; the header still names the frames it had.
    const std::uint64_t claimed = framesTheHeaderClaims(path);
    if (warning != nullptr && claimed > read.frames()) {
        *warning = path + " is shorter than its header claims: " + std::to_string(read.frames()) + " of its " +
                   std::to_string(claimed) + " frames were read, and only those are rendered";
    }
    audio = std::move(read);
    return true;
}

bool writeAudioFile(const std::string& path, const HsAudio& audio, std::string* error, HsBits bits) {
    SF_INFO info{};
    if (!formatOf(path, bits, info.format, error)) {
        return false;
    }
    if (audio.channels.empty()) {
        setError(error, "no audio to write to " + path);
        return false;
    }
    info.channels = static_cast<int>(audio.channels.size());
    info.samplerate = static_cast<int>(std::lround(audio.sampleRate));
    const std::string temporary = temporaryBeside(path);
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        setError(error, "cannot write " + path + ": " + sf_strerror(nullptr));
        return false;
    }
    // Integer formats clip what lies beyond full scale instead of wrapping it.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // No peak chunk: it carries the time of writing, and the same render must give the same bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const std::size_t channels = audio.channels.size();
    std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames) * channels);
    bool ok = true;
    for (std::size_t from = 0; from < audio.frames() && ok; from += static_cast<std::size_t>(kChunkFrames)) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(kChunkFrames), audio.frames() - from);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t c = 0; c < channels; ++c) {
                interleaved[i * channels + c] = audio.channels[c][from + i];
            }
        }
        ok = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n);
    }
    const std::string reason = ok ? std::string() : sf_strerror(file);
    if (sf_close(file) != 0) {
        ok = false;
    }
    if (!ok) {
        std::error_code code;
        std::filesystem::remove(temporary, code);
        setError(error, "cannot write " + path + (reason.empty() ? std::string() : ": " + reason));
        return false;
    }
    return replaceWith(temporary, path, error);
}

bool checkWritable(const std::string& path, std::string* error) {
    std::error_code code;
    const std::filesystem::path target(path);
    if (std::filesystem::is_directory(target, code)) {
        setError(error, "cannot write " + path + ": it is a folder");
        return false;
    }
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    if (!std::filesystem::is_directory(folder, code)) {
        setError(error, "cannot write " + path + ": no such folder " + folder.string());
        return false;
    }
    // The write goes through a new file beside the target: try making one.
    const std::string probe = temporaryBeside(path);
    std::FILE* file = std::fopen(probe.c_str(), "wbx");
    if (file == nullptr) {
        setError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    std::fclose(file);
    std::filesystem::remove(probe, code);
    return true;
}

bool checkAudioOutput(const std::string& path, HsBits bits, std::string* error) {
    int format = 0;
    return formatOf(path, bits, format, error) && checkWritable(path, error);
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code code;
    if (std::filesystem::equivalent(a, b, code) && !code) {
        return true;
    }
    // A file that does not exist yet: the same place once links and dots are resolved.
    auto place = [](const std::string& path) {
        std::error_code failed;
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(std::filesystem::absolute(path, failed), failed);
        return failed ? std::filesystem::path() : resolved;
    };
    const std::filesystem::path first = place(a);
    return !first.empty() && first == place(b);
}

std::string sampleFormatName(const std::string& path, HsBits bits) {
    int format = 0;
    if (!formatOf(path, bits, format, nullptr)) {
        return {};
    }
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return "16-bit";
    case SF_FORMAT_PCM_24:
        return "24-bit";
    default:
        return "32-bit float";
    }
}

bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error) {
    const std::string temporary = temporaryBeside(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        if (!out) {
            std::error_code code;
            std::filesystem::remove(temporary, code);
            setError(error, "cannot write " + path);
            return false;
        }
    }
    return replaceWith(temporary, path, error);
}

bool readFileBytes(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
                   std::string* error) {
    std::error_code code;
    if (!std::filesystem::exists(path, code)) {
        setError(error, "no such file: " + path);
        return false;
    }
    if (!std::filesystem::is_regular_file(path, code)) {
        setError(error, path + " is not a file");
        return false;
    }
    const auto size = std::filesystem::file_size(path, code);
    if (code || size > limit) {
        setError(error, code ? "cannot read " + path : path + " is too large (" + std::to_string(size) + " bytes)");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> read(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size()))) {
        setError(error, "cannot read " + path);
        return false;
    }
    bytes = std::move(read);
    return true;
}

} // namespace hostsim
