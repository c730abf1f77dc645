// A full redraw of an editor-sized frame through the headless kit: a 770 x 525
// background bitmap and 500 knobs drawn as frames of a 128-frame strip.
// Target: under 8 ms per redraw.
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "KxScratchFolder.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 770, kHeight = 525, kKnob = 40, kFrames = 128, kKnobs = 500;

// Each view keeps a plain pointer to the one strip shared by all knobs and takes no reference to
// it, so the strip must outlive the views.
class StripView : public CView {
public:
    StripView(const CRect& r, CBitmap* strip, int frame) : CView(r), strip(strip), frame(frame) {}
    void draw(CDrawContext* context) override {
        // The offset picks a cell of the vertical strip: frame 3 starts 120 pixels down.
        strip->draw(context, size, CPoint(0, frame * kKnob));
        setDirty(false);
    }

private:
    CBitmap* strip;
    int frame;
};

// With strip set, draws one disc per 40-pixel cell down the picture, its green rising from 0.2 to
// about 0.7; otherwise fills the picture with a diagonal gradient.
void writePng(const std::filesystem::path& path, int w, int h, bool strip) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    if (strip) {
        for (int f = 0; f < kFrames; ++f) {
            cairo_set_source_rgba(cr, 0.2, 0.2 + f / 256.0, 0.6, 1.0);
            // Radius 18 leaves a 2-pixel transparent margin, so neighbouring cells never touch.
            cairo_arc(cr, kKnob / 2.0, f * kKnob + kKnob / 2.0, kKnob / 2.0 - 2, 0, 6.2832);
            cairo_fill(cr);
        }
    } else {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.1, 0.1, 0.15);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.3, 0.3, 0.4);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        // The context holds its own reference to the pattern, so ours can be dropped here.
        cairo_pattern_destroy(g);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

void BM_FullRedraw(benchmark::State& state) {
    const kxtest::ScratchFolder folder("kit-bench");
    writePng(folder.file("background.png"), kWidth, kHeight, false);
    writePng(folder.file("knob.png"), kKnob, kKnob * kFrames, true);
    CBitmap::setResourceFolder(folder.path());
    {
        CBitmap* background = new CBitmap(CResourceDescription("background.png"));
        CBitmap* strip = new CBitmap(CResourceDescription("knob.png"));
        // There is no return here: after the error the timed loop runs no iterations, and the
        // releases below still happen.
        if (!background->isLoaded() || !strip->isLoaded()) state.SkipWithError("bench pictures not loaded");
        CFrame* frame = new CFrame(CRect(0, 0, kWidth, kHeight), nullptr, nullptr);
        frame->setBackground(background);
        unsigned seed = 1;
        for (int i = 0; i < kKnobs; ++i) {
            // The fixed seed and unsigned wraparound give the same layout on every run; the
            // remainders keep x within 0 to 729 and y within 0 to 484, so every knob lies wholly
            // inside the frame.
            seed = seed * 1103515245u + 12345u;
            const int x = static_cast<int>((seed >> 8) % (kWidth - kKnob));
            const int y = static_cast<int>((seed >> 20) % (kHeight - kKnob));
            frame->addView(new StripView(CRect(x, y, x + kKnob, y + kKnob), strip, i % kFrames), false);
        }
        for (auto _ : state) {
            frame->redrawAll();
            benchmark::DoNotOptimize(frame->getBackBuffer()->getSurface());
        }
        // The frame goes first, because its views still point at the strip.
        frame->forget();
        strip->forget();
        background->forget();
    }
    CBitmap::setResourceFolder("");
}

BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

} // namespace
