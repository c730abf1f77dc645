/*
 * Keeps whole-number copies of the owner's float arrays and draws from those copies: update()
 * compares them with the live values, saveLocal() refreshes them, and MydrawRect() paints.
 * Painting takes one of two paths. Without a destination picture, setupDrawRects() works out the
 * rectangles and drawSprites() or drawShapes() draws them through the context; with one,
 * DrawSuperBlit() composites the sprites in memory and the finished picture is copied to the
 * context. setupSuperBlit() chooses between the paths and needs sourceBitmap set beforehand. The
 * mouse handlers test against the same copies and leave their result in public fields before
 * calling the listener.
 */
#include "KxPolyObjectView.h"

#include "CBitmap.h"
#include "COffscreenContext.h"
#include "KxAligned.h"
#include "KxFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// More objects than any owner draws; a count beyond it is taken as this many
// rather than allocating without bound.
constexpr int kMostObjects = 1 << 20;

// trunc(v) as an int; NaN is 0 and far values stop at a billion, so that
// sums of a few of them stay in range.
int truncOf(float v) {
    // NaN is the one value unequal to itself. It has to go before the clamp, which would pass it
    // on to a cast with no defined result.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f));
}

// Wraps rather than saturates: 256 becomes 0 and -1 becomes 255.
unsigned char low(long long v) { return static_cast<unsigned char>(v & 255); }

// Un-premultiplies the colour in place (when it has alpha).
void unpremultiply(CColor& c) {
    if (c.alpha == 0) return;
    // Red 64 at alpha 128 gives 64 * 255 / 128 = 127. A channel larger than its alpha overshoots
    // 255 and wraps in low().
    for (unsigned char* ch : {&c.red, &c.green, &c.blue}) *ch = low(*ch * 255 / c.alpha);
}

} // namespace

void draw_line_antialias(unsigned*, unsigned, unsigned, unsigned, unsigned, unsigned char, unsigned char,
                         unsigned char) {}

