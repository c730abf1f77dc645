// Our library effects beside JUCE's dsp processors of the same class, in one process,
// on the same stereo noise and the same host blocks of 512 frames at 48 kHz: each
// benchmark times both sides in turns (thread CPU time) and reports both real-time
// factors and the ratio of their times. A turn holds at least 16 blocks and at least
// half a millisecond of the faster side's work: reading the thread clock is a system
// call (over a microsecond on a virtual machine), which would otherwise add the same
// time to both sides and pull a cheap pair's ratio towards 1. Where the kernel lets a process
// count its own instructions, it also reports the ratio of instruction counts.
//   ours through the effect driver (64-sample control ticks, fully wet, parameters at
//   their defaults), as bench_effects runs them;
//   Flanger       juce::dsp::Chorus set up as a flanger (3 ms centre, feedback 0.495, 8 Hz)
//   Chorus        juce::dsp::Chorus (7 ms centre, depth 0.5, 5 Hz, no feedback)
//   ChorusXStereo juce::dsp::Chorus (5 ms centre, depth 1, 4.16 Hz, no feedback)
//   Amp           juce::dsp::Gain (one-tick ramp) followed by juce::dsp::Panner (3 dB rule)
//   SVFFilter     juce::dsp::StateVariableTPTFilter, band-pass at our default's centre
//   EQ            two juce::dsp::LinkwitzRileyFilter crossovers (525 and 1050 Hz) summed
//                 with three band gains
//   Tone          juce::dsp::FirstOrderTPTFilter, low-pass at 1160 Hz
//   Maxim         juce::dsp::Limiter (threshold -1 dB, release one eighth of a beat)
//   Reverb        juce::dsp::Reverb, fully wet (room 0.5, damping 0.5, width 1)
//   Delay, DoubleDelay, Delay16, CombFilterVexa
//                 juce::dsp::DelayLine (linear interpolation) with the same delays in samples
//                 and feedback as ours at their defaults; the Delay's wet path also passes a
//                 juce::dsp::StateVariableTPTFilter high-pass at its Cutoff (f = 0.0625)
// Lo-fi and the older crusher have no peer of their class: bench_effects times them.
//   Pitcher, PitchDelay  SoundTouch shifting the pitch by the same ratio, 1.5 (Pitch 0.75,
//                 Delay_Left 0.7368)
//   OverSampler, OverSamplerMono  juce::dsp::Oversampling, factor 2 in one half-band
//                 polyphase IIR stage, up and straight back down
//   DirectFilterHighPass  juce::dsp::StateVariableTPTFilter high-pass, DirectFilterBandPass
//                 juce::dsp::IIR band-pass (Q 0.95), DirectFilterLowPass4 and DirectFilterLadder
//                 juce::dsp::LadderFilter (24 dB low-pass), DirectFilterComb a
//                 juce::dsp::DelayLine comb: all at our default's 3327.5 Hz (knob 0.5)
//   DryWetMixer   juce::dsp::DryWetMixer (3 dB sine rule) at half mix around the same
//                 channel swap, ours by its equal-power law at 0.5
//   PitchDelayGyrelle  SoundTouch shifting by the same ratio, 1.5 (Pitch 0.8969)
#include "KxBenchRun.h"

#include <juce_dsp/juce_dsp.h>
#if KX_PEER_SOUNDTOUCH
#include <soundtouch/SoundTouch.h>
#endif

