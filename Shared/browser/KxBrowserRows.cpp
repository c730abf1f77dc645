/*
 * Turns pixels, wheel turns and scroll values into row numbers for the browser's lists, and
 * shortens preset names for display. Nothing here keeps state between calls: the RowScroll methods
 * compute from the count, view and h they were given.
 */
#include "KxBrowserRows.h"

#include "CView.h"

#include <algorithm>
#include <cmath>

namespace kxrows {

std::string shownName(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.find('.', start);
    return name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

float scrollValueFor(float first, float hidden) {
    // Without hidden rows there is nothing to scroll (and no quotient).
    if (!(hidden > 0.0f) || !std::isfinite(first)) return 0.0f;
    return std::clamp(first / hidden, 0.0f, 1.0f);
}

int rowAt(CCoord y, CCoord top, long h) {
    if (y < top) return -1;
    if (h < 1) h = 1;
    const long offset = static_cast<long>(std::ceil(y - top));
    // Taking 1 off before dividing gives a border to the upper row: with h 14, offset 14 gives 13
    // / 14 = 0 and offset 15 gives 14 / 14 = 1.
    return offset == 0 ? 0 : static_cast<int>((offset - 1) / h);
}

int wheelRows(float distance, long buttons) {
    const float rows = (buttons & kShift) != 0 ? distance * 20.0f : distance;
    if (!std::isfinite(rows)) return 0;
    // Converting a float beyond the range of int is undefined, so the clamp must come before the
    // cast.
    return static_cast<int>(std::clamp(rows, -1.0e6f, 1.0e6f));
}

int RowScroll::visible() const { return static_cast<int>(view.getHeight()) / static_cast<int>(step()); }

int RowScroll::indexAt(int y) const { return static_cast<int>((y - static_cast<long>(view.top)) / step()); }

unsigned RowScroll::firstAt(float value) const {
    const int beyond = count - visible();
    if (beyond <= 0 || !std::isfinite(value)) return 0;
    return static_cast<unsigned>(static_cast<float>(beyond) * std::clamp(value, 0.0f, 1.0f));
}

float RowScroll::valueFor(float row) const { return scrollValueFor(row, hidden()); }

float RowScroll::hidden() const {
    return static_cast<float>(count) - static_cast<float>(view.getHeight()) / static_cast<float>(step());
}

} // namespace kxrows
