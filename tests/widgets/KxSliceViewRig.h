// What the slice sampler's view tests share: a sampler on its own context in a
// private HOME with a sample file loaded into slot 0, a frame to inject events
// through, and small handle and marker pictures of the views' geometry.
#pragma once

#include "KxAnalysedSampleFixtures.h"
#include "KxControlTestKit.h"
#include "KxSliceSampler.h"
#include "KxSystemInfo.h"
#include "KxTestHome.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

// A decaying two-tone signal: every column of a waveform has something to show.
inline std::vector<float> sliceViewSignal(std::size_t frames)
{
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i);
        v[i] = 0.8f * std::sin(t * 0.013f) * (1.0f - 0.7f * t / static_cast<float>(frames)) +
               0.1f * std::sin(t * 0.31f);
    }
    return v;
}

class SliceViewTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        info = std::make_unique<KxSystemInfo>(1, nullptr, nullptr, nullptr);
        info->setSampleRate(44100.0f);
        sampler = std::make_unique<KxSliceSampler>(*info, 0, true);
    }
    void TearDown() override
    {
        frame.reset();
        sampler.reset();
        info.reset();
        TempHomeTest::TearDown();
    }
    // Writes a file of frames samples under HOME and loads it into slot 0.
    std::string loadSample(std::size_t frames, const std::string& name = "beat.wav")
    {
        const std::string path = homeFile("samples/" + name);
        EXPECT_TRUE(writeFloatAudio(path, sliceViewSignal(frames), 44100));
        EXPECT_TRUE(sampler->loadFile(path.c_str(), true, 0, false));
        return path;
    }
    void setWindow(uint64_t start, uint64_t end)
    {
        sampler->slotStart[0] = start;
        sampler->slotEnd[0] = end;
    }
    void setMarkers(const std::vector<uint64_t>& m)
    {
        sampler->markerCount[0] = m.size();
        for (std::size_t i = 0; i < m.size(); ++i) sampler->markers[0][i] = m[i];
    }

    std::unique_ptr<KxSystemInfo> info;
    std::unique_ptr<KxSliceSampler> sampler;
    std::unique_ptr<KxFrame> frame;
};

} // namespace kxtest