#include <benchmark/benchmark.h>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kHostBlock = 512;
constexpr double kRate = 48000.0;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// User-space instructions retired by this thread; unavailable where the kernel or the
// container refuses performance counters.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;
    bool available() const { return fd_ >= 0; }
    // Instructions spent in f, or 0 without counters.
    uint64_t count(const std::function<void()>& f) {
        if (fd_ < 0) {
            f();
            return 0;
        }
        ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
        ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
        f();
        ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
        uint64_t n = 0;
        if (read(fd_, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return 0;
        return n;
    }

private:
    int fd_ = -1;
};

// One JUCE processor chain on stereo blocks.
class Peer {
public:
    virtual ~Peer() = default;
    virtual void process(float* left, float* right, int frames) = 0;

protected:
    static juce::dsp::ProcessSpec spec() { return {kRate, static_cast<juce::uint32>(kHostBlock), 2}; }
    template <class Processor>
    static void run(Processor& p, float* left, float* right, int frames) {
        float* channels[2] = {left, right};
        juce::dsp::AudioBlock<float> block(channels, 2, static_cast<size_t>(frames));
        p.process(juce::dsp::ProcessContextReplacing<float>(block));
    }
};

class ChorusPeer : public Peer {
public:
    ChorusPeer(float centreMs, float depth, float rateHz, float feedback) {
        chorus_.prepare(spec());
        chorus_.setCentreDelay(centreMs);
        chorus_.setDepth(depth);
        chorus_.setRate(rateHz);
        chorus_.setFeedback(feedback);
        chorus_.setMix(1.0f);
    }
    void process(float* left, float* right, int frames) override { run(chorus_, left, right, frames); }

private:
    juce::dsp::Chorus<float> chorus_;
};

class AmpPeer : public Peer {
public:
    AmpPeer() {
        gain_.prepare(spec());
        gain_.setRampDurationSeconds(64.0 / kRate);
        gain_.setGainLinear(0.5f);
        panner_.prepare(spec());
        panner_.setRule(juce::dsp::PannerRule::squareRoot3dB);
        panner_.setPan(0.0f);
    }
    void process(float* left, float* right, int frames) override {
        run(gain_, left, right, frames);
        run(panner_, left, right, frames);
    }

private:
    juce::dsp::Gain<float> gain_;
    juce::dsp::Panner<float> panner_;
};

class SvfPeer : public Peer {
public:
    SvfPeer() {
        filter_.prepare(spec());
        filter_.setType(juce::dsp::StateVariableTPTFilterType::bandpass);
        // Our default coefficient 0.248 centres the band near 1.9 kHz at 48 kHz.
        filter_.setCutoffFrequency(1900.0f);
        filter_.setResonance(2.0f);
    }
    void process(float* left, float* right, int frames) override { run(filter_, left, right, frames); }

private:
    juce::dsp::StateVariableTPTFilter<float> filter_;
};

class EqPeer : public Peer {
public:
    EqPeer() {
        for (auto* f : {&low_, &high_}) {
            f->prepare(spec());
            f->setType(juce::dsp::LinkwitzRileyFilterType::allpass);
        }
        low_.setCutoffFrequency(525.0f);
        high_.setCutoffFrequency(1050.0f);
    }
    void process(float* left, float* right, int frames) override {
        float* channels[2] = {left, right};
        for (int c = 0; c < 2; ++c) {
            float* x = channels[c];
            for (int i = 0; i < frames; ++i) {
                float lows, rest, mids, highs;
                low_.processSample(c, x[i], lows, rest);
                high_.processSample(c, rest, mids, highs);
                x[i] = lows * 1.1f + mids * 0.9f + highs * 1.05f;
            }
        }
    }

private:
    juce::dsp::LinkwitzRileyFilter<float> low_, high_;
};

class TonePeer : public Peer {
public:
    TonePeer() {
        filter_.prepare(spec());
        filter_.setType(juce::dsp::FirstOrderTPTFilterType::lowpass);
        filter_.setCutoffFrequency(1160.0f);
    }
    void process(float* left, float* right, int frames) override { run(filter_, left, right, frames); }

private:
    juce::dsp::FirstOrderTPTFilter<float> filter_;
};

class LimiterPeer : public Peer {
public:
    LimiterPeer() {
        limiter_.prepare(spec());
        limiter_.setThreshold(-1.0f);
        limiter_.setRelease(62.5f);
    }
    void process(float* left, float* right, int frames) override { run(limiter_, left, right, frames); }

private:
    juce::dsp::Limiter<float> limiter_;
};

class ReverbPeer : public Peer {
public:
    ReverbPeer() {
        reverb_.prepare(spec());
        juce::dsp::Reverb::Parameters p;
        p.roomSize = 0.5f;
        p.damping = 0.5f;
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        p.width = 1.0f;
        reverb_.setParameters(p);
    }
    void process(float* left, float* right, int frames) override { run(reverb_, left, right, frames); }

private:
    juce::dsp::Reverb reverb_;
};

// A stereo feedback delay on juce::dsp::DelayLine: per channel a delay in samples and a
// feedback gain, and where asked a high-pass on the wet output.
class DelayLinePeer : public Peer {
public:
    DelayLinePeer(float delayLeft, float delayRight, float feedback, float highPassHz = 0.0f)
        : line_(static_cast<int>(std::max(delayLeft, delayRight)) + 4), feedback_(feedback),
          highPass_(highPassHz > 0.0f) {
        line_.prepare(spec());
        delay_[0] = delayLeft;
        delay_[1] = delayRight;
        if (highPass_) {
            filter_.prepare(spec());
            filter_.setType(juce::dsp::StateVariableTPTFilterType::highpass);
            filter_.setCutoffFrequency(highPassHz);
        }
    }
    void process(float* left, float* right, int frames) override {
        float* channels[2] = {left, right};
        for (int ch = 0; ch < 2; ++ch) {
            float* x = channels[ch];
            for (int i = 0; i < frames; ++i) {
                const float y = line_.popSample(ch, delay_[ch]);
                line_.pushSample(ch, x[i] + feedback_ * y);
                x[i] = highPass_ ? filter_.processSample(ch, y) : y;
            }
        }
    }

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line_;
    float delay_[2] = {};
    float feedback_;
    bool highPass_;
    juce::dsp::StateVariableTPTFilter<float> filter_;
};

// Our direct filter's default cutoff: knob 0.5 is (0.9 x 0.5 + 0.1)^3 x 20 kHz.
constexpr float kDirectCutoff = 3327.5f;

class SvfHighPassPeer : public Peer {
public:
    SvfHighPassPeer() {
        filter_.prepare(spec());
        filter_.setType(juce::dsp::StateVariableTPTFilterType::highpass);
        filter_.setCutoffFrequency(kDirectCutoff);
    }
    void process(float* left, float* right, int frames) override { run(filter_, left, right, frames); }

private:
    juce::dsp::StateVariableTPTFilter<float> filter_;
};

class IirBandPassPeer : public Peer {
public:
    IirBandPassPeer() {
        filter_.prepare(spec());
        *filter_.state = *juce::dsp::IIR::Coefficients<float>::makeBandPass(kRate, kDirectCutoff, 0.95f);
    }
    void process(float* left, float* right, int frames) override { run(filter_, left, right, frames); }

private:
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> filter_;
};

class LadderPeer : public Peer {
public:
    LadderPeer() {
        filter_.prepare(spec());
        filter_.setMode(juce::dsp::LadderFilterMode::LPF24);
        filter_.setCutoffFrequencyHz(kDirectCutoff);
        filter_.setResonance(0.5f);
    }
    void process(float* left, float* right, int frames) override { run(filter_, left, right, frames); }

private:
    juce::dsp::LadderFilter<float> filter_;
};

// Mixes the input with its channels swapped, as our mixer's adapter does.
class DryWetMixerPeer : public Peer {
public:
    DryWetMixerPeer() {
        mixer_.prepare(spec());
        mixer_.setMixingRule(juce::dsp::DryWetMixingRule::sin3dB);
        mixer_.setWetMixProportion(0.5f);
    }
    void process(float* left, float* right, int frames) override {
        float* channels[2] = {left, right};
        juce::dsp::AudioBlock<float> block(channels, 2, static_cast<size_t>(frames));
        mixer_.pushDrySamples(juce::dsp::AudioBlock<const float>(block));
        std::swap_ranges(left, left + frames, right);
        mixer_.mixWetSamples(block);
    }

private:
    juce::dsp::DryWetMixer<float> mixer_;
};

#if KX_PEER_SOUNDTOUCH
// SoundTouch shifting the pitch of interleaved stereo; a host block takes as many
// frames as are ready, silence before its latency is filled.
class SoundTouchPitchPeer : public Peer {
public:
    explicit SoundTouchPitchPeer(double ratio) : interleaved_(2 * kHostBlock), received_(2 * kHostBlock) {
        touch_.setSampleRate(static_cast<unsigned>(kRate));
        touch_.setChannels(2);
        touch_.setPitch(ratio);
    }
    void process(float* left, float* right, int frames) override {
        for (int i = 0; i < frames; ++i) {
            interleaved_[2 * static_cast<size_t>(i)] = left[i];
            interleaved_[2 * static_cast<size_t>(i) + 1] = right[i];
        }
        touch_.putSamples(interleaved_.data(), static_cast<unsigned>(frames));
        const unsigned got = touch_.receiveSamples(received_.data(), static_cast<unsigned>(frames));
        for (int i = 0; i < frames; ++i) {
            const bool ready = static_cast<unsigned>(i) < got;
            left[i] = ready ? received_[2 * static_cast<size_t>(i)] : 0.0f;
            right[i] = ready ? received_[2 * static_cast<size_t>(i) + 1] : 0.0f;
        }
    }

private:
    soundtouch::SoundTouch touch_;
    std::vector<float> interleaved_, received_;
};
#endif

// Up to twice the rate and straight back down.
class OversamplingPeer : public Peer {
public:
    OversamplingPeer() : oversampling_(2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false) {
        oversampling_.initProcessing(static_cast<size_t>(kHostBlock));
    }
    void process(float* left, float* right, int frames) override {
        float* channels[2] = {left, right};
        juce::dsp::AudioBlock<float> block(channels, 2, static_cast<size_t>(frames));
        oversampling_.processSamplesUp(block);
        oversampling_.processSamplesDown(block);
    }

private:
    juce::dsp::Oversampling<float> oversampling_;
};

struct Pair {
    const char* name;
    std::function<std::unique_ptr<Peer>()> peer;
    // Our side's parameters, set after the defaults (the same ratio as the peer's).
    std::vector<std::pair<unsigned, float>> settings = {};
};

const kxtest::KxEffectEntry& libraryEntry(const char* name) {
    for (const kxtest::KxEffectEntry& e : kxtest::libraryEffectCatalog())
        if (std::strcmp(e.name, name) == 0) return e;
    std::abort();
}

void runPair(benchmark::State& state, const Pair& pair) {
    kxtest::KxEffectDriver driver(static_cast<float>(kRate), 120.0);
    kxbench::buildAtDefaults(driver, libraryEntry(pair.name));
    for (const auto& [index, value] : pair.settings) driver.setParameter(index, value);
    std::unique_ptr<Peer> peer = pair.peer();

    // Both sides take the same batch of host blocks in turn, each batch timed once.
    constexpr int kMinBatch = 16;
    constexpr double kMinBatchSeconds = 5e-4;
    const size_t span = static_cast<size_t>(kHostBlock) * 64;
    const std::vector<float> sourceL = kxbench::whiteNoise(span, 1), sourceR = kxbench::whiteNoise(span, 2);
    std::vector<float> left(kHostBlock), right(kHostBlock);
    size_t offset = 0;
    int batchBlocks = kMinBatch;
    auto batch = [&](const std::function<void(float*, float*)>& process) {
        size_t at = offset;
        for (int b = 0; b < batchBlocks; ++b) {
            std::copy_n(sourceL.begin() + static_cast<long>(at), kHostBlock, left.begin());
            std::copy_n(sourceR.begin() + static_cast<long>(at), kHostBlock, right.begin());
            at = (at + static_cast<size_t>(kHostBlock)) % span;
            process(left.data(), right.data());
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
            benchmark::ClobberMemory();
        }
    };
    const auto ours = [&](float* l, float* r) { driver.process(l, r, kHostBlock); };
    const auto theirs = [&](float* l, float* r) { peer->process(l, r, kHostBlock); };
    // The batch length from a few trial batches of each side (the least time of each).
    double oursTrial = 1.0, peerTrial = 1.0;
    for (int trial = 0; trial < 4; ++trial) {
        const double t0 = threadSeconds();
        batch(ours);
        const double t1 = threadSeconds();
        batch(theirs);
        const double t2 = threadSeconds();
        oursTrial = std::min(oursTrial, t1 - t0);
        peerTrial = std::min(peerTrial, t2 - t1);
    }
    const double faster = std::max(std::min(oursTrial, peerTrial), 1e-9);
    batchBlocks =
        static_cast<int>(std::clamp(std::ceil(kMinBatch * kMinBatchSeconds / faster), double{kMinBatch}, 65536.0));
    double oursSeconds = 0.0, peerSeconds = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        batch(ours);
        const double t1 = threadSeconds();
        batch(theirs);
        const double t2 = threadSeconds();
        offset = (offset + static_cast<size_t>(kHostBlock) * static_cast<size_t>(batchBlocks)) % span;
        oursSeconds += t1 - t0;
        peerSeconds += t2 - t1;
    }
    const double audio = static_cast<double>(state.iterations()) * batchBlocks * kHostBlock / kRate;
    state.counters["oursXRealTime"] = oursSeconds > 0.0 ? audio / oursSeconds : 0.0;
    state.counters["peerXRealTime"] = peerSeconds > 0.0 ? audio / peerSeconds : 0.0;
    // Below 1: ours takes less time than the peer.
    state.counters["timeRatio"] = peerSeconds > 0.0 ? oursSeconds / peerSeconds : 0.0;

    InstructionCounter counter;
    if (counter.available()) {
        constexpr int kCountedBlocks = 200;
        const uint64_t oursCount = counter.count([&] {
            for (int b = 0; b < kCountedBlocks; ++b) ours(left.data(), right.data());
        });
        const uint64_t theirCount = counter.count([&] {
            for (int b = 0; b < kCountedBlocks; ++b) theirs(left.data(), right.data());
        });
        if (theirCount > 0)
            state.counters["instructionRatio"] = static_cast<double>(oursCount) / static_cast<double>(theirCount);
    }
}