KxPolyObjectView::KxPolyObjectView(CRect r, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(r, listener, tag, frame, nullptr) {
    setBackground(nullptr);
    setTransparency(false);
}

KxPolyObjectView::~KxPolyObjectView() {
    clearDestination();
    // This memory came from KxAlocAligned, so it goes back through the matching call and not
    // through delete.
    KxDeAlocAligned(sourcePixels);
    deinit();
}

// Nulling each pointer makes a repeated call harmless, and a capacity of 0 makes the next
// saveLocal() with a positive count allocate again.
void KxPolyObjectView::deinit() {
    for (int*& array : local) {
        delete[] array;
        array = nullptr;
    }
    delete[] drawRects;
    drawRects = nullptr;
    capacity = 0;
}

void KxPolyObjectView::clearDestination() {
    // A shared picture belongs to the group's leader or to the caller of setupSuperBlit(), so it
    // is merely let go. The flag itself stays as it was; setupSuperBlit() sets it whenever it
    // stores a picture.
    if (!destinationShared) delete destination;
    destination = nullptr;
}

// ---- data ----

const float* KxPolyObjectView::owner(int array) const {
    // The position in this list is the ObjectArray value, so the list and the enum must change
    // together.
    const float* const arrays[kObjectArrays] = {posX, posY, sizeW, sizeH, alphaOrWidth, srcX, srcY, red, green, blue};
    return arrays[array];
}

void KxPolyObjectView::saveLocal() {
    if (countPtr == nullptr) return;
    // A count of 2.9 is taken as 2, and a negative or NaN count as 0.
    const int n = std::clamp(truncOf(*countPtr), 0, kMostObjects);
    // The arrays grow but do not shrink. Old contents need no copying, as the loop below reads
    // every supplied array afresh; the new arrays start at zero, so one the owner does not supply
    // reads as 0.
    if (n > capacity) {
        deinit();
        for (int*& array : local) array = new int[n]();
        drawRects = new CRect[n];
        capacity = n;
    }
    objectCount = n;
    for (int a = 0; a < kObjectArrays; ++a) {
        const float* values = owner(a);
        // Without an owner array the local one keeps what it holds: zeros after a growth,
        // otherwise its earlier values.
        if (values == nullptr) continue;
        for (int i = 0; i < n; ++i) local[a][i] = truncOf(values[i]);
    }
}

bool KxPolyObjectView::isObjDirty() const {
    // With no objects saved nothing counts as changed, so this test does not lead update() to
    // saveLocal() until a positive count has been saved by a direct call.
    if (objectCount == 0) return false;
    for (int a = 0; a < kObjectArrays; ++a) {
        // The comparison is between truncated values, so a move from 10.2 to 10.9 is no change and
        // causes no redraw.
        const float* values = owner(a);
        if (values == nullptr) continue;
        for (int i = 0; i < objectCount; ++i)
            if (truncOf(values[i]) != local[a][i]) return true;
    }
    return false;
}

void KxPolyObjectView::update(CDrawContext*) {
    if (!isVisible()) return;
    updateInfo();
    if (!isObjDirty()) return;
    saveLocal();
    // A view with its own or a given picture composites again only on this flag. Group members
    // need none, since MydrawRect() composites them at every draw.
    if (destination != nullptr && blitGroup == nullptr) needsBlit = true;
    setDirty();
}

void KxPolyObjectView::setViewSize(CRect r) {
    KxControl::setViewSize(r);
    // Read from size after the base class has taken the new rectangle, so the owner gets the
    // dimensions in force.
    if (widthOut != nullptr) *widthOut = static_cast<float>(size.getWidth());
    if (heightOut != nullptr) *heightOut = static_cast<float>(size.getHeight());
}

// ---- geometry ----

CRect KxPolyObjectView::spriteRect(int i) const {
    const CCoord x0 = size.left + local[kPosX][i], x1 = x0 + local[kSizeW][i];
    // With the view's bottom at 100, posY 10 and sizeH 20 give the edges 90 and 70, so the
    // rectangle runs from 70 to 90. A negative size extends the other way, and the min and max
    // below put the edges back in order.
    const CCoord y0 = size.bottom - local[kPosY][i], y1 = y0 - local[kSizeH][i];
    return CRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

void KxPolyObjectView::setupDrawRects() {
    // The super blit works from the local arrays directly and has no use for these rectangles.
    if (destination != nullptr || drawRects == nullptr) return;
    const bool sprites = drawMode == kSprites || drawMode == kFilledRects;
    for (int i = 0; i < objectCount; ++i) {
        // In the line and arc modes sizeW and sizeH are not extents but the second corner,
        // measured like the first from the view's top left. These corners are left unordered, so a
        // line may slope either way.
        drawRects[i] = sprites ? spriteRect(i)
                               : CRect(size.left + local[kPosX][i], size.top + local[kPosY][i],
                                       size.left + local[kSizeW][i], size.top + local[kSizeH][i]);
    }
}

CColor KxPolyObjectView::colourOf(int i) const {
    return CColor{low(local[kRed][i]), low(local[kGreen][i]), low(local[kBlue][i]), 255};
}

// ---- drawing ----

void KxPolyObjectView::draw(CDrawContext* context) { MydrawRect(context, size); }

void KxPolyObjectView::drawRect(CDrawContext* context, const CRect& area) { MydrawRect(context, area); }

void KxPolyObjectView::MydrawRect(CDrawContext* context, const CRect& area) {
    // Cleared before the early return, so a hidden or empty view does not stay dirty.
    setDirty(false);
    if (context == nullptr || !isVisible() || countPtr == nullptr || objectCount == 0) return;
    if (destination != nullptr) {
        if (blitGroup == nullptr) {
            if (needsBlit) {
                needsBlit = false;
                DrawSuperBlit();
            }
        } else {
            const int stamp = frame != nullptr ? frame->drawCount : 0;
            // The first member to draw in a new frame empties the common picture and restarts the
            // count; the members after it find the stamp equal and add to what is there.
            if (blitGroup->frameStamp != stamp) {
                blitGroup->drawCount = 0;
                if (unsigned char* memory = destinationPixels(destinationWidth(), destinationHeight()))
                    std::memset(memory, 0, static_cast<size_t>(destinationWidth() * destinationHeight() * 4));
                blitGroup->frameStamp = stamp;
            }
            DrawSuperBlit();
        }
        COffscreenContext* offscreen = destination->offscreen;
        if (offscreen == nullptr) return;
        if (blitGroup == nullptr) {
            // The part to copy is clipped to the view, and its offset in the picture is its
            // distance from the view's top left corner.
            CRect a = area;
            a.bound(size);
            offscreen->copyFrom(context, a, CPoint(a.left - size.left, a.top - size.top), false, -1);
        } else if (++blitGroup->drawCount == blitGroup->memberCount) {
            // With three members, the first two draws only composite; the third brings drawCount
            // to 3 and copies the whole picture, whatever area was asked for.
            offscreen->copyFrom(context, size, CPoint(0, 0), false, -1);
        }
        return;
    }
    if (drawBackground) {
        if (CBitmap* background = getBackground()) {
            background->draw(context, size, CPoint(0, 0));
        } else {
            context->setFillColor(kWhiteCColor);
            context->fillRect(size);
        }
    }
    // Both drawing methods below read drawRects, so it has to be filled first.
    setupDrawRects();
    if (drawMode == kSprites) {
        drawSprites(context, area);
    } else {
        drawShapes(context);
    }
}

void KxPolyObjectView::drawSprites(CDrawContext* context, const CRect& area) {
    if (sourceBitmap == nullptr) return;
    const auto meets = [&](const CRect& r) {
        // Edges count as meeting, so a sprite that just touches the area is drawn.
        return r.right >= area.left && r.left <= area.right && r.bottom >= area.top && r.top <= area.bottom;
    };
    const bool blended = alphaDraw && alphaOrWidth != nullptr;
    const bool transparent = getTransparency();
    for (int i = 0; i < objectCount; ++i) {
        const CRect& r = drawRects[i];
        const CPoint offset(local[kSrcX][i], local[kSrcY][i]);
        if (blended) {
            if (meets(r)) sourceBitmap->drawAlphaBlend(context, r, offset, low(local[kAlphaOrWidth][i]));
        } else if (!transparent) {
            if (meets(r)) sourceBitmap->draw(context, r, offset);
        } else {
            sourceBitmap->drawTransparent(context, r, offset);
        }
    }
}

void KxPolyObjectView::drawShapes(CDrawContext* context) {
    // Relies on the order of the mode enum: kSprites lies below this range and kTintedSprites
    // above it, so tinted sprites appear through the super blit alone.
    if (drawMode < kFilledRects || drawMode > kFilledArcs) return;
    const bool widths = alphaOrWidth != nullptr;
    const bool dashed = drawMode == kDashedLines || drawMode == kDashedArcs;
    const CLineStyle previousStyle = context->getLineStyle();
    if (dashed) context->setLineStyle(kLineOnOffDash);
    // Solid lines share the width of object 0, set once; the modes from kDashedLines on set a
    // width for each object inside the loop.
    if (drawMode == kLines && widths && objectCount > 0) context->setLineWidth(widthOf(0));
    for (int i = 0; i < objectCount; ++i) {
        const CRect& r = drawRects[i];
        const CColor colour = colourOf(i);
        context->setFrameColor(colour);
        context->setFillColor(colour);
        if (drawMode >= kDashedLines && widths) context->setLineWidth(widthOf(i));
        switch (drawMode) {
        case kFilledRects: context->fillRect(r); break;
        case kLines:
        case kDashedLines: context->drawLine(CPoint(r.left, r.top), CPoint(r.right, r.bottom)); break;
        case kArcs:
        case kDashedArcs: context->drawArc(r, 90, 90, kDrawStroked); break;
        default: context->drawArc(r, 90, 90, kDrawFilledAndStroked); break;
        }
    }
    if (dashed) context->setLineStyle(previousStyle);
    if (drawMode >= kDashedLines && widths) context->setLineWidth(1);
}

// ---- super blit ----

void KxPolyObjectView::setupSuperBlit(KxBitmap* dest, bool none) {
    if (sourceBitmap == nullptr) return;
    if (blitGroup != nullptr) {
        // The first member to arrive leads and goes on to provide the picture. This depends on the
        // owner having zeroed the group.
        if (blitGroup->leader == nullptr) {
            blitGroup->leader = this;
            // No draw count from 0 up equals -1, so the first draw clears the picture.
            blitGroup->frameStamp = -1;
            blitGroup->memberCount = 1;
        } else if (blitGroup->leader != this) {
            // Drops this view's own picture before borrowing the leader's. The leader keeps
            // ownership, so it must outlive the drawing of the other members.
            clearDestination();
            destination = blitGroup->leader->destination;
            destinationShared = true;
            // Each call by a non-leader adds one, and the picture is shown when drawCount equals
            // this number, so a member is set up once per group.
            ++blitGroup->memberCount;
        }
    }
    if (!destinationShared) clearDestination();
    if (none) {
        destination = nullptr;
        return;
    }
    if (dest != nullptr) {
        // A picture given by the caller takes precedence over the leader's.
        clearDestination();
        destination = dest;
        destinationShared = true;
        needsBlit = true;
    } else if (destination == nullptr) {
        // The width goes to the next multiple of four strictly above the view's: 100, 101 and 103
        // all become 104. DrawSuperBlit() repeats this formula and draws nothing into a picture of
        // another size, so the two must change together, and a picture passed in as dest must
        // match as well.
        const long w = static_cast<long>(size.getWidth()) / 4 * 4 + 4, h = static_cast<long>(size.getHeight());
        destination = new KxBitmap;
        destination->setPictureSize(w, h);
        destination->offscreen = new COffscreenContext(frame, w, h, kBlackCColor, false);
        destinationShared = false;
    }
    // A bitmap not loaded yet is copied later, by the first DrawSuperBlit().
    if (sourceBitmap->isLoaded()) initUseBmpData();
}

void KxPolyObjectView::initUseBmpData() {
    KxDeAlocAligned(sourcePixels);
    sourcePixels = nullptr;
    // The sizes stay 0 on every early return and are set once the pixels are in place, so they
    // never describe a missing copy.
    sourceWidth = sourceHeight = 0;
    if (sourceBitmap == nullptr) return;
    const auto w = static_cast<long>(sourceBitmap->getWidth()), h = static_cast<long>(sourceBitmap->getHeight());
    if (w <= 0 || h <= 0) return;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    sourcePixels = static_cast<uint32_t*>(KxAlocAligned(count * 4));
    if (sourcePixels == nullptr) return;
    // Any byte that CopyRawData() leaves unwritten then reads as 0, which is transparent.
    std::memset(sourcePixels, 0, count * 4);
    sourceBitmap->CopyRawData(sourcePixels);
    // Red, green, blue, alpha become alpha, red, green, blue.
    auto* bytes = reinterpret_cast<unsigned char*>(sourcePixels);
    for (size_t p = 0; p < count; ++p) std::rotate(bytes + p * 4, bytes + p * 4 + 3, bytes + p * 4 + 4);
    sourceWidth = w;
    sourceHeight = h;
}

long KxPolyObjectView::destinationWidth() const {
    return destination != nullptr && destination->offscreen != nullptr ? destination->offscreen->getWidth() : 0;
}

long KxPolyObjectView::destinationHeight() const {
    return destination != nullptr && destination->offscreen != nullptr ? destination->offscreen->getHeight() : 0;
}

unsigned char* KxPolyObjectView::destinationPixels(long width, long height) const {
    // A missing picture measures 0 by 0, so passing these tests also proves that destination and
    // its offscreen exist for the next line.
    if (width <= 0 || height <= 0 || destinationWidth() != width || destinationHeight() != height) return nullptr;
    return static_cast<unsigned char*>(destination->offscreen->getPixels());
}

void KxPolyObjectView::DrawSuperBlit() {
    if (destination == nullptr) return;
    if (sourcePixels == nullptr && sourceBitmap != nullptr) {
        sourceBitmap->checkInitialization();
        initUseBmpData();
    }
    const long width = static_cast<long>(size.getWidth()) / 4 * 4 + 4, height = static_cast<long>(size.getHeight());
    unsigned char* memory = destinationPixels(width, height);
    if (memory == nullptr) return;
    // A group's picture is cleared once per frame in MydrawRect(); clearing it here would wipe out
    // the members drawn before this one.
    if (blitGroup == nullptr) std::memset(memory, 0, static_cast<size_t>(width * height * 4));
    // Comes after the clearing, so without a source an ungrouped view shows an empty picture and
    // not a stale one.
    if (sourcePixels == nullptr) return;
    // Later objects are composited over earlier ones.
    for (int i = 0; i < objectCount; ++i) blitObject(i, memory, width);
}

void KxPolyObjectView::blitObject(int i, unsigned char* memory, long memoryWidth) {
    const long long viewW = static_cast<long long>(size.getWidth()), viewH = static_cast<long long>(size.getHeight());
    long long x = local[kPosX][i], sx = local[kSrcX][i], sy = local[kSrcY][i];
    const long long y = local[kPosY][i], w = local[kSizeW][i], h = local[kSizeH][i];
    long long right = x + w;
    if (x < 0) {
        if (right <= 0) return;
        // What is cut off on the left is skipped in the source too: x -5 with width 20 starts at
        // source column 5 and covers view columns 0 to 14.
        sx -= x;
        x = 0;
    }
    // Positions count up from the bottom while rows here count down from the top: in a view 100
    // high, y 10 and h 20 give rows 70 to 89.
    long long top = viewH - (y + h), bottom = viewH - y;
    if (top < 0) {
        if (bottom < 1) return;
        sy -= top;
        top = 0;
    }
    if (sx < 0 || sy < 0) return;
    right = std::min(right, viewW);
    bottom = std::min(bottom, viewH);
    // Stops at whichever ends first, the object, the view or the source. This keeps every read
    // below inside the source copy.
    const long long xEnd = std::min(right, x + sourceWidth - sx), yEnd = std::min(bottom, top + sourceHeight - sy);
    if (xEnd <= x || yEnd <= top) return;
    const long long k = alphaDraw && alphaOrWidth != nullptr ? local[kAlphaOrWidth][i] : 255;
    const bool tint = drawMode == kTintedSprites;
    const long long r = local[kRed][i], g = local[kGreen][i], b = local[kBlue][i];
    const auto* source = reinterpret_cast<const unsigned char*>(sourcePixels);
    for (long long row = top; row < yEnd; ++row) {
        // Source and picture rows are both counted backwards here. In a view 100 high, with y 10
        // and h 20, row 70 reads source row sy + 19 into picture row 29, and row 89 reads sy into
        // picture row 10.
        const long long sourceRow = sy + (yEnd - 1 - row);
        if (sourceRow < 0) break;
        unsigned char* d = memory + ((viewH - 1 - row) * memoryWidth + x) * 4;
        const unsigned char* s = source + (sourceRow * sourceWidth + sx) * 4;
        for (long long c = x; c < xEnd; ++c, d += 4, s += 4) {
            const long long s0 = s[0];
            if (!tint) {
                if (s0 == 0) continue;
                // The weight is 256 - s0, so an opaque source byte still keeps 1/256 of what lies
                // under it: at k 255, a 255 over 0 gives 254, and over 255 gives 255.
                const long long keep = (256 - s0) & 255;
                for (int j = 0; j < 4; ++j) d[j] = low((s[j] * k + d[j] * keep) >> 8);
                continue;
            }
            // A tinted sprite uses the source as a mask: only its alpha is read, and the colour is
            // the object's own. With s0 128 and k 255, v is 127 and iv 129; red 200 over a 100
            // then gives 99 + 50 = 149.
            const long long v = ((s0 * k) >> 8) & 255;
            if (v == 0) continue;
            const long long iv = (256 - v) & 255;
            d[0] = low(((d[0] * iv) >> 8) + v);
            d[1] = low(((r * v) >> 8) + ((d[1] * iv) >> 8));
            d[2] = low(((g * v) >> 8) + ((d[2] * iv) >> 8));
            d[3] = low(((b * v) >> 8) + ((d[3] * iv) >> 8));
        }
    }
}

// ---- mouse ----

int KxPolyObjectView::mouseToObjectIndex(CPoint& where) {
    // Written as a negated comparison so that a NaN count is turned away too.
    if (countPtr == nullptr || !(*countPtr > 0.0f)) return -1;
    // The live count may have moved since the last saveLocal(); taking the smaller keeps the index
    // within the saved objects.
    const int n = std::min(truncOf(*countPtr), objectCount);
    // Where objects overlap, the lowest index wins. The rectangle is computed here because
    // drawRects is not filled while a destination exists.
    for (int i = 0; i < n; ++i)
        if (spriteRect(i).pointInsideInclusive(where)) return i;
    return -1;
}

void KxPolyObjectView::report() {
    if (listener != nullptr) listener->valueChanged(this);
}

CMouseEventResult KxPolyObjectView::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!size.pointInsideInclusive(where) || !isVisible() || countPtr == nullptr || !objectsClickable)
        return kMouseEventNotHandled;
    lastMouse = where;
    const int hit = mouseToObjectIndex(where);
    if (hit < 0) return kMouseEventNotHandled;
    selectedObject = hit;
    pressed = 1.0f;
    rightButton = (buttons & kRButton) != 0 ? 1.0f : 0.0f;
    pressedObject = static_cast<float>(hit);
    // The fields are complete before report(), because the listener is handed just the view and
    // has to read them from it.
    deltaX = deltaY = 0.0f;
    report();
    return kMouseEventHandled;
}

