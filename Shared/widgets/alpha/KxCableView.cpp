/*
 * Renders cables from caller-owned float arrays into two software pictures and blits those on
 * draw. Each idle tick first answers the pending point query from the existing index map, then
 * decide() compares the arrays with local copies and picks a drag state. If something changed,
 * renderPass() refreshes the copies, clears what the target picture's previous pass wrote, and has
 * drawCable() compute a row profile per cable, enter it in the index map and stamp dots along it.
 * Drawing code reads the copies, so setExternData() must have allocated them before anything
 * appears. The drag state decides which picture is written and which cables go into it.
 */
#include "KxCableView.h"

#include "CKitGlobals.h"
#include "COffscreenContext.h"
#include "KxAlphaMaps.h"
#include "KxBrush.h"
#include "KxFrame.h"
#include "KxInterPolPointCurve.h"
#include "KxLibraryStartup.h"
#include "KxRandStart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr CColor kDarkDot{12, 12, 11, 0};
constexpr int kDotMap = 7, kPlugMap = 14;
constexpr float kFar = 1.0e9f;

// trunc(v) as an int; NaN lands far to the negative side, so that a cable
// with such an end is skipped or clamped like one far outside the view.
int truncOf(float v) {
    // NaN is the one value unequal to itself. It has to be caught before the clamp, because
    // converting NaN to int is undefined; kFar itself fits an int.
    if (!(v == v)) return -static_cast<int>(kFar);
    return static_cast<int>(std::clamp(v, -kFar, kFar));
}

// The shared sine curve at t, read as the library reads it; computed from its
// definition should the library not be started.
float sineCurve(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (curve != nullptr && curve->pointCount > 1) return curve->lookup(t);
    const float p = t * 99.0f;
    // The curve is treated as 100 points joined by straight lines. For t = 0.5, p is 49.5, so the
    // result is halfway between points 49 and 50, which is 0.5. At t = 1, i is 99 and the
    // neighbour 100 is capped to 99, giving exactly the last point.
    const auto i = static_cast<int>(p);
    const auto v = [](int j) { return 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(std::min(j, 99)) / 99.0f); };
    return v(i) + (p - static_cast<float>(i)) * (v(i + 1) - v(i));
}

// Comparing bits keeps this in step with the memcmp in isObjDirty(). A NaN that stays the same
// counts as unchanged, where != would report a change on every tick.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