const bool registered = [] {
    static const std::vector<Pair> pairs = {
        {"Flanger", [] { return std::make_unique<ChorusPeer>(3.0f, 0.5f, 8.0f, 0.495f); }},
        {"Chorus", [] { return std::make_unique<ChorusPeer>(7.0f, 0.5f, 5.0f, 0.0f); }},
        {"ChorusXStereo", [] { return std::make_unique<ChorusPeer>(5.0f, 1.0f, 4.16f, 0.0f); }},
        {"Amp", [] { return std::make_unique<AmpPeer>(); }},
        {"SVFFilter", [] { return std::make_unique<SvfPeer>(); }},
        {"EQ", [] { return std::make_unique<EqPeer>(); }},
        {"Tone", [] { return std::make_unique<TonePeer>(); }},
        {"Maxim", [] { return std::make_unique<LimiterPeer>(); }},
        {"Reverb", [] { return std::make_unique<ReverbPeer>(); }},
        // At 120 BPM and 48 kHz, a beat is 24000 samples.
        {"Delay", [] { return std::make_unique<DelayLinePeer>(47999.0f, 47999.0f, 0.49f, 477.0f); }},
        {"DoubleDelay", [] { return std::make_unique<DelayLinePeer>(3032.0f, 1500.0f, 0.512f); }},
        {"Delay16", [] { return std::make_unique<DelayLinePeer>(54000.0f, 54000.0f, 0.7722f); }},
        {"CombFilterVexa", [] { return std::make_unique<DelayLinePeer>(154.28f, 154.28f, -0.95098f); }},
#if KX_PEER_SOUNDTOUCH
        {"Pitcher", [] { return std::make_unique<SoundTouchPitchPeer>(1.5); }, {{0, 0.75f}}},
        {"PitchDelay", [] { return std::make_unique<SoundTouchPitchPeer>(1.5); }, {{0, 0.7368421f}}},
        // (2p - 1)^3 = 0.5: the heads read at 1.5 times the write speed.
        {"PitchDelayGyrelle", [] { return std::make_unique<SoundTouchPitchPeer>(1.5); }, {{3, 0.8968503f}}},
#endif
        {"DirectFilterHighPass", [] { return std::make_unique<SvfHighPassPeer>(); }},
        {"DirectFilterBandPass", [] { return std::make_unique<IirBandPassPeer>(); }},
        {"DirectFilterLowPass4", [] { return std::make_unique<LadderPeer>(); }},
        {"DirectFilterLadder", [] { return std::make_unique<LadderPeer>(); }},
        // Half a period of 3327.5 Hz at 48 kHz, feedback -(0.5^0.9).
        {"DirectFilterComb", [] { return std::make_unique<DelayLinePeer>(7.2126f, 7.2126f, -0.5359f); }},
        {"DryWetMixer", [] { return std::make_unique<DryWetMixerPeer>(); }},
        {"OverSampler", [] { return std::make_unique<OversamplingPeer>(); }},
        {"OverSamplerMono", [] { return std::make_unique<OversamplingPeer>(); }},
    };
    for (const Pair& pair : pairs)
        benchmark::RegisterBenchmark((std::string("Peers/") + pair.name).c_str(), runPair, pair)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