CMouseEventResult KxPolyObjectView::onMouseMoved(CPoint& where, const long&, unsigned) {
    if (selectedObject < 0 && objectsClickable) return kMouseEventNotHandled;
    // Each delta is the step since the previous event, not since the press: a press at 10 followed
    // by moves to 13 and 20 reports 3 and then 7.
    deltaX = static_cast<float>(where.x - lastMouse.x);
    deltaY = static_cast<float>(where.y - lastMouse.y);
    lastMouse = where;
    report();
    setDirty();
    return kMouseEventHandled;
}

CMouseEventResult KxPolyObjectView::onMouseUp(CPoint&, const long&, unsigned) {
    if (selectedObject < 0 && objectsClickable) return kMouseEventNotHandled;
    selectedObject = -1;
    // A pressedObject of 0 is also the index of the first object, so a listener has to look at
    // pressed to tell a release from a press.
    pressed = rightButton = pressedObject = deltaX = deltaY = 0.0f;
    report();
    return kMouseEventHandled;
}

void KxPolyObjectView::onMouseCancelled(unsigned) {
    selectedObject = -1;
    setDirty();
}

// ---- pixel helpers ----

void KxPolyObjectView::setPixel(int x, int y, CColor c) {
    const long w = destinationWidth(), h = destinationHeight();
    unsigned char* memory = destinationPixels(w, h);
    if (memory == nullptr || x < 0 || y < 0 || x >= w || y >= h) return;
    // Row 0 is the first row in memory; y is not turned over as it is in blitObject().
    unsigned char* d = memory + (static_cast<long>(y) * w + x) * 4;
    const int keep = 255 - c.alpha;
    const unsigned char channels[4] = {c.alpha, c.red, c.green, c.blue};
    // The colour is added without being multiplied by its alpha, so it must arrive premultiplied.
    // Red 64 at alpha 128 over a 100 gives (100 * 127 + 255 * 64) >> 8 = 113.
    for (int j = 0; j < 4; ++j) d[j] = low((d[j] * keep + 255 * channels[j]) >> 8);
}