KxCableView::KxCableView(CRect r, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(r, listener, tag, frame, nullptr) {
    const int w = std::max(0, viewWidth()), h = std::max(0, viewHeight());
    // One entry per column plus one. drawCable() writes up to index right - left + 1, and it holds
    // right at w - 2 or less.
    profile = new float[static_cast<size_t>(w) + 1]();
    basePicture = new KxBufferAlpha(w, h, frame);
    dragPicture = new KxBufferAlpha(w, h, frame);
    basePicture->clearAlpha();
    dragPicture->clearAlpha();
    setMouseEnabled(false);
}

KxCableView::~KxCableView() {
    delete basePicture;
    delete dragPicture;
    delete[] profile;
    clearInternBuffer();
    releaseMap();
}

void KxCableView::setViewSize(CRect r) {
    const int w = std::max(0, static_cast<int>(r.getWidth())), h = std::max(0, static_cast<int>(r.getHeight()));
    // viewWidth() and viewHeight() still give the old size here, because the base class takes over
    // the new rectangle only at the end. Moving that call up would make this test compare the new
    // size with itself.
    if (w != viewWidth() || h != viewHeight()) {
        for (KxBufferAlpha* picture : {basePicture, dragPicture}) {
            if (picture->bitmap->getWidth() == w && picture->bitmap->getHeight() == h) continue;
            picture->resizePicture(w, h, frame);
            picture->clearAlpha();
        }
        delete[] profile;
        profile = new float[static_cast<size_t>(w) + 1]();
        // The recorded areas describe the old pictures' pixels; the replaced pictures start out
        // cleared, so the next pass has nothing to erase.
        written[0] = written[1] = Area{};
    }
    KxControl::setViewSize(r);
}

void KxCableView::setExternData(float* sx, float* sy, float* ex, float* ey, float* fifth, unsigned count, float* r,
                                float* g, float* b, float* mode) {
    startX = sx;
    startY = sy;
    endX = ex;
    endY = ey;
    fifthValues = fifth;
    cableCount = count;
    red = r;
    green = g;
    blue = b;
    dotMode = mode;
    // The old copies go first, since their length belongs to the previous count. This also resets
    // localsValid, so the next check reports the new arrays as changed whatever they contain.
    clearInternBuffer();
    for (float*& copy : local) copy = new float[count]();
    if (count > 0) {
        jitter = new float[count];
        // A fixed sequence, so that a cable's sag depends only on its place.
        jitter[0] = 0.98f;
        int32_t s = 645637;
        for (unsigned i = 1; i < count; ++i) {
            // The product wraps in 32 bits and the remainder keeps its sign, so s runs from about
            // -2^31 to 2^31, and scaling plus 0.5 maps it to roughly 0..1. First step: 645637 *
            // 16807 wraps to -2033680829, which gives jitter[1] of about 0.026.
            s = static_cast<int32_t>(static_cast<uint32_t>(s) * 16807u) % 2147483647;
            jitter[i] = static_cast<float>(s) * 2.3283064e-10f + 0.5f;
        }
    }
    records.clear();
    // spreadOf() adds at most one record per cable and each pass starts with an empty list, so
    // this capacity keeps push_back from allocating during an idle update.
    records.reserve(count);
}

void KxCableView::clearInternBuffer() {
    for (float*& copy : local) {
        delete[] copy;
        copy = nullptr;
    }
    delete[] jitter;
    jitter = nullptr;
    localsValid = false;
}

std::array<const float*, KxCableView::kLocalArrays> KxCableView::caller() const {
    // The order must match the LocalArray enum, because saveLocal() and isObjDirty() pair entry a
    // here with local[a].
    return {startX, startY, endX, endY, fifthValues, red, green, blue};
}

bool KxCableView::hasData() const {
    // The fifth array and dotMode are optional and therefore not tested. local[0] stands for all
    // the copies, which are allocated and released together.
    return startX != nullptr && startY != nullptr && endX != nullptr && endY != nullptr && red != nullptr &&
           green != nullptr && blue != nullptr && local[0] != nullptr;
}

// Takes the snapshot that later ticks compare against. An optional array that is null is skipped,
// so its copy keeps its earlier contents, zeros after setExternData().
void KxCableView::saveLocal() {
    if (!hasData()) return;
    const auto arrays = caller();
    for (int a = 0; a < kLocalArrays; ++a)
        if (arrays[a] != nullptr) std::memcpy(local[a], arrays[a], sizeof(float) * cableCount);
    if (dotMode != nullptr) lastDotMode = *dotMode;
    localsValid = true;
}

// Covers colours, the fifth array and the dot mode as well as the end points. changed() looks at
// end points alone, so a recoloured cable is dirty here but does not count as moved.
bool KxCableView::isObjDirty() const {
    if (!hasData()) return false;
    if (!localsValid) return true;
    const auto arrays = caller();
    for (int a = 0; a < kLocalArrays; ++a)
        if (arrays[a] != nullptr && std::memcmp(local[a], arrays[a], sizeof(float) * cableCount) != 0) return true;
    return dotMode != nullptr && !sameBits(*dotMode, lastDotMode);
}

bool KxCableView::changed(unsigned i) const {
    // Without a valid snapshot every cable counts as moved, so two or more fresh cables are not
    // mistaken for a single dragged one.
    if (!localsValid) return true;
    return !sameBits(startX[i], local[kStartX][i]) || !sameBits(startY[i], local[kStartY][i]) ||
           !sameBits(endX[i], local[kEndX][i]) || !sameBits(endY[i], local[kEndY][i]);
}

int KxCableView::getDirtyIndex(int from) const {
    if (!hasData()) return -1;
    for (unsigned i = static_cast<unsigned>(std::max(from, 0)); i < cableCount; ++i)
        if (changed(i)) return static_cast<int>(i);
    return -1;
}

// ---- index map ----

void KxCableView::releaseMap() {
    if (indexMap != nullptr) {
        // mapColumns is the number of column arrays to free, so it may be zeroed only after this
        // loop.
        for (unsigned c = 0; c < mapColumns; ++c) delete[] indexMap[c];
        delete[] indexMap;
    }
    indexMap = nullptr;
    mapColumns = mapRows = 0;
}

void KxCableView::clearIndexMap() { releaseMap(); }

void KxCableView::setIndexResolution(unsigned r) {
    releaseMap();
    indexResolution = r;
    if (r == 0) return;
    const auto w = static_cast<unsigned>(std::max(0, viewWidth())), h = static_cast<unsigned>(std::max(0, viewHeight()));
    // The extra column and row make a point exactly on the far edge addressable: at width 96 and r
    // = 8, x = 96 gives column 12, which needs 13 columns.
    mapColumns = w / r + 1;
    mapRows = h / r + 1;
    indexMap = new float*[mapColumns];
    for (unsigned c = 0; c < mapColumns; ++c) {
        indexMap[c] = new float[mapRows];
        std::fill(indexMap[c], indexMap[c] + mapRows, -1.0f);
    }
}

void KxCableView::setIndexPtr(float* x, float* y, float* result) {
    queryX = x;
    queryY = y;
    queryResult = result;
}

// The map keeps its dimensions across a resize, so every cell access is
// bounded by the dimensions it was made with.
float KxCableView::cellAt(long column, long row) const {
    if (indexMap == nullptr || column < 0 || row < 0 || column >= static_cast<long>(mapColumns) ||
        row >= static_cast<long>(mapRows))
        return -1.0f;
    return indexMap[column][row];
}

void KxCableView::setCell(long column, long row, float value) {
    if (indexMap == nullptr || column < 0 || row < 0 || column >= static_cast<long>(mapColumns) ||
        row >= static_cast<long>(mapRows))
        return;
    indexMap[column][row] = value;
}

float KxCableView::evaluateIndex(unsigned x, unsigned y) const {
    const auto w = static_cast<unsigned>(std::max(0, viewWidth())), h = static_cast<unsigned>(std::max(0, viewHeight()));
    if (indexMap == nullptr || indexResolution == 0 || x > w || y > h) return -1.0f;
    // Flips y into rows counted from the top. For h = 96 and r = 8, y = 96 gives row 0 and y = 1
    // gives row 11; y = 0 would give row 12, the extra one, so it uses h - 1 and lands on row 11
    // too.
    const unsigned row = y == 0 ? (h - 1) / indexResolution : (h - y) / indexResolution;
    return cellAt(x / indexResolution, row);
}

void KxCableView::answerQuery() {
    if (indexMap == nullptr || queryResult == nullptr || indexResolution == 0) return;
    const auto w = static_cast<unsigned>(std::max(0, viewWidth())), h = static_cast<unsigned>(std::max(0, viewHeight()));
    float result = -1.0f;
    if (queryX != nullptr && queryY != nullptr) {
        // Unlike evaluateIndex(), the query's y already counts from the top and is not flipped. A
        // negative or NaN coordinate becomes a huge unsigned value, fails the range test below and
        // is answered with -1.
        const auto qx = static_cast<unsigned>(truncOf(*queryX)), qy = static_cast<unsigned>(truncOf(*queryY));
        if (qx <= w && qy <= h) {
            const unsigned row = qy == h ? (h - 1) / indexResolution : qy / indexResolution;
            result = cellAt(qx / indexResolution, row);
        }
    }
    *queryResult = result;
}

// ---- idle ----

void KxCableView::update(CDrawContext*) {
    if (!isVisible()) return;
    // Runs before any rendering, so the answer reflects the map left by the last pass, not the
    // changes found in this tick.
    answerQuery();
    decide();
}

// State 0 keeps all cables in the base picture. State 1 is a passing step that redraws the base
// picture without the dragged cable, and state 2 draws just that cable into the drag picture. If
// cable 3 alone moves under the left button, one tick goes 0, 1, 2 and renders twice. dragSettled
// turns this off for the rest of the press, and changes are then rendered in state 0.
bool KxCableView::decide() {
    const long buttons = frame != nullptr ? frame->getCurrentMouseButtons() : 0;
    const bool leftOnly = buttons == kLButton;
    if (!leftOnly) dragSettled = false;
    bool render = false;
    if (!leftOnly || dragSettled) {
        // Leaving a drag renders even if no value changed, because the base picture still lacks
        // the dragged cable and holds the others drawn with shift 1.
        if (dragState != 0) {
            dragState = 0;
            render = true;
        } else {
            render = isObjDirty();
        }
    } else if (hasData()) {
        if (dragState == 0) {
            const int first = getDirtyIndex(0);
            // Looking for a second moved cable is enough to tell one from several, without
            // counting them all.
            const int second = first < 0 ? -1 : getDirtyIndex(first + 1);
            if (first >= 0 && second < 0) {
                draggedCable = first;
                dragState = 1;
                render = true;
            } else {
                // The first tick of a press decides: if no cable or several moved, drag mode stays
                // off until the button state changes. A pure colour change is not rendered in this
                // tick; isObjDirty() picks it up in the next one.
                dragSettled = true;
                render = second >= 0;
            }
        } else if (dragState == 1) {
            // The state 1 pass has just refreshed the snapshot, so usually nothing is dirty and
            // draggedCable stands. A cable that moved in between takes its place.
            const int first = getDirtyIndex(0);
            if (first >= 0) draggedCable = first;
            if (draggedCable >= 0 && draggedCable < static_cast<int>(cableCount)) {
                dragState = 2;
                dragPicture->clearAlpha();
                written[1] = Area{};
                render = true;
            }
        } else {
            const int first = getDirtyIndex(0);
            if (first >= 0) {
                // A different cable moved, so the split into two pictures no longer fits.
                // Returning to state 0 makes this same pass draw every cable into the base
                // picture.
                if (first != draggedCable) {
                    draggedCable = first;
                    dragSettled = true;
                    dragState = 0;
                }
                render = true;
            }
        }
    }
    if (!render) return false;
    renderPass();
    if (dragState != 2) setLayerOffscreen(basePicture->bitmap->offscreen);
    // Draws the dragged cable in the same tick, so the base picture is not shown without it. The
    // nested call moves on to state 2 or back to 0, which ends the recursion.
    if (dragState == 1) return decide();
    setDirty();
    return true;
}

// ---- render pass ----

void KxCableView::renderPass() {
    // Must come first: drawCable() reads the copies, and refreshing them is also what makes the
    // next tick find nothing to do.
    saveLocal();
    const int w = viewWidth(), h = viewHeight();
    if (indexMap != nullptr && indexResolution != 0) {
        const long columns = w / static_cast<long>(indexResolution), rows = h / static_cast<long>(indexResolution);
        // The map is refilled in each pass, so during state 2 only the dragged cable is entered in
        // it.
        for (long c = 0; c < columns; ++c)
            for (long q = 0; q < rows; ++q) setCell(c, q, -1.0f);
    }
    const bool dragging = dragState == 2;
    KxBufferAlpha& target = dragging ? *dragPicture : *basePicture;
    Area& area = written[dragging ? 1 : 0];
    // Erases just what the last pass into this same picture wrote. The recorded y1 includes two
    // spare rows and can lie past the picture, hence the limit.
    target.clearAlpha(area.x0, area.x1, area.y0, std::min(area.y1, target.height));

    // The extents start inside out, so the first cable or stamp replaces them. If nothing is
    // stamped, stampX0 stays at or above stampX1 and the box is ignored below.
    minLeft = w;
    maxRight = 0;
    minRow = h;
    maxRow = 0;
    stampX0 = w;
    stampY0 = h;
    stampX1 = 0;
    stampY1 = 0;
    records.clear();
    const unsigned char shift = dragState == 1 ? 1 : 0;
    if (localsValid && hasData()) {
        for (unsigned i = 0; i < cableCount; ++i) {
            if (dragging && static_cast<int>(i) != draggedCable) continue;
            if (dragState == 1 && static_cast<int>(i) == draggedCable) continue;
            drawCable(target, i, shift);
        }
    }

    // The Part's extents, grown to every pixel a stamp reached: what is not
    // premultiplied now or cleared next time would stay as a ghost.
    int x0 = std::max(minLeft, 0), x1 = maxRight + 1 >= w ? w : maxRight;
    int y0 = drawPlugs ? std::max(minRow - 8, 0) : minRow;
    int ylast = drawPlugs ? std::min(maxRow + 8, h) : maxRow;
    if (stampX0 < stampX1) {
        x0 = std::min<long>(x0, std::max(stampX0, 0L));
        x1 = std::max<long>(x1, std::min<long>(stampX1, w));
        y0 = std::min<long>(y0, std::max(stampY0, 0L));
        ylast = std::max<long>(ylast, std::min<long>(stampY1, h));
    }
    dirtyRect[0] = x0;
    dirtyRect[1] = y0;
    dirtyRect[2] = x1;
    dirtyRect[3] = ylast + 2;
    area = Area{x0, y0, x1, ylast + 2};
    // Every pixel without alpha here is a cleared one (a stamp always leaves
    // alpha), so leaving those out changes no byte.
    target.premultRuns(x0, x1, y0, ylast);
}

float KxCableView::spreadOf(int left, int right, float ly, float ry, int iy1, int iy2) {
    // Cables match by clipped columns and truncated heights, so ends within the same pixels count
    // as shared. The first gets 0 and later ones get k = 1, 2 and so on.
    for (EndRecord& record : records) {
        if (record.left != left || record.right != right || record.iy1 != iy1 || record.iy2 != iy2) continue;
        const int k = record.count++;
        const int n = right - left;
        const float a = n > 699 ? 0.5f : static_cast<float>(n) / 1400.0f;
        const float dy = std::fabs(ry - ly);
        const float b = !(dy < 700.0f) ? 1.0f : std::trunc(dy) / 700.0f;
        const float p = a * b;
        // Usually 0.2 per repeat: the third cable between the same ends gets 0.4. Only at p = 0.5,
        // wider than 699 columns and at least 700 high, does the step drop to 0.1. Past 1, as for
        // a seventh cable at 1.2, the value is drawn from the random generator instead.
        const float spread = (p < 0.5f ? 0.2f : 0.2f - 0.2f * p) * static_cast<float>(k);
        return spread > 1.0f ? kxUnitDraw(kxAdvanceRandStart()) : spread;
    }
    records.push_back(EndRecord{left, right, iy1, iy2, 1});
    return 0.0f;
}

void KxCableView::stampDot(KxBufferAlpha& target, CColor colour, float x, float y, const unsigned char* sheet,
                           unsigned char shift) {
    target.drawAlphaMap2(colour, x, y, sheet, kDotMap, shift);
    const long cx = truncOf(x), cy = truncOf(y);
    // The box is kept generous around the 7-pixel map, since an unrecorded pixel would be neither
    // premultiplied nor erased later. A dot at (10.4, 20.2) extends it to columns 9 to 16 and rows
    // 17 to 24.
    stampX0 = std::min(stampX0, cx - 1);
    stampX1 = std::max(stampX1, cx + kDotMap - 1);
    stampY0 = std::min(stampY0, cy - kDotMap / 2);
    stampY1 = std::max(stampY1, cy + kDotMap / 2 + 1);
}

// Orders the ends left to right, clips them, computes one row per column into profile, then walks
// that profile placing dots at equal distances along the curve. The plugs come last so that they
// lie over the dots.
void KxCableView::drawCable(KxBufferAlpha& target, unsigned i, unsigned char shift) {
    const int w = viewWidth(), h = viewHeight();
    const float fh = static_cast<float>(h);
    const float sx = local[kStartX][i], sy = local[kStartY][i], ex = local[kEndX][i], ey = local[kEndY][i];
    const int xs = truncOf(sx);
    int xe = truncOf(ex);
    // The end point is held at column 20 or further right. With a start at 10 and an end at 5 the
    // left column becomes 20 and the right one 10, so n is negative and no dots are drawn.
    if (xe < 21) xe = 20;
    int leftX = xs, rightX = xe;
    float ly = sy, ry = ey;
    if (sx > ex) {
        leftX = xe;
        rightX = xs;
        ly = ey;
        ry = sy;
    } else if (xs < 0) {
        return;
    }
    // A vertical cable is widened by one column, so that there is a segment to walk from one
    // height to the other. The plug code takes the column off again.
    const int eq = leftX == rightX ? 1 : 0;
    int right = rightX + eq, left = leftX;
    // Clipping moves the column but keeps the end's height, so the cable is squeezed into the view
    // instead of being cut. At w = 200, an end at 250 goes to 198, and a left end at 198 or beyond
    // goes to 197.
    if (right >= w - 1) {
        right = w - 2;
        if (leftX >= w - 2) left = w - 3;
    }
    const int n = right - left;
    const int iy1 = truncOf(ly), iy2 = truncOf(ry);
    const float spread = spreadOf(left, right, ly, ry, iy1, iy2);

    target.setGraphColor(CColor{static_cast<unsigned char>(truncOf(local[kRed][i])),
                                static_cast<unsigned char>(truncOf(local[kGreen][i])),
                                static_cast<unsigned char>(truncOf(local[kBlue][i])), 0});
    const CColor colour = target.graphColor;

    const bool level = ly == ry;
    // For a level cable s lies between about 0.2 and 0.5, and the sag reduces to height * s * s.
    // With jitter 0.98 and height 300, s is 0.494 and sag about 73; t * (1 - t) peaks at 0.25, so
    // the middle hangs about 18 rows lower.
    const float s = level ? std::max(jitter[i] * 0.3f + 0.2f, 0.2f) : 0.0f;
    const float sag = (std::fabs(ry - ly) + std::min(ly, ry) * s) * s;

    if (n >= 0) {
        const float step = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
        const auto r = static_cast<float>(indexResolution);
        const bool mapped = indexMap != nullptr && indexResolution != 0;
        // Cell rows count from the top, as every reader of the map (the
        // query, evaluateIndex, the overlay) counts them.
        long qPrev =
            mapped ? std::clamp<long>(truncOf((fh + 1.0f - ly) / r), 0, static_cast<long>(mapRows) - 1) : 0;
        float t = 0.0f;
        for (int k = 0; k <= n; ++k) {
            float y;
            if (!level) {
                t = static_cast<float>(k) * step;
                const float c = sineCurve(t);
                // spread blends the sine curve into a straight line: 0 keeps the curve, 1 gives
                // the line. Both meet at t = 0 and t = 1, so the ends stay put.
                y = (fh + 1.0f) - ly - (ry - ly) * (c + (t - c) * spread);
            } else {
                y = (fh + 1.0f) - ly + sag * t * (1.0f - t);
                t += step;
            }
            // The negated test also turns a NaN into row 0, which keeps the later int conversions
            // defined.
            y = !(y > 0.0f) ? 0.0f : std::min(y, fh);
            profile[k] = y;
            minRow = std::min(minRow, static_cast<int>(y));
            maxRow = std::max(maxRow, static_cast<int>(y));
            if (!mapped) continue;
            // Subtracting half a cell picks the 2 by 2 block nearest the point. With r = 8, x = 17
            // marks columns 1 and 2, while x = 21 marks 2 and 3. Where cables cross, the one drawn
            // later owns the cell.
            const long cc = truncOf(static_cast<float>(left + k) / r - 0.5f);
            const long q = truncOf(y / r - 0.5f);
            const auto value = static_cast<float>(i);
            if (cellAt(cc, q) != value) {
                setCell(cc, q, value);
                setCell(cc + 1, q, value);
                setCell(cc, q + 1, value);
                setCell(cc + 1, q + 1, value);
                // Blocks are two rows high, so a step of up to two rows leaves no gap. From three
                // on, the rows between are filled, otherwise a steep cable could not be found
                // between its marks.
                if (std::labs(q - qPrev) >= 3) {
                    const long dir = q > qPrev ? 1 : -1;
                    for (long row = qPrev; row != q; row += dir) {
                        setCell(cc, row, value);
                        setCell(cc + 1, row, value);
                    }
                }
            }
            qPrev = std::clamp<long>(q, 0, std::max<long>(static_cast<long>(mapRows) - 1, 0));
        }
        profile[n + 1] = profile[n];
    }

    if (right > left) {
        const float spacing = truncOf(lastDotMode) == 1 ? 12.0f : 2.5f;
        // Starting at -3 leaves the left end free: on a flat cable with spacing 2.5 the first dot
        // sits 5.5 pixels in and the next at 8.
        float y0 = profile[0], acc = -3.0f;
        float ringX[3], ringY[3];
        int dots = 0;
        for (int c = left; c < right; ++c) {
            const float y1 = profile[c + 1 - left];
            const float d = std::sqrt((y0 - y1) * (y0 - y1) + 1.0f);
            if (acc + d >= spacing) {
                float f = (spacing - acc) / d;
                float remaining = acc + d - spacing;
                // A steep column can hold several dots. With d = 10, acc = 0 and spacing 2.5 they
                // fall at f = 0.25, 0.5, 0.75 and 1, and the remainder carries into the next
                // column.
                for (;;) {
                    const float x = static_cast<float>(c) + f, y = y0 + f * (y1 - y0);
                    stampDot(target, kDarkDot, x, y, s_AlphaMap3.data(), shift);
                    ringX[dots % 3] = x;
                    ringY[dots % 3] = y;
                    ++dots;
                    // After the increment this slot holds the oldest of the last three dots, so
                    // the coloured core trails the dark dots by two. The next two dark dots would
                    // overlap the core at the close spacing; stamped afterwards, it stays visible.
                    // The last two dots of a cable get no core.
                    if (dots >= 3)
                        stampDot(target, colour, ringX[dots % 3], ringY[dots % 3], s_AlphaMap2.data(), shift);
                    if (remaining < spacing) break;
                    f += spacing / d;
                    remaining -= spacing;
                }
                acc = remaining;
            } else {
                acc += d;
            }
            y0 = y1;
        }
    }

    if (drawPlugs) {
        const int plugs[2][2] = {{left, truncOf(fh + 2.0f - static_cast<float>(iy1))},
                                 {right - eq, truncOf(fh + 2.0f - static_cast<float>(iy2))}};
        for (const auto& plug : plugs) {
            target.drawAlphaMap(colour, plug[0], plug[1], s_AlphaMap, kPlugMap);
            // Same purpose as the box in stampDot(), for the 14-pixel plug: one at (50, 80) covers
            // columns 44 to 58 and rows 72 to 86.
            stampX0 = std::min<long>(stampX0, plug[0] - kPlugMap / 2 + 1);
            stampX1 = std::max<long>(stampX1, plug[0] + kPlugMap / 2 + 1);
            stampY0 = std::min<long>(stampY0, plug[1] - kPlugMap / 2 - 1);
            stampY1 = std::max<long>(stampY1, plug[1] + kPlugMap / 2 - 1);
        }
        minLeft = std::min(minLeft, left - 7);
        maxRight = std::max(maxRight, right - eq + 7);
    } else {
        minLeft = std::min(minLeft, left);
        maxRight = std::max(maxRight, right);
    }
}

// ---- drawing ----

void KxCableView::draw(CDrawContext* context) {
    if (!isVisible()) return;
    basePicture->blitTo(context, size, size, false);
    // Goes on top of the base picture, and only in state 2: in other states the drag picture may
    // still hold the last drag's cable.
    if (dragState == 2) dragPicture->blitTo(context, size, size, false);
    drawDebug(context, size);
    setDirty(false);
}

void KxCableView::drawRect(CDrawContext* context, const CRect& area) {
    if (!isVisible()) return;
    basePicture->blitTo(context, size, area, false);
    if (dragState == 2) dragPicture->blitTo(context, size, area, false);
    setDirty(false);
}

void KxCableView::drawDebug(CDrawContext* context, const CRect&) {
    if (context == nullptr) return;
    context->setFrameColor(kWhiteCColor);
    context->setLineWidth(1);
    context->setFont(gSystemFont, static_cast<CCoord>(indexResolution));
    if (indexMap == nullptr || indexResolution == 0) return;
    const long r = indexResolution;
    // The map may be larger or smaller than the view after a resize, so both limits apply.
    const long columns = std::min<long>(viewWidth() / r, mapColumns), rows = std::min<long>(viewHeight() / r, mapRows);
    // Without a query result no cell is the queried one.
    const bool queried = queryResult != nullptr;
    const int wanted = queried ? truncOf(*queryResult) : 0;
    char text[16];
    for (long c = 0; c < columns; ++c)
        for (long q = 0; q < rows; ++q) {
            // Empty cells are skipped, so a query result of -1 matches nothing and no frame turns
            // red.
            const int v = truncOf(indexMap[c][q]);
            if (v < 0) continue;
            const CRect cell(size.left + c * r, size.top + q * r, size.left + c * r + r, size.top + q * r + r);
            std::snprintf(text, sizeof text, "%d", v);
            context->drawString(text, cell, false, kCenterText);
            context->setFrameColor(queried && v == wanted ? kRedCColor : kWhiteCColor);
            context->frameRect(cell);
        }
}
