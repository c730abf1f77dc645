/*
 * Chooses, applies and remembers an editor's scale. List factors are relative to
 * defaultScaleFactor, while scaleFactor and the stored percentage are totals, so values are
 * multiplied or divided by the default when they cross over. setOriginalWidthHeight reads the
 * stored percentage and passes its choice to setScaleFactor, which computes the size and writes
 * the percentage back. The preference domain and zoomEnabled must therefore be set before it runs.
 * The lock covers the domain text alone, not the helper's fields.
 */
#include "KxResizeHelper.h"

#include "CFPreferences.h"
#include "KxCocoaGlue.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace VSTGUI {

namespace {

// Editors of several instances may be built on several threads at once: the
// domain is read and written under its own lock, and readers take a copy.
std::mutex& domainLock() {
    static std::mutex lock;
    return lock;
}

// Call with domainLock held; the reference is to the shared string itself.
std::string& domainText() {
    static std::string domain;
    return domain;
}

std::string preferenceDomain() {
    std::lock_guard<std::mutex> hold(domainLock());
    return domainText();
}

// Gives 0 for an empty domain and for a missing key alike, so callers read 0 as not set.
int readPreference(const std::string& key) {
    const std::string domain = preferenceDomain();
    if (domain.empty()) return 0;
    return static_cast<int>(CFPreferencesGetAppIntegerValue(key, domain, nullptr));
}

void writePreference(const std::string& key, int value) {
    const std::string domain = preferenceDomain();
    if (domain.empty()) return;
    const macos::PrefValue text = macos::PrefValue::text(std::to_string(value));
    CFPreferencesSetAppValue(key, &text, domain);
    CFPreferencesAppSynchronize(domain);
}

// The cast drops the fraction: default 1.0 uses "resizefactor1" and 0.5 uses "resizefactor0", so
// the two kinds of editor keep separate values.
std::string factorKey(float defaultScale) { return "resizefactor" + std::to_string(static_cast<int>(defaultScale)); }

} // namespace

void setKxPreferenceDomain(const std::string& domain) {
    std::lock_guard<std::mutex> hold(domainLock());
    domainText() = domain;
}

std::string getKxPreferenceDomain() { return preferenceDomain(); }

KxResizeHelper::KxResizeHelper()
    : factorList{0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f} {
    createFactorStrings();
}

KxResizeHelper::~KxResizeHelper() = default;

void KxResizeHelper::createFactorStrings() {
    factorStrings.clear();
    for (float f : factorList) {
        char text[32];
        // The product must stay in single precision: 0.9f * 100.0f rounds to 90, while in double
        // it is just below and would be cut to 89.
        std::snprintf(text, sizeof text, "%d %%", static_cast<int>(f * 100.0f));
        factorStrings.emplace_back(text);
    }
}

void KxResizeHelper::setOriginalWidthHeight(int width, int height) {
    unscaledWidth = scaledWidth = width;
    unscaledHeight = scaledHeight = height;
    // Leaves before any scaling, so the editor keeps its design size.
    if (readPreference("noresize") != 0) return;
    const int force = readPreference("forceresize");
    if (!zoomEnabled) return;
    // Wide designs are shown at half size by default: 1800 becomes 900 at factor 1.0.
    defaultScaleFactor = width >= 1501 ? 0.5f : 1.0f;
    const int stored = readPreference(factorKey(defaultScaleFactor));
    float factor = 1.0f;
    if (stored != 0) {
        // Turns the stored total back into a relative factor: 75 with default 0.5 gives 1.5.
        const float wanted = static_cast<float>(stored) * 0.01f / defaultScaleFactor;
        // A stored factor outside the list (an old or edited preference) is not applied:
        // applied with "forceresize" it could overflow the 16-bit editor rectangle.
        float listed = 0.0f;
        // The tolerance absorbs rounding from the division, and the list's own value is then used.
        for (float f : factorList)
            if (std::fabs(f - wanted) < 0.001f) listed = f;
        if (listed != 0.0f) factor = listed;
        // A nonzero "forceresize" skips the screen check.
        if (factor != 1.0f && !fitsOnScreen(defaultScaleFactor * factor) && force == 0) factor = 1.0f;
    }
    // Also saves the result, so a stored factor turned down above is replaced by 100 times the
    // default.
    setScaleFactor(factor);
}