void KxPolyObjectView::setNewAlpha(CColor& c, unsigned char alpha) {
    // The old alpha is divided out before the new one is applied: red 64 at alpha 128 becomes 127,
    // then 31 at alpha 64. At alpha 0 there is nothing to divide by, and the colour bytes stay as
    // they are.
    if (c.alpha != 0) {
        for (unsigned char* ch : {&c.red, &c.green, &c.blue}) *ch = low((low(*ch * 255 / c.alpha) * alpha) >> 8);
    }
    c.alpha = alpha;
}

void KxPolyObjectView::mixColor(CColor& dst, CColor& src) {
    unpremultiply(dst);
    // The source is changed for the caller too and comes back un-premultiplied.
    unpremultiply(src);
    const int as = src.alpha, ia = 255 - as;
    // Has to come before the colours, which are premultiplied by this new alpha; the old one is no
    // longer needed once dst has been un-premultiplied.
    dst.alpha = low((as * as + dst.alpha * ia) >> 8);
    dst.red = low((low((src.red * as + dst.red * ia) >> 8) * dst.alpha) >> 8);
    dst.green = low((low((src.green * as + dst.green * ia) >> 8) * dst.alpha) >> 8);
    dst.blue = low((low((src.blue * as + dst.blue * ia) >> 8) * dst.alpha) >> 8);
}

