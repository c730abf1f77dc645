// The cable view and the poly-object view: a full pass of 64 cables on
// 800 x 500 (target under 2 ms), the drag pass that restamps one moving cable
// (target under 300 us), and a software super blit of 500 sprites of 16 x 16
// (target under 1 ms).
#include "CBitmap.h"
#include "COffscreenContext.h"
#include "KxCableView.h"
#include "KxFrame.h"
#include "KxLibraryStartup.h"
#include "KxPolyObjectView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 500;

// With the library started, as in the plug-in: the cables read its sine curve.
std::unique_ptr<KxFrame> benchFrame() {
    KxLibraryStartup();
    return std::make_unique<KxFrame>(CRect(0, 0, kWidth, kHeight), nullptr, nullptr, nullptr, nullptr, nullptr);
}

// 64 cables criss-crossing the view, some level, some sharing their ends.
struct CableSet {
    static constexpr int kCables = 64;
    CableSet() : sx(kCables), sy(kCables), ex(kCables), ey(kCables), fifth(kCables), r(kCables), g(kCables), b(kCables) {
        for (int i = 0; i < kCables; ++i) {
            const auto f = static_cast<float>(i);
            sx[i] = 30.0f + static_cast<float>(i * 37 % 700);
            ex[i] = 60.0f + static_cast<float>(i * 91 % 720);
            sy[i] = 20.0f + static_cast<float>(i * 53 % 460);
            ey[i] = i % 5 == 0 ? sy[i] : 30.0f + static_cast<float>(i * 29 % 440);
            r[i] = 80.0f + f * 2.0f;
            g[i] = 200.0f - f * 2.0f;
            b[i] = 120.0f;
        }
    }
    void bind(KxCableView& view) {
        view.setExternData(sx.data(), sy.data(), ex.data(), ey.data(), fifth.data(), kCables, r.data(), g.data(),
                           b.data(), &mode);
    }
    std::vector<float> sx, sy, ex, ey, fifth, r, g, b;
    float mode = 0.0f;
};

// A view of the whole frame showing the cables with plugs and an index map,
// no mouse button held. The frame deletes the view.
struct CableBench {
    explicit CableBench(float dotMode) : frame(benchFrame()) {
        view = new KxCableView(CRect(0, 0, kWidth, kHeight), nullptr, 1, frame.get());
        cables.mode = dotMode;
        cables.bind(*view);
        view->drawPlugs = true;
        view->setIndexResolution(8);
        frame->setCurrentMouseLocation(CPoint(0, 0), 0);
    }
    std::unique_ptr<KxFrame> frame;
    KxCableView* view;
    CableSet cables;
};

void BM_CableViewFullPass(benchmark::State& state) {
    CableBench bench(static_cast<float>(state.range(0)));
    KxCableView* view = bench.view;
    CableSet& cables = bench.cables;
    for (auto _ : state) {
        // A colour change brings a pass of every cable.
        cables.r[7] = cables.r[7] == 80.0f ? 81.0f : 80.0f;
        view->update(nullptr);
        benchmark::DoNotOptimize(view->basePicture->pixels);
    }
}
// Dot mode 0 spaces the dots 2.5 pixels apart, 1 spaces them 12 apart.
BENCHMARK(BM_CableViewFullPass)->Arg(0)->Arg(1)->ArgName("dotMode")->Unit(benchmark::kMicrosecond);

void BM_CableViewDragPass(benchmark::State& state) {
    CableBench bench(0.0f);
    KxCableView* view = bench.view;
    CableSet& cables = bench.cables;
    view->update(nullptr);
    bench.frame->setCurrentMouseLocation(CPoint(0, 0), kLButton);
    cables.ey[3] += 1.0f;
    view->update(nullptr);
    if (view->dragState != 2) state.SkipWithError("the drag did not start");
    for (auto _ : state) {
        cables.ey[3] = cables.ey[3] > 300.0f ? 100.0f : cables.ey[3] + 3.0f;
        view->update(nullptr);
        benchmark::DoNotOptimize(view->dragPicture->pixels);
    }
}
BENCHMARK(BM_CableViewDragPass)->Unit(benchmark::kMicrosecond);

void BM_PolySuperBlit(benchmark::State& state) {
    constexpr int kSprites = 500;
    auto frame = benchFrame();
    // A 64 x 64 sheet of half-transparent and opaque 16 x 16 cells.
    COffscreenContext sheetContext(static_cast<CFrame*>(nullptr), 64, 64, CColor{0, 0, 0, 0});
    for (int cell = 0; cell < 16; ++cell) {
        sheetContext.setFillColor(CColor{static_cast<unsigned char>(cell * 15), 120, 200,
                                         static_cast<unsigned char>(cell % 2 == 0 ? 255 : 140)});
        sheetContext.fillRect(CRect(cell % 4 * 16, cell / 4 * 16, cell % 4 * 16 + 16, cell / 4 * 16 + 16));
    }
    CGImageRef image = sheetContext.getCGImage();
    auto* sheet = new CBitmapForOC(image);
    CGImageRelease(image);

    auto* view = new KxPolyObjectView(CRect(0, 0, kWidth, kHeight), nullptr, 1, frame.get());
    float count = kSprites;
    std::vector<std::vector<float>> v(KxPolyObjectView::kObjectArrays, std::vector<float>(kSprites, 0.0f));
    for (int i = 0; i < kSprites; ++i) {
        v[KxPolyObjectView::kPosX][i] = static_cast<float>(i * 37 % (kWidth - 8));
        v[KxPolyObjectView::kPosY][i] = static_cast<float>(i * 53 % (kHeight - 8));
        v[KxPolyObjectView::kSizeW][i] = 16.0f;
        v[KxPolyObjectView::kSizeH][i] = 16.0f;
        v[KxPolyObjectView::kSrcX][i] = static_cast<float>(i % 4 * 16);
        v[KxPolyObjectView::kSrcY][i] = static_cast<float>(i / 4 % 4 * 16);
    }
    view->countPtr = &count;
    float** fields[] = {&view->posX, &view->posY, &view->sizeW, &view->sizeH, &view->alphaOrWidth,
                        &view->srcX, &view->srcY, &view->red,   &view->green, &view->blue};
    for (int a = 0; a < KxPolyObjectView::kObjectArrays; ++a) *fields[a] = v[a].data();
    view->sourceBitmap = sheet;
    view->saveLocal();
    view->setupSuperBlit(nullptr, false);
    for (auto _ : state) {
        view->DrawSuperBlit();
        benchmark::DoNotOptimize(view->destination);
    }
    sheet->forget();
}
BENCHMARK(BM_PolySuperBlit)->Unit(benchmark::kMicrosecond);

} // namespace