void KxResizeHelper::setScaleFactor(float factor) {
    if (unscaledWidth == 0 || factor == 0.0f || !zoomEnabled) return;
    scaleFactor = factor * defaultScaleFactor;
    // Sizes are cut to whole points: 1001 at 1.5 gives 1501. scaleFactor must already be set, here
    // and for the index below.
    scaledWidth = static_cast<int>(static_cast<float>(unscaledWidth) * scaleFactor);
    scaledHeight = static_cast<int>(static_cast<float>(unscaledHeight) * scaleFactor);
    writePreference(factorKey(defaultScaleFactor), static_cast<int>(scaleFactor * 100.0f));
    const long index = getCurrentScaleIndex();
    currentFactorString = static_cast<unsigned long>(index) < factorStrings.size() ? factorStrings[index] : "0%";
}

// Takes the total scale, so callers multiply by the default first. A size equal to the screen
// fits.
bool KxResizeHelper::fitsOnScreen(float t) const {
    const int w = static_cast<int>(static_cast<float>(unscaledWidth) * t);
    const int h = static_cast<int>(static_cast<float>(unscaledHeight) * t);
    int screenWidth = 1920, screenHeight = 1024;
    getSizeOfScreen(&screenWidth, &screenHeight);
    return screenWidth >= w && screenHeight >= h;
}

bool KxResizeHelper::isValidFactor(float factor) {
    return factor == 1.0f || fitsOnScreen(defaultScaleFactor * factor);
}

long KxResizeHelper::getCurrentScaleIndex() const {
    // Brought back to a relative factor for comparison: total 0.6 over 0.5 is 1.2, index 3 in the
    // built-in list.
    const float ratio = scaleFactor / defaultScaleFactor;
    float best = 100.0f;
    long index = 0;
    for (size_t i = 0; i < factorList.size(); ++i) {
        const float d = std::fabs(ratio - factorList[i]);
        if (d < best) {
            best = d;
            index = static_cast<long>(i);
        }
    }
    return index;
}

std::string KxResizeHelper::getStringForIndex(unsigned long index) const {
    return index < factorStrings.size() ? factorStrings[index] : "0%";
}

// The 0.0 can go straight to setScaleFactor, which ignores it.
float KxResizeHelper::getFactorScaleforIndex(unsigned long index) const {
    return index < factorList.size() ? factorList[index] : 0.0f;
}

float KxResizeHelper::getFactorForWidth(int width, int tolerance) const {
    for (float f : factorList) {
        const int w = static_cast<int>(defaultScaleFactor * f * static_cast<float>(unscaledWidth));
        // The first match wins, not the nearest: design width 150, default 1, width 150 and
        // tolerance 20 give 0.9, since 135 is within 15.
        if (std::abs(w - width) < tolerance) return f;
    }
    return 0.0f;
}

void KxResizeHelper::setCustomResize(std::vector<float>& factors) {
    factorList = factors;
    // Keeps labels and factors index for index. The current scale and its label stay until the
    // next setScaleFactor.
    createFactorStrings();
}

std::vector<std::string>& KxResizeHelper::getStringVec() {
    // Overwrites the stored labels; they return only when createFactorStrings runs again.
    if (!zoomEnabled) factorStrings = {"", "Not Supported", ""};
    return factorStrings;
}

float KxResizeHelper::scaleUpDown(bool up) const {
    // Signed, so a step down from index 0 gives -1 and is refused instead of wrapping round.
    const long j = getCurrentScaleIndex() + (up ? 1 : -1);
    return j >= 0 && static_cast<size_t>(j) < factorList.size() ? factorList[static_cast<size_t>(j)] : 0.0f;
}

} // namespace VSTGUI
