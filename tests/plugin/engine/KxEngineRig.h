// A plug-in object driven like a host drives it, for the audio path's tests: a private
// HOME, a fake host whose transport a test scripts, helpers that draw zones and set
// parameters, and a probe effect that can stand in for any lane's engine.
#pragma once

#include "KxEffect.h"
#include "KxFakeHost.h"
#include "KxFakeTransport.h"
#include "KxSignals.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "KxZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kxtest {

// Stands in for a lane's engine. By default its blockprocess writes the wet amount the
// lane gave it into every frame, so the output shows the lane's level frame by frame.
class ProbeEffect : public KxEffect
{
public:
    explicit ProbeEffect(KxSystemInfo& info) : KxEffect(0, 8, info, nullptr) {}

    void blockprocess(float* left, float* right, int frames) override
    {
        blockSizes.push_back(frames);
        flushToZeroSeen.push_back(flushToZeroNow());
        if (!writeWet)
            return;
        for (int i = 0; i < frames; ++i)
            left[i] = right[i] = wet;
    }
    void setdrywet(float amount) override { wet = amount; }
    void setParameter(unsigned index, float value) override
    {
        gates.push_back(value);
        KxEffect::setParameter(index, value);
    }

    static bool flushToZeroNow();

    bool writeWet = true;
    float wet = 0.0f;
    std::vector<int> blockSizes;
    std::vector<bool> flushToZeroSeen;
    std::vector<float> gates;
};

class EngineTest : public TempHomeTest
{
protected:
    static constexpr double kRate = 44100.0;

    void SetUp() override;
    void TearDown() override;

    // A new object on a new playing transport at 120 BPM, as the test starts with.
    void newClient();
    // Draws a zone over steps lo..hi into the lane's current pattern.
    void drawZone(KxLane lane, int lo, int hi);
    // The loop-bar lane's first zone: the sequence's start and end step.
    void setLoopBar(int lo, int hi);
    // Host and engine at a sample rate.
    void setRate(double rate);
    // A plain start: 4 steps per beat, every lane's attack and release 5 ms, no swing, no
    // retrigger, wet only, master gain 1, every lane's mix 1.
    void plainStart();
    void set(int id, float value) { client->setParameter(id, value); }

    RenderResult render(const Signal& left, const Signal& right, const std::vector<int>& blocks)
    {
        return renderThrough(*client, transport, left, right, blocks);
    }
    RenderResult render(const Signal& mono, const std::vector<int>& blocks) { return render(mono, mono, blocks); }

    // Runs one block of silence of n frames (advancing the transport).
    void silentBlock(int n);

    FakeHost host;
    FakeTransport transport{kRate, 120.0};
    std::unique_ptr<KxUniClient> client;
};

// Runs the expected pre-blocker signal through a DC blocker like the engine's last stage.
Signal dcBlocked(const Signal& x);

} // namespace kxtest
