/*
 * Keeps one product instance and one temporary HOME for the whole process, both made on first use
 * and held in function-local statics. Making the product first makes the HOME, so the plug-in
 * starts with the private folder in place, and at a normal exit the folder is removed after the
 * plug-in is gone. The states read right after creation are what later resets restore. Inputs then
 * run against that shared instance, and a failed step or an output that is not finite ends in
 * finding, which aborts.
 */
#include "KxFuzzSupport.h"

#include "AAX_CACFEffectParameters.h"
#include "AAX_CControlChunk.h"
#include "CFUserNotification.h"
#include "KxAAXDescription.h"
#include "KxAAXWrapperParameters.h"
#include "KxUniClient.h"
#include "host/AAXHostLinked.h"
#include "host/AAXHostPlugin.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace kxfuzz {
namespace {

// Length of the test signal and of the render buffers; renderChecked cuts longer requests to it.
constexpr int kMaxFrames = 4096;

struct Home {
    std::string path;
    Home() {
        // mkdtemp replaces the six X's in place, so it needs a writable string, and path is taken
        // from it afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "kxfuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            finding("no private HOME could be made");
        }
        path = pattern;
        setenv("HOME", path.c_str(), 1);
        macos::setNoticeEcho(false);
    }
    ~Home() {
        // With an error code remove_all reports a failed removal there instead of throwing out of
        // a destructor.
        std::error_code code;
        std::filesystem::remove_all(path, code);
    }
};

struct Product {
    std::unique_ptr<AAXHostPlugin> plugin;
    std::unique_ptr<AAXHostInstance> instance; // goes before the plug-in
    // Both states are read before anything is rendered or set; resetProduct depends on that.
    std::vector<unsigned char> firstState;
    std::vector<unsigned char> firstControls;

    Product() {
        // Must come before the plug-in is created, so that HOME already points to the private
        // folder.
        privateHome();
        std::string error;
        plugin = AAXHostPlugin::Create(AAXHostLinkedEntryPoints(), &error);
        if (!plugin) {
            finding(error.c_str());
        }
        instance = AAXHostInstance::Create(*plugin, 0, 1, {}, &error);
        if (!instance) {
            finding(error.c_str());
        }
        if (instance->ChunkBytes(KxAAXDescription::kProductID, firstState) != AAX_SUCCESS ||
            instance->ChunkBytes(AAX_CControlChunk::kID, firstControls) != AAX_SUCCESS) {
            finding("the product gives no state");
        }
    }
    ~Product() {
        instance.reset();
        plugin.reset();
    }
};

Product& theProduct() {
    static Product made;
    return made;
}

// A sine under a little noise, the same on every call.
const std::array<float, kMaxFrames>& testSignal() {
    static const std::array<float, kMaxFrames> signal = [] {
        std::array<float, kMaxFrames> s{};
        // A fixed start value and unsigned arithmetic, which wraps at 2^32, give the same noise in
        // every run.
        std::uint32_t noise = 12345u;
        for (int i = 0; i < kMaxFrames; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly; divided by 2^24 and shifted they lie from
            // -0.5 to below 0.5, so the noise adds at most 0.05 to the sine's 0.5.
            const float n = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
            s[static_cast<std::size_t>(i)] =
                0.5f * std::sin(6.2831853f * 220.0f * static_cast<float>(i) / 44100.0f) + 0.1f * n;
        }
        return s;
    }();
    return signal;
}

// Touches the transport alone; parameters and sounding voices stay as they are.
void rewindTransport() {
    AAXHostTransport& transport = theProduct().instance->Transport();
    transport.tempo = 120.0;
    transport.playing = true;
    transport.looping = false;
    transport.tickPosition = 0.0;
}

} // namespace

// abort runs no destructors, so after a finding the private HOME and its scratch files remain on
// disk.
void finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

const std::string& privateHome() {
    static Home home;
    return home.path;
}

std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = privateHome() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    // With size 0 nothing is read from data and an empty file results. The close is checked too,
    // because buffered bytes may fail to reach the disk only then.
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        finding("a scratch file could not be written");
    }
    return path;
}

AAXHostInstance& product() { return *theProduct().instance; }

KxUniClient& productObject() {
    // A failed cast gives null, so an instance of another kind ends in the finding below.
    auto* handle = dynamic_cast<AAX_CACFEffectParameters*>(&product().Effect());
    auto* wrapper = handle != nullptr ? dynamic_cast<KxAAXWrapperParameters*>(handle->Effect()) : nullptr;
    if (wrapper == nullptr || wrapper->pluginObject() == nullptr) {
        finding("the instance has no plug-in object");
    }
    return *wrapper->pluginObject();
}

void resetProduct() {
    Product& p = theProduct();
    // The product's own state goes in second, on top of what the control chunk has set.
    if (p.instance->SetChunkBytes(AAX_CControlChunk::kID, p.firstControls.data(), p.firstControls.size()) !=
            AAX_SUCCESS ||
        p.instance->SetChunkBytes(KxAAXDescription::kProductID, p.firstState.data(), p.firstState.size()) !=
            AAX_SUCCESS) {
        finding("the product refuses its own first state");
    }
    rewindTransport();
}

void beginInput() {
    constexpr int kInputsPerReset = 64;
    static int inputs = 0;
    // Inputs 0, 64, 128 and so on get the full reset, so the very first one starts clean; the 63
    // between only rewind.
    if (inputs++ % kInputsPerReset == 0) {
        resetProduct();
    } else {
        rewindTransport();
    }
}

void renderChecked(int blocks, int frames, std::span<const AAX_CMidiPacket> midi) {
    static std::array<std::array<float, kMaxFrames>, 2> in{};
    static std::array<std::array<float, kMaxFrames>, 2> out{};
    // A request for 10000 frames renders 4096 per block. Each block gets the same signal from its
    // start, on both channels.
    frames = std::min(frames, kMaxFrames);
    for (auto& channel : in) {
        std::copy_n(testSignal().begin(), frames, channel.begin());
    }
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    for (int b = 0; b < blocks; ++b) {
        product().Render(inputs, outputs, frames, b == 0 ? midi : std::span<const AAX_CMidiPacket>());
        // Checked after each block, since the next one writes over the same buffers; the reported
        // index counts within the block.
        requireFinite(out[0].data(), static_cast<std::size_t>(frames), "left output");
        requireFinite(out[1].data(), static_cast<std::size_t>(frames), "right output");
    }
}

void requireFinite(const float* samples, std::size_t count, const char* what) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i])) {
            std::fprintf(stderr, "sample %zu of the %s is %g\n", i, what, static_cast<double>(samples[i]));
            finding("output that is not finite");
        }
    }
}

} // namespace kxfuzz
