#include "KxDSPWindow.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// The eight tables, each followed by its guard, in the order of their type index.
float triwindow[KxDSPWindow::kStride];
float hannwindow[KxDSPWindow::kStride];
float sinewindow[KxDSPWindow::kStride];
float tri5percent[KxDSPWindow::kStride];
float tukeywindow[KxDSPWindow::kStride];
float blackmanharriswindow[KxDSPWindow::kStride];
float kaiserwindow[KxDSPWindow::kStride];
float const1window[KxDSPWindow::kStride];
float* const s_tables[KxDSPWindow::kTypes] = {triwindow,   hannwindow,           sinewindow,   tri5percent,
                                              tukeywindow, blackmanharriswindow, kaiserwindow, const1window};
std::once_flag s_fillOnce;

// Square roots of values below the smallest normal float count as 0, so both
// Kaiser end points come out as exactly 1 / S(8 pi).
float rootOrZero(float v)
{
    return v < FLT_MIN ? 0.0f : std::sqrt(v);
}

// S(y) = 1 + y^2 + sum over k >= 2 of sqrt(y^k / k!), stopping after the first term of
// 1e-6 or less. Terms are formed through logarithms: for y = 8 pi the power alone
// leaves the float range near k = 28 while the terms are still large.
float series(float y)
{
    const float y2 = y * y;
    if (!(y2 > 1e-6f))
        return 1.0f + y2;
    if (!std::isfinite(y))
        return HUGE_VALF;
    const double logY = std::log(static_cast<double>(std::fabs(y)));
    double sum = 1.0 + static_cast<double>(y2);
    for (int k = 2; k < 4096; ++k) {
        const double term = std::exp(0.5 * (k * logY - std::lgamma(k + 1.0)));
        sum += term;
        if (term <= 1e-6)
            break;
    }
    return static_cast<float>(sum);
}

} // namespace

std::atomic<bool> KxDSPWindow::PleaseInitalizeWindows{false};

float KxDSPWindow::I0(float x)
{
    return series(x * 0.5f);
}

void KxDSPWindow::fillTables()
{
    float* tri = triwindow;
    float* hann = hannwindow;
    float* sine = sinewindow;
    float* ramp = tri5percent;
    float* tukey = tukeywindow;
    float* bh = blackmanharriswindow;
    float* kaiser = kaiserwindow;
    float* one = const1window;

    // Triangle and ramp from both ends toward the middle.
    for (int i = 0; i < kPoints / 2; ++i) {
        tri[i] = tri[kPoints - 1 - i] = static_cast<float>(i) * 0.0078125f;
        ramp[i] = ramp[kPoints - 1 - i] = static_cast<float>(i < 24 ? i : 24) * 0.041666668f;
    }
    for (int i = 0; i < kPoints; ++i) {
        const float fi = static_cast<float>(i);
        hann[i] = 0.5f - 0.5f * std::cos(fi * 0.024639944f);
        sine[i] = std::sin(fi * 0.012319972f);
        bh[i] = 0.3635819f - 0.4891775f * std::cos(fi * 0.024639944f) + 0.1365995f * std::cos(fi * 0.049279887f)
                - 0.0106411f * std::cos(fi * 0.07391983f);
        one[i] = 1.0f;
    }
    sine[kPoints - 1] = 0.0f;
    for (int j = 0; j < 64; ++j)
        tukey[j] = tukey[kPoints - 1 - j] = hann[2 * j];
    for (int i = 64; i < 192; ++i)
        tukey[i] = 1.0f;

    const float normaliser = series(25.132742f);
    for (int i = 0; i < kPoints; ++i) {
        const float t = static_cast<float>(i) * 0.007843138f - 1.0f;
        kaiser[i] = series(25.132742f * rootOrZero(1.0f - t * t)) / normaliser;
    }

    for (float* table : s_tables) {
        table[kPoints] = table[kPoints - 1];
        table[kPoints + 1] = table[kPoints + 2] = table[kPoints + 3] = 0.0f;
    }
    PleaseInitalizeWindows.store(true);
}

const float* KxDSPWindow::sharedTable(int type)
{
    if (type < 0 || type >= kTypes)
        return nullptr;
    std::call_once(s_fillOnce, fillTables);
    return s_tables[type];
}

KxDSPWindow::KxDSPWindow(unsigned size)
{
    table = sharedTable(kKxWindowTriangle);
    setSize(size);
}

unsigned KxDSPWindow::setSize(unsigned size)
{
    const auto n = static_cast<int32_t>(size);
    const int64_t magnitude = std::llabs(static_cast<long long>(n));
    if (n >= 0) {
        from = 0;
        to = n;
    } else {
        from = n;
        to = 0;
    }
    // A zero-length window has no slope: every position reads point 0.
    step = magnitude == 0 ? 0.0 : static_cast<double>(1.0f / static_cast<float>(magnitude));
    return static_cast<unsigned>(magnitude);
}

void KxDSPWindow::setWindowType(KxDSPWindowTypes type)
{
    if (const float* shared = sharedTable(static_cast<int>(type)))
        table = shared;
}