void KxPolyObjectView::preMultDestination() {
    const long w = destinationWidth(), h = destinationHeight();
    unsigned char* memory = destinationPixels(w, h);
    if (memory == nullptr) return;
    for (long p = 0; p < w * h; ++p) {
        unsigned char* d = memory + p * 4;
        if (d[0] == 0) continue;
        // Even an opaque pixel loses a little, 200 becoming 199, so each further pass darkens the
        // picture again.
        for (int j = 1; j < 4; ++j) d[j] = low((d[j] * d[0]) >> 8);
    }
}

void KxPolyObjectView::BlitFun() {
    const long w = destinationWidth(), h = destinationHeight();
    unsigned char* memory = destinationPixels(w, h);
    if (memory == nullptr) return;
    // A test pattern: red 0x00, green 0x63, blue 0xF4 at alpha 0x95, over the
    // pixels that the picture holds of 100 .. 999.
    const unsigned char pattern[4] = {0x95, 0x00, 0x63, 0xF4};
    // A picture of 500 pixels gets the pattern at 100 to 499, and one of 100 or fewer gets none.
    for (long p = 100; p < std::min(1000L, w * h); ++p) std::memcpy(memory + p * 4, pattern, 4);
    // Turns the pattern's green 99 into 57 and its blue 244 into 142. The pass covers the whole
    // picture, so pixels already there are scaled as well.
    preMultDestination();
}
