// Our effects beside their open-source peers: the Reverb against JUCE's Reverb, the
// Phaser against dsp::Phaser, the Chorus against dsp::Chorus, the Delay against
// dsp::DelayLine with feedback, the Filter's 4-pole low-pass against
// dsp::StateVariableTPTFilter with its cutoff set every sample, and the Stretch against
// SoundTouch at tempo 0.6. Also the whole engine alone (every lane busy, no lane on,
// asleep), reported as the share of a core it takes at 48 kHz.
#include "KxBenchEngine.h"
#include "KxBenchRun.h"
#include "KxPeerBench.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using kxpeer::Processor;

// One of our effects as the engine runs it on its lane, fully wet, at its defaults
// and the settings given.
class OurEffect : public Processor {
public:
    OurEffect(const char* name, std::vector<std::pair<unsigned, float>> settings)
        : driver_(static_cast<float>(kxpeer::kRate), 120.0) {
        for (const kxtest::KxEffectEntry& entry : kxtest::effectCatalog())
            if (std::strcmp(entry.name, name) == 0) kxbench::buildAtDefaults(driver_, entry);
        for (const auto& [index, value] : settings) driver_.setParameter(index, value);
    }
    void process(float* left, float* right, int frames) override { driver_.process(left, right, frames); }

private:
    kxtest::KxEffectDriver driver_;
};

juce::dsp::ProcessSpec spec() { return {kxpeer::kRate, 1024, 2}; }

// Runs a juce::dsp processor on the two channels in place.
template <class P>
void processInPlace(P& p, float* left, float* right, int frames) {
    float* channels[2] = {left, right};
    juce::dsp::AudioBlock<float> block(channels, 2, static_cast<size_t>(frames));
    juce::dsp::ProcessContextReplacing<float> context(block);
    p.process(context);
}

class JuceReverb : public Processor {
public:
    JuceReverb() {
        reverb_.setSampleRate(kxpeer::kRate);
        juce::Reverb::Parameters p;
        p.roomSize = 0.5f;
        p.damping = 0.5f;
        p.wetLevel = 1.0f / 3.0f;
        p.dryLevel = 1.0f;
        p.width = 1.0f;
        reverb_.setParameters(p);
    }
    void process(float* left, float* right, int frames) override { reverb_.processStereo(left, right, frames); }

private:
    juce::Reverb reverb_;
};

class JucePhaser : public Processor {
public:
    JucePhaser() {
        phaser_.prepare(spec());
        phaser_.setRate(0.5f);
        phaser_.setDepth(0.5f);
        phaser_.setCentreFrequency(1000.0f);
        phaser_.setFeedback(0.5f);
        phaser_.setMix(1.0f);
    }
    void process(float* left, float* right, int frames) override { processInPlace(phaser_, left, right, frames); }

private:
    juce::dsp::Phaser<float> phaser_;
};

class JuceChorus : public Processor {
public:
    JuceChorus() {
        chorus_.prepare(spec());
        chorus_.setRate(0.5f);
        chorus_.setDepth(0.5f);
        chorus_.setCentreDelay(7.0f);
        chorus_.setFeedback(0.0f);
        chorus_.setMix(0.5f);
    }
    void process(float* left, float* right, int frames) override { processInPlace(chorus_, left, right, frames); }

private:
    juce::dsp::Chorus<float> chorus_;
};

// Our Delay's defaults: a four-beat echo (96000 samples at 120 BPM), feedback 0.12,
// dry and wet both in.
class JuceDelay : public Processor {
public:
    JuceDelay() : line_(100000) {
        line_.prepare(spec());
        line_.setDelay(96000.0f);
    }
    void process(float* left, float* right, int frames) override {
        float* channels[2] = {left, right};
        for (int ch = 0; ch < 2; ++ch) {
            float* x = channels[ch];
            for (int i = 0; i < frames; ++i) {
                const float y = line_.popSample(ch);
                line_.pushSample(ch, x[i] + kFeedback * y);
                x[i] += y;
            }
        }
    }

private:
    static constexpr float kFeedback = 0.79f * 0.1499f;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line_;
};

