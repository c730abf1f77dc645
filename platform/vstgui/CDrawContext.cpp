/*
 * Turns the kit's drawing calls into cairo paths on an image surface. Callers pass local
 * coordinates; the offset is added on the way to cairo, while the clip is stored with the offset
 * already applied. The shape methods first drop invisible work, then call beforeDrawing, build a
 * path, set the colour and fill or stroke, which also empties the path for the next shape. Thin
 * lines become whole-pixel rectangles, and only wide or curved outlines use cairo's stroker. The
 * pen position and penDrawn link moveTo, lineTo and drawLine.
 */
#include "CDrawContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Floor rather than a plain cast keeps pixels even across zero: -0.5 belongs to pixel -1, where a
// cast would give 0.
long devicePixel(CCoord v) { return static_cast<long>(std::floor(v)); }

} // namespace

CDrawContext::CDrawContext(int w, int h) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 1), std::max(h, 1));
    width = std::max(w, 1);
    height = std::max(h, 1);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The context owns this first reference and gives it back in setFont or in the destructor.
    font = new CFontDesc("Arial", 12, 0);
    deviceClip = CRect(0, 0, width, height);
    applyFont();
}

CDrawContext::CDrawContext(cairo_surface_t* existing) {
    surface = cairo_surface_reference(existing);
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    font = new CFontDesc("Arial", 12, 0);
    deviceClip = CRect(0, 0, width, height);
    applyFont();
}

CDrawContext::~CDrawContext() {
    if (font != nullptr) font->forget();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void CDrawContext::setGlobalAlpha(float alpha) { globalAlpha = std::clamp(alpha, 0.0f, 1.0f); }

void CDrawContext::setClipRect(const CRect& clip) {
    // The offset is added once, here, so a later setOffset does not move the clip. With offset 10,
    // a clip from 5 to 20 is kept as 15 to 30; after the offset changes to 0, getClipRect reports
    // 15 to 30.
    deviceClip = clip;
    deviceClip.offset(offset.x, offset.y);
    applyClip();
}

CRect& CDrawContext::getClipRect(CRect& clip) const {
    clip = deviceClip;
    clip.offset(-offset.x, -offset.y);
    return clip;
}

void CDrawContext::resetClipRect() {
    deviceClip = CRect(0, 0, width, height);
    applyClip();
}

void CDrawContext::applyClip() {
    // cairo_clip can only shrink the current clip, so it is reset first; otherwise a larger new
    // clip would have no effect. Only the copy is cut to the surface, and deviceClip keeps the
    // rectangle as it was set.
    cairo_reset_clip(cr);
    CRect c = deviceClip;
    c.bound(CRect(0, 0, width, height));
    cairo_rectangle(cr, c.left, c.top, c.width(), c.height());
    cairo_clip(cr);
}

void CDrawContext::setSource(const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0 * globalAlpha);
}

void CDrawContext::moveTo(const CPoint& p) {
    penLocation = p;
    // The start pixel is not coloured yet, so the next lineTo must include it. After a line,
    // penDrawn is true and the following segment leaves the shared pixel out, which keeps a
    // translucent colour from blending there twice.
    penDrawn = false;
}

void CDrawContext::lineTo(const CPoint& p) {
    drawLineFrom(penLocation, p, penDrawn);
    penLocation = p;
    penDrawn = true;
}

void CDrawContext::drawLine(const CPoint& a, const CPoint& b) {
    drawLineFrom(a, b, false);
    penLocation = b;
    penDrawn = true;
}

void CDrawContext::drawLineFrom(const CPoint& a, const CPoint& b, bool skipFirst) {
    if (frameColor.alpha == 0 || globalAlpha <= 0.0f) return;
    beforeDrawing();
    // skipFirst has no effect on wide lines: their square caps overlap at a shared point.
    if (lineWidth > 1) {
        strokeWide(a, b);
        return;
    }
    // The pixels are gathered in one path and filled together, so one colour and one fill serve
    // the whole line.
    linePixels(a, b, skipFirst);
    setSource(frameColor);
    cairo_fill(cr);
}

