// The waveform view on the widget rig under a private home: samples built from
// known shapes, files written by libsndfile, and the scripted file chooser.
#pragma once

#include "KxAnalysedSampleFixtures.h"
#include "KxAudioView.h"
#include "KxLIB.h"
#include "KxSampleData.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

// A sine of `cycles` periods whose level falls from 0.9 to 0.3 over the sample.
inline std::vector<short> fallingSine(std::size_t frames, double cycles)
{
    std::vector<short> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(frames);
        out[i] = static_cast<short>(std::lround(32767.0 * (0.9 - 0.6 * t) * std::sin(6.283185307179586 * cycles * t)));
    }
    return out;
}

// Fills s with the shorts at 44.1 kHz; the loop covers the whole sample.
inline void fillSample(KxSampleData& s, const std::vector<short>& data)
{
    ASSERT_TRUE(s.load(data.data(), nullptr, static_cast<int>(data.size()), 44100.0f));
    s.loopStart = 0;
    s.loopEnd = s.frames;
}

class AudioViewTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        KxLIB::setApplicationName("Zelvatrem");
        CNewFileSelector::clearRecordedRequests();
        rig = std::make_unique<WidgetRig>(220, 140);
    }
    void TearDown() override {
        CNewFileSelector::setAnswerer(nullptr);
        rig.reset();
        TempHomeTest::TearDown();
    }
    // A view on the rig's frame (which deletes it).
    KxAudioView* addView(CRect r, bool plain) {
        auto* v = new KxAudioView(r, &rig->listener, 7, rig->frame.get(), plain);
        rig->frame->addView(v);
        return v;
    }
    // Every dialog answers with path (empty: cancelled).
    static void answer(const std::string& path) {
        CNewFileSelector::setAnswerer([path](const CNewFileSelector::Request&) {
            return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path};
        });
    }
    // A float WAV of frames frames at 44.1 kHz below the home folder.
    std::string wavFile(const std::string& relative, std::size_t frames) {
        const std::string path = homeFile(relative);
        std::vector<float> data(frames);
        for (std::size_t i = 0; i < frames; ++i) data[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
        EXPECT_TRUE(writeFloatAudio(path, data, 44100));
        return path;
    }

    KxSampleData sample;
    std::unique_ptr<WidgetRig> rig;
};

} // namespace kxtest