class JuceFilter : public Processor {
public:
    JuceFilter() {
        filter_.prepare(spec());
        filter_.setType(juce::dsp::StateVariableTPTFilterType::lowpass);
        filter_.setResonance(1.0f);
    }
    void process(float* left, float* right, int frames) override {
        for (int i = 0; i < frames; ++i) {
            // A slow sweep, as a modulated cutoff moves.
            phase_ += 2.0e-5f;
            if (phase_ >= 1.0f) phase_ -= 1.0f;
            filter_.setCutoffFrequency(400.0f + 3000.0f * phase_);
            left[i] = filter_.processSample(0, left[i]);
            right[i] = filter_.processSample(1, right[i]);
        }
    }

private:
    juce::dsp::StateVariableTPTFilter<float> filter_;
    float phase_ = 0.0f;
};

class SoundTouchStretch : public Processor {
public:
    SoundTouchStretch() : interleaved_(2 * 1024), received_(2 * 4096) {
        touch_.setSampleRate(static_cast<unsigned>(kxpeer::kRate));
        touch_.setChannels(2);
        touch_.setTempo(0.6);
    }
    void process(float* left, float* right, int frames) override {
        for (int i = 0; i < frames; ++i) {
            interleaved_[2 * static_cast<size_t>(i)] = left[i];
            interleaved_[2 * static_cast<size_t>(i) + 1] = right[i];
        }
        touch_.putSamples(interleaved_.data(), static_cast<unsigned>(frames));
        // What is ready goes out; a host block takes as many frames as it gave.
        int written = 0;
        for (;;) {
            const unsigned got = touch_.receiveSamples(received_.data(), 4096);
            if (got == 0) break;
            for (unsigned k = 0; k < got && written < frames; ++k, ++written) {
                left[written] = received_[2 * k];
                right[written] = received_[2 * k + 1];
            }
        }
        std::fill(left + written, left + frames, 0.0f);
        std::fill(right + written, right + frames, 0.0f);
    }

private:
    soundtouch::SoundTouch touch_;
    std::vector<float> interleaved_, received_;
};

class Engine : public Processor {
public:
    explicit Engine(kxbench::Load load) : load_(load), engine_(kxbench::makeEngine(load)), outL_(1024), outR_(1024) {
        // Two seconds first: every busy lane switched in, a silent engine asleep.
        const float amplitude = load == kxbench::Load::Asleep ? 0.0f : 0.3f;
        std::vector<float> l = kxbench::noise(64, 1, amplitude), r = kxbench::noise(64, 2, amplitude);
        for (int i = 0; i < static_cast<int>(2 * kxpeer::kRate) / 64; ++i) {
            std::vector<float> bl = l, br = r;
            process(bl.data(), br.data(), 64);
        }
    }
    bool wantsSilence() const override { return load_ == kxbench::Load::Asleep; }
    void process(float* left, float* right, int frames) override {
        float* in[2] = {left, right};
        float* out[2] = {outL_.data(), outR_.data()};
        engine_->processReplacing(in, out, frames);
        kxbench::BenchHost::instance().advance(frames);
    }

private:
    kxbench::Load load_;
    std::unique_ptr<KxUniClient> engine_;
    std::vector<float> outL_, outR_;
};

template <class P, class... A>
kxpeer::Factory make(A... args) {
    return [=] { return std::unique_ptr<Processor>(new P(args...)); };
}

kxpeer::Factory ours(const char* name, std::vector<std::pair<unsigned, float>> settings = {}) {
    return [=] { return std::unique_ptr<Processor>(new OurEffect(name, settings)); };
}

const bool registered = kxpeer::addPairs({
    {"Reverb: juce::Reverb", ours("Reverb"), make<JuceReverb>()},
    {"Phaser: juce::dsp::Phaser", ours("Phaser"), make<JucePhaser>()},
    {"Chorus: juce::dsp::Chorus", ours("Chorus"), make<JuceChorus>()},
    {"Delay: juce::dsp::DelayLine", ours("Delay"), make<JuceDelay>()},
    // Type 5: the 4-pole low-pass, plain mode, the cutoff half way, resonance half.
    {"Filter LP4: juce::dsp::SVF TPT", ours("Filter", {{2, 0.5f}, {3, 0.0f}, {0, 0.5f}, {1, 0.5f}}),
     make<JuceFilter>()},
    {"Stretch: SoundTouch tempo 0.6", ours("Stretch"), make<SoundTouchStretch>()},
    {"Engine: every lane busy", make<Engine>(kxbench::Load::AllLanes), {}},
    {"Engine: no lane on", make<Engine>(kxbench::Load::NoLanes), {}},
    {"Engine: asleep", make<Engine>(kxbench::Load::Asleep), {}},
});

} // namespace

int main(int argc, char** argv) { return kxpeer::runPeers(argc, argv); }
