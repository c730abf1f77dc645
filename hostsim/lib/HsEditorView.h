// The effect's editor as hostsim shows it: opened through the host binding's view
// calls on a parent view record (HostParentView.h: pixels at the display's backing
// scale, an event queue), which is all that crosses into the bundle. The bundle draws
// into the pixels when the view's timer wakes; the host wakes it kWakesPerSecond times
// per second of audio rendered, and the pixels can be written out as PNG.
#pragma once

#include "HostParentView.h"
#include "HsEditorEvents.h"
#include "HsFiles.h"
#include "host/AAXHostInstance.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hostsim {

class HsEditorView {
public:
    static constexpr int kWakesPerSecond = 30;

    // [main thread] The view open on `instance` at the backing scale; null, with the
    // reason, when the effect has no view or no size. The instance must outlive it.
    static std::unique_ptr<HsEditorView> open(AAXHostInstance& instance, double sampleRate, double scale,
                                              std::string* error);
    // [main thread] Closes and releases the view.
    ~HsEditorView();
    HsEditorView(const HsEditorView&) = delete;
    HsEditorView& operator=(const HsEditorView&) = delete;

    // [main thread] Wakes the view's timer for every period due once `frames` frames of
    // audio are rendered.
    void renderedUpTo(std::int64_t frames);
    // [main thread] One wake-up: events, timers, the editor's idle, drawing.
    void wake();
    // [main thread] Queues the event's host events for the view and wakes it, so that it
    // takes them, runs its timers and draws. False, with the reason, for an event with a
    // point outside the window.
    bool post(const HsEditorEvent& event, std::string* error);
    // [main thread] The pixels as PNG, width x height points at the scale, into the
    // output's new file (put in place by its owner); false, with the reason, when the
    // file cannot be written.
    bool writePNG(HsPendingFile& file, std::string* error) const;

    // [main thread] The pixel at (x, y) as the editor last drew it: a premultiplied ARGB
    // word (cairo's ARGB32); x and y count pixels at the backing scale, within the picture.
    std::uint32_t pixelAt(int x, int y) const;

    int windowWidth() const { return mRecord.windowWidth; }
    int windowHeight() const { return mRecord.windowHeight; }
    int pixelWidth() const { return mRecord.pixelWidth; }
    int pixelHeight() const { return mRecord.pixelHeight; }
    std::uint32_t wakes() const { return mWakes; }

private:
    HsEditorView(AAXHostInstance& instance, double sampleRate) : mInstance(instance), mSampleRate(sampleRate) {}

    AAXHostInstance& mInstance;
    double mSampleRate;
    KxHostParentView mRecord{};
    std::vector<std::uint8_t> mPixels;
    std::int64_t mNextWake = 0; // in wake periods
    std::uint32_t mWakes = 0;
};

} // namespace hostsim
