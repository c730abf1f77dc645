/*
 * Measures rendered audio by reducing it to a windowed RMS envelope or working on a series
 * directly. The decay functions build an envelope, take its loudest window as the reference and
 * look only from there on, so an attack before the peak does not count. repetitionPeriod and
 * echoCentroid stand apart: one correlates a series with itself, the other averages sample
 * positions. Input too short to measure gives 0 from the decay and period functions.
 */
#include "KxEffectMeasures.h"

#include <algorithm>
#include <cmath>

namespace kxtest {

StereoSignal render(KxEffectDriver& driver, const Signal& left, const Signal& right, int hostBlock) {
    StereoSignal out{left, right};
    driver.process(out.left, out.right, hostBlock);
    return out;
}

std::vector<double> envelope(const Signal& x, size_t window) {
    std::vector<double> env;
    if (window == 0) return env;
    // Only full windows count: 1000 samples with a window of 256 give 3 values, and the last 232
    // samples are dropped.
    for (size_t i = 0; i + window <= x.size(); i += window) env.push_back(rms(x.data() + i, window));
    return env;
}

namespace {
size_t loudest(const std::vector<double>& env) {
    // Among equal peaks the first wins. The envelope must not be empty, since callers use the
    // result as an index.
    return static_cast<size_t>(std::max_element(env.begin(), env.end()) - env.begin());
}
} // namespace

double decayTime(const Signal& x, double sampleRate, double dropDb, size_t window) {
    const std::vector<double> env = envelope(x, window);
    if (env.empty()) return 0.0;
    const size_t top = loudest(env);
    const double floor = env[top] * std::pow(10.0, -dropDb / 20.0);
    // The scan does not stop at the first quiet window, so a tail that dips and comes back extends
    // the time.
    size_t last = top;
    for (size_t i = top; i < env.size(); ++i)
        if (env[i] >= floor) last = i;
    return static_cast<double>((last - top) * window) / sampleRate;
}

double decaySlopeDbPerSample(const Signal& x, double fromDb, double untilDb, size_t window) {
    const std::vector<double> env = envelope(x, window);
    if (env.empty()) return 0.0;
    const size_t top = loudest(env);
    const double ref = toDb(env[top]);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (size_t i = top; i < env.size(); ++i) {
        const double db = toDb(env[i]) - ref;
        // With fromDb 5 and untilDb 25, levels from -25 to -5 dB relative to the peak enter the
        // fit.
        if (db > -fromDb || db < -untilDb) continue;
        const double t = static_cast<double>(i * window);
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++n;
    }
    if (n < 2) return 0.0;
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

double repetitionPeriod(const std::vector<double>& series, size_t minLag, size_t maxLag) {
    const size_t n = series.size();
    if (n < 4 || minLag < 1) return 0.0;
    // Keeps lag + 1 below n, so the largest lag still has a right neighbour.
    maxLag = std::min(maxLag, n - 2);
    if (minLag > maxLag) return 0.0;
    double mean = 0.0;
    for (double v : series) mean += v;
    mean /= static_cast<double>(n);
    auto correlation = [&](size_t lag) {
        double s = 0.0, a = 0.0, b = 0.0;
        for (size_t i = 0; i + lag < n; ++i) {
            const double u = series[i] - mean, v = series[i + lag] - mean;
            s += u * v;
            a += u * u;
            b += v * v;
        }
        return a > 0 && b > 0 ? s / std::sqrt(a * b) : 0.0;
    };
    std::vector<double> c(maxLag + 2, 0.0);
    for (size_t lag = minLag - 1; lag <= maxLag + 1 && lag < n; ++lag) c[lag] = correlation(lag);
    double best = -2.0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) best = std::max(best, c[lag]);
    // The first local maximum close to the best one is the period, not a multiple.
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        // Taking the absolute value keeps the threshold below best even when best is negative: 0.8
        // gives 0.72, -0.5 gives -0.55.
        if (c[lag] < best - 0.1 * std::fabs(best)) continue;
        if (c[lag] < c[lag - 1] || c[lag] < c[lag + 1]) continue;
        const double denom = c[lag - 1] - 2.0 * c[lag] + c[lag + 1];
        // Vertex of the parabola through the three points: 0.8, 1.0, 0.9 give 0.5 * -0.1 / -0.3,
        // about 0.17 of a sample to the right.
        const double shift = denom != 0.0 ? 0.5 * (c[lag - 1] - c[lag + 1]) / denom : 0.0;
        return static_cast<double>(lag) + std::clamp(shift, -0.5, 0.5);
    }
    return 0.0;
}

double echoCentroid(const Signal& x, size_t from, size_t to) {
    double weight = 0.0, moment = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i) {
        const double m = std::fabs(static_cast<double>(x[i]));
        weight += m;
        moment += m * static_cast<double>(i);
    }
    return weight > 0.0 ? moment / weight : -1.0;
}

} // namespace kxtest