// Adds the Bresenham pixels from a to b to the path (dashed when asked). Pixels
// that continue a straight run of one column or one row join its rectangle, so
// a long steep or flat line costs a few rectangles, not one per pixel.
void CDrawContext::linePixels(CPoint a, CPoint b, bool skipFirst) {
    long x0 = devicePixel(a.x + offset.x), y0 = devicePixel(a.y + offset.y);
    const long x1 = devicePixel(b.x + offset.x), y1 = devicePixel(b.y + offset.y);
    // dy is kept negative so that one error term, dx + dy, serves all directions. From (0, 0) to
    // (4, 2), dx is 4, dy is -2 and err starts at 2; the walk gives (0, 0), (1, 1), (2, 1), (3,
    // 2), (4, 2), which add() packs into three rectangles.
    const long dx = std::labs(x1 - x0), dy = -std::labs(y1 - y0);
    const long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // The line width is at least 1, so this is at least 3 and the division by it below cannot be
    // by zero.
    const long dashRun = static_cast<long>(3 * lineWidth);
    struct Run {
        long x = 0, y = 0, w = 0, h = 0;
    } run;
    auto add = [&](long px, long py) {
        // A width of 0 means no run has started. A 1 x 1 run may still grow either way; once it is
        // longer, only the branch for its direction can match, and any other pixel writes the run
        // out and starts a new one.
        if (run.w > 0) {
            if (run.w == 1 && px == run.x && (py == run.y + run.h || py == run.y - 1)) {
                run.y = std::min(run.y, py);
                ++run.h;
                return;
            }
            if (run.h == 1 && py == run.y && (px == run.x + run.w || px == run.x - 1)) {
                run.x = std::min(run.x, px);
                ++run.w;
                return;
            }
            cairo_rectangle(cr, run.x, run.y, run.w, run.h);
        }
        run = Run{px, py, 1, 1};
    };
    long err = dx + dy;
    for (long i = 0;; ++i) {
        // With a dash run of 3, steps 0 to 2 are drawn, 3 to 5 left out, 6 to 8 drawn. A skipped
        // first pixel still counts as step 0, so skipping it does not shift the dashes.
        const bool on = lineStyle == kLineSolid || (i / dashRun) % 2 == 0;
        if (on && !(skipFirst && i == 0)) add(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        // Taken once, before err changes, because both tests must see the same value; when both
        // pass, the step is diagonal.
        const long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    // The last run is still pending here. It is empty when a one-point line has its only pixel
    // skipped.
    if (run.w > 0) cairo_rectangle(cr, run.x, run.y, run.w, run.h);
}

void CDrawContext::strokeWide(CPoint a, CPoint b) {
    cairo_save(cr);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    if (lineStyle == kLineOnOffDash) {
        const double dash = 3 * lineWidth;
        // With a single entry, cairo uses the same length for the dash and the gap.
        cairo_set_dash(cr, &dash, 1, 0);
    }
    // Adding 0.5 puts the line on pixel centres.
    cairo_move_to(cr, std::floor(a.x + offset.x) + 0.5, std::floor(a.y + offset.y) + 0.5);
    cairo_line_to(cr, std::floor(b.x + offset.x) + 0.5, std::floor(b.y + offset.y) + 0.5);
    setSource(frameColor);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CDrawContext::fillRect(const CRect& r) {
    if (fillColor.alpha == 0 || globalAlpha <= 0.0f || r.isEmpty()) return;
    beforeDrawing();
    cairo_rectangle(cr, r.left + offset.x, r.top + offset.y, r.width(), r.height());
    setSource(fillColor);
    cairo_fill(cr);
}

void CDrawContext::frameRect(const CRect& r) {
    if (frameColor.alpha == 0 || globalAlpha <= 0.0f || r.isEmpty()) return;
    beforeDrawing();
    const double l = r.left + offset.x, t = r.top + offset.y, w = r.width(), h = r.height();
    const double lw = lineWidth;
    if (lineStyle == kLineOnOffDash) {
        if (lw > 1) {
            cairo_save(cr);
            cairo_set_line_width(cr, lw);
            const double dash = 3 * lw;
            cairo_set_dash(cr, &dash, 1, 0);
            // A stroke spreads half its width to each side, so the path moves in by that much to
            // stay inside r. With width 4 and a side from 0 to 20, the path runs from 2 to 18 and
            // covers 0 to 20.
            cairo_rectangle(cr, l + lw / 2, t + lw / 2, w - lw, h - lw);
            setSource(frameColor);
            cairo_stroke(cr);
            cairo_restore(cr);
            return;
        }
        // The inner outline, clockwise from the top-left pixel, each side dashed
        // from its own start.
        const CPoint tl(r.left, r.top), tr(r.right - 1, r.top), br(r.right - 1, r.bottom - 1),
            bl(r.left, r.bottom - 1);
        linePixels(tl, tr, false);
        // Each later side skips the corner that the side before it ended on, and the left side
        // stops one pixel below the top-left corner. A single row needs the top side only, a
        // single column the top and right sides, and at height 2 the left side has no pixels of
        // its own.
        if (h > 1) {
            linePixels(tr, br, true);
            if (w > 1) linePixels(br, bl, true);
            if (h > 2 && w > 1) linePixels(bl, CPoint(r.left, r.top + 1), true);
        }
        setSource(frameColor);
        cairo_fill(cr);
        return;
    }
    // When the bands would meet or overlap, the outline is the whole rectangle. Otherwise the side
    // bands run only between the top and bottom ones, so none overlap: for 10 x 8 and width 2 the
    // sides are 4 high and start at t + 2.
    if (w <= 2 * lw || h <= 2 * lw) {
        cairo_rectangle(cr, l, t, w, h);
    } else {
        cairo_rectangle(cr, l, t, w, lw);
        cairo_rectangle(cr, l, t + h - lw, w, lw);
        cairo_rectangle(cr, l, t + lw, lw, h - 2 * lw);
        cairo_rectangle(cr, l + w - lw, t + lw, lw, h - 2 * lw);
    }
    setSource(frameColor);
    cairo_fill(cr);
}

void CDrawContext::drawRect(const CRect& r, CDrawStyle style) {
    // The fill goes first so that the outline lies on top of it.
    if (style != kDrawStroked) fillRect(r);
    if (style != kDrawFilled) frameRect(r);
}

void CDrawContext::drawEllipse(const CRect& r, CDrawStyle style) { drawEllipsePart(r, 0.0, 360.0, style, false); }

void CDrawContext::drawArc(const CRect& r, float startAngle, float span, CDrawStyle style) {
    if (!(std::isfinite(startAngle) && std::isfinite(span)) || span == 0.0f) return;
    drawEllipsePart(r, startAngle, span, style, true);
}

// Cairo measures angles clockwise on the screen, the kit counter-clockwise.
void CDrawContext::drawEllipsePart(const CRect& r, double startDegrees, double spanDegrees, CDrawStyle style,
                                   bool arc) {
    if (r.isEmpty()) return;
    beforeDrawing();
    // The sign flip changes the direction of rotation. Start 0 and span 90 give from 0 and to
    // -pi/2; as to is less than from, cairo_arc_negative draws the quarter from 3 o'clock up to 12
    // o'clock.
    const double from = -startDegrees * M_PI / 180.0, to = -(startDegrees + spanDegrees) * M_PI / 180.0;
    const double cx = r.left + offset.x + r.width() / 2, cy = r.top + offset.y + r.height() / 2;
    auto path = [&](double inset, bool closed) {
        // Draws a unit circle under a scaled matrix to get an ellipse. The matrix is restored
        // before the caller strokes, so the pen keeps an even width instead of being stretched
        // too. The 0.01 floor keeps the scale from reaching zero or below, since a zero scale
        // cannot be inverted and puts the cairo context into an error state.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, std::max(r.width() / 2 - inset, 0.01), std::max(r.height() / 2 - inset, 0.01));
        // Starting at the centre makes cairo join it to the arc's first point; closing the path
        // then completes the pie.
        if (closed) cairo_move_to(cr, 0, 0);
        if (!arc) {
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        } else if (to < from) {
            cairo_arc_negative(cr, 0, 0, 1, from, to);
        } else {
            cairo_arc(cr, 0, 0, 1, from, to);
        }
        if (closed) cairo_close_path(cr);
        cairo_restore(cr);
    };
    if (style != kDrawStroked && fillColor.alpha != 0) {
        path(0, arc);
        setSource(fillColor);
        cairo_fill(cr);
    }
    if (style != kDrawFilled && frameColor.alpha != 0) {
        // cairo_arc first draws a line from the current point if there is one, so the path must be
        // empty here.
        cairo_new_path(cr);
        path(lineWidth / 2, false);
        cairo_save(cr);
        cairo_set_line_width(cr, lineWidth);
        if (arc && lineStyle == kLineOnOffDash) {
            const double dash = 3 * lineWidth;
            cairo_set_dash(cr, &dash, 1, 0);
        }
        setSource(frameColor);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

void CDrawContext::drawPolygon(const CPoint* points, long count, CDrawStyle style) {
    if (points == nullptr || count < 2) return;
    beforeDrawing();
    if (style != kDrawStroked && fillColor.alpha != 0) {
        cairo_move_to(cr, points[0].x + offset.x, points[0].y + offset.y);
        for (long i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + offset.x, points[i].y + offset.y);
        cairo_close_path(cr);
        setSource(fillColor);
        cairo_fill(cr);
    }
    // The outline uses the pen, so shared points of thin lines are coloured once and the pen ends
    // at the last point. It is an open chain: the last point is joined to the first only in the
    // fill.
    if (style != kDrawFilled) {
        moveTo(points[0]);
        for (long i = 1; i < count; ++i) lineTo(points[i]);
    }
}

void CDrawContext::drawPoint(const CPoint& p, const CColor& color) {
    if (color.alpha == 0) return;
    beforeDrawing();
    cairo_rectangle(cr, devicePixel(p.x + offset.x), devicePixel(p.y + offset.y), 1, 1);
    setSource(color);
    cairo_fill(cr);
}

void CDrawContext::drawSurface(cairo_surface_t* image, const CRect& rect, const CPoint& sourceOffset, double alpha,
                               int flipHeight) {
    alpha *= globalAlpha;
    if (image == nullptr || alpha <= 0.0 || rect.isEmpty()) return;
    beforeDrawing();
    const double left = rect.left + offset.x, top = rect.top + offset.y;
    cairo_save(cr);
    // The clip is set before the mirroring below, so rect itself is not flipped.
    cairo_rectangle(cr, left, top, rect.width(), rect.height());
    cairo_clip(cr);
    if (flipHeight >= 0) {
        // Maps y to 2 * top + flipHeight - y. With top 10 and height 20, row edge 10 goes to 30
        // and 30 goes to 10.
        cairo_translate(cr, 0, 2 * top + flipHeight);
        cairo_scale(cr, 1, -1);
    }
    // Places the image's origin so that sourceOffset meets the corner: with left 100 and offset
    // 30, the image starts at 70 and its column 30 falls on 100.
    cairo_set_source_surface(cr, image, left - sourceOffset.x, top - sourceOffset.y);
    // The filter belongs to the source pattern, which the call above has just replaced, so it has
    // to be set afterwards each time.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (alpha >= 1.0) cairo_paint(cr);
    else cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

CColor CDrawContext::getPoint(const CPoint& devicePoint) {
    flush();
    const long x = devicePixel(devicePoint.x), y = devicePixel(devicePoint.y);
    if (x < 0 || y < 0 || x >= width || y >= height) return CColor{0, 0, 0, 0};
    // Cairo requires this before the pixel memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    const unsigned a = p >> 24;
    // Undoes the premultiplied alpha, rounding to nearest: a stored 64 at alpha 128 gives (64 *
    // 255 + 64) / 128 = 128. Alpha 0 gives 0 and avoids the division.
    auto straight = [a](unsigned v) { return static_cast<unsigned char>(a == 0 ? 0 : (v * 255 + a / 2) / a); };
    return CColor{straight((p >> 16) & 0xFF), straight((p >> 8) & 0xFF), straight(p & 0xFF),
                  static_cast<unsigned char>(a)};
}

CGMutablePathRef CDrawContext::roundedRect(CGRect rect, double radius, bool roundTop) {
    auto* path = new CGPath;
    const double x = rect.x, y = rect.y, r = x + rect.width, b = y + rect.height, R = radius;
    auto add = [path](CGPath::Kind kind, CPoint p, CPoint control = CPoint()) {
        path->elements.push_back(CGPath::Element{kind, p, control});
    };
    // Goes round from the top edge, each curve using the rectangle's corner as its control point.
    // Without roundTop a top curve ends on its own control point, which makes it a straight line
    // into the corner. For a 100 x 50 rectangle at the origin and radius 8, the top-right curve
    // goes from (92, 0) to (100, 8), or to (100, 0) when square. The radius is not limited here;
    // above half the shorter side, edges would run backwards.
    add(CGPath::kMove, CPoint(x + R, y));
    add(CGPath::kLine, CPoint(r - R, y));
    add(CGPath::kQuad, roundTop ? CPoint(r, y + R) : CPoint(r, y), CPoint(r, y));
    add(CGPath::kLine, CPoint(r, b - R));
    add(CGPath::kQuad, CPoint(r - R, b), CPoint(r, b));
    add(CGPath::kLine, CPoint(x + R, b));
    add(CGPath::kQuad, CPoint(x, b - R), CPoint(x, b));
    add(CGPath::kLine, CPoint(x, y + R));
    add(CGPath::kQuad, roundTop ? CPoint(x + R, y) : CPoint(x, y), CPoint(x, y));
    return path;
}
