// The editor frame's idle pass over 500 controls bound to floats the engine
// writes: with nothing changed (every control polls its float and finds it
// unchanged; target under 100 us) and with every float changed (every control
// takes its new value, is invalidated and redrawn).
#include "CDrawContext.h"
#include "KxControl.h"
#include "KxFrame.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kControls = 500;

// A control bound to one float, drawn as a bar of its value.
class BoundBar : public KxControl {
public:
    BoundBar(const CRect& r, KxFrame* frame, const float* bound) : KxControl(r, nullptr, 0, frame), bound(bound) {}
    void update(CDrawContext* context) override {
        const float v = kxPollBound(bound);
        if (v != value) setValue(v);
        KxControl::update(context);
    }
    void draw(CDrawContext* context) override {
        context->setFillColor(CColor{30, 30, 40, 255});
        context->fillRect(size);
        CRect bar = size;
        bar.right = bar.left + bar.width() * value;
        context->setFillColor(CColor{220, 160, 40, 255});
        context->fillRect(bar);
        setDirty(false);
    }

private:
    const float* bound;
};

struct Editor {
    Editor() : frame(CRect(0, 0, 770, 525), nullptr, nullptr, nullptr, nullptr, nullptr), values(kControls, 0.5f) {
        std::uint32_t* mask = keys;
        for (int i = 0; i < kControls; ++i) {
            const int x = (i % 25) * 30 + 5, y = (i / 25) * 26 + 5;
            auto* c = new BoundBar(CRect(x, y, x + 26, y + 20), &frame, &values[static_cast<size_t>(i)]);
            c->visibleKeyMask = mask;
            c->visibleKey = i % 8;
            frame.addView(c);
        }
        frame.idle();
        frame.clearRecords();
    }
    std::uint32_t keys[4] = {0xFF, 0, 0, 0};
    KxFrame frame;
    std::vector<float> values;
};

void BM_FrameIdleNothingChanged(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        editor.frame.idle();
        benchmark::ClobberMemory();
    }
    state.counters["controls"] = kControls;
}
BENCHMARK(BM_FrameIdleNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_FrameIdleAllChanged(benchmark::State& state) {
    Editor editor;
    float v = 0.0f;
    for (auto _ : state) {
        v = v > 0.9f ? 0.0f : v + 0.01f;
        for (float& f : editor.values) f = v;
        editor.frame.idle();
        editor.frame.clearRecords();
        benchmark::ClobberMemory();
    }
    state.counters["controls"] = kControls;
}
BENCHMARK(BM_FrameIdleAllChanged)->Unit(benchmark::kMicrosecond);

} // namespace
