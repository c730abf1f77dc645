/*
 * Keeps a curve as a doubly linked chain of points that alternates anchor, control, anchor, and
 * turns it into a table of y values indexed by x. Successful loads and the edits addPoint,
 * deletePoint, flip and normalize change the chain and then end in calculate, which walks it
 * segment by segment and lets sampleSegment write the entries. Rotations in shift change the chain
 * without resampling. getY applies tableOffset while reading, so moving the offset rewrites no
 * entry. The path owns its points, so a pointer into the chain dies with cleanPoints, a successful
 * rebuild or the deletion of that point.
 */
#include "KxBezierPath.h"

#include "KxChunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Five (x, y) pairs in chain order: anchors at (0, 0), (0.5, 1) and (1, 0), with each control
// halfway between its two anchors, which makes both flanks straight.
const double kDefaultPath[] = {0.0, 0.0, 0.25, 0.5, 0.5, 1.0, 0.75, 0.5, 1.0, 0.0};

// NaN fails both comparisons, so it is refused along with values out of range.
bool inUnit(double v) { return v >= 0.0 && v <= 1.0; }

// Either side may be null, which lets buildList append the first point to an empty tail without a
// special case.
void link(KxBezierPoint* a, KxBezierPoint* b) {
    if (a != nullptr) a->next = b;
    if (b != nullptr) b->prev = a;
}

KxBezierPoint* newPoint(double x, double y, bool control) {
    auto* p = new KxBezierPoint;
    p->x = x;
    p->y = y;
    p->isControl = control;
    return p;
}

void releaseList(KxBezierPoint* p) {
    while (p != nullptr) {
        KxBezierPoint* next = p->next;
        delete p;
        p = next;
    }
}

} // namespace

using kxbezier::anchorAfter;
using kxbezier::anchorBefore;
using kxbezier::toMidpoint;
using kxbezier::updateRel;

KxBezierPoint* kxbezier::anchorBefore(const KxBezierPoint* p) { return p->prev != nullptr ? p->prev->prev : nullptr; }
KxBezierPoint* kxbezier::anchorAfter(const KxBezierPoint* p) { return p->next != nullptr ? p->next->next : nullptr; }
KxBezierPoint* kxbezier::leftRef(const KxBezierPoint* p) { return p->isControl ? p->prev : anchorBefore(p); }
KxBezierPoint* kxbezier::rightRef(const KxBezierPoint* p) { return p->isControl ? p->next : anchorAfter(p); }

// Leaves the stored relative position alone when a reference is missing, as at the first and last
// anchor, so callers can pass any point, or null, without checking.
void kxbezier::updateRel(KxBezierPoint* p) {
    const KxBezierPoint* l = p != nullptr ? leftRef(p) : nullptr;
    const KxBezierPoint* r = p != nullptr ? rightRef(p) : nullptr;
    if (l == nullptr || r == nullptr) return;
    p->relX = kxBezierUpdateRel(p->x, l->x, r->x);
    p->relY = kxBezierUpdateRel(p->y, l->y, r->y);
}

// Reads the neighbours through the links, so a control has to be linked between its final anchors
// before this is called.
void kxbezier::toMidpoint(KxBezierPoint* c) {
    if (c == nullptr || !c->isControl || c->prev == nullptr || c->next == nullptr) return;
    c->x = (c->prev->x + c->next->x) / 2.0;
    c->y = (c->prev->y + c->next->y) / 2.0;
    c->relX = 0.5;
    c->relY = 0.5;
}

// The equal-span test comes first here and last in kxBezierUpdateRel. With v, l and r all 0.3 this
// gives 0.5 and the update rule gives 0.0; the two differ only in that case. Both test l == r
// before dividing, so a zero span never becomes a divisor.
double kxBezierBuildRel(double v, double l, double r) {
    if (l == r) return 0.5;
    if (v == l) return 0.0;
    if (v == r) return 1.0;
    return (v - l) / (r - l);
}

double kxBezierUpdateRel(double v, double l, double r) {
    if (v == l) return 0.0;
    if (v == r) return 1.0;
    if (l == r) return 0.5;
    return (v - l) / (r - l);
}

KxBezierPath::KxBezierPath(int res) : resolution(std::max(res, 1)) {
    // The table and the weights must both exist before initWithPoints, because that call already
    // samples the default path into the table.
    table = new double[static_cast<size_t>(resolution)]();
    // Every segment is sampled at the same t, stepped by repeated addition;
    // the cubic's weights at those t are the same for all of them.
    const double dt = 1.0 / static_cast<double>(resolution);
    for (double t = 0.0; t <= 1.0; t += dt) {
        const double u = 1.0 - t;
        // The weights are for start anchor, doubled control and end anchor, and they add up to 1.
        // At t = 0.5 they are 0.125, 0.75 and 0.125, so the control pulls the middle of a segment
        // strongly without the curve having to touch it.
        samples.push_back({t, u * t * 3.0 * t + u * u * 3.0 * t, u * u * u, t * t * t});
    }
    initWithPoints(kDefaultPath, 5);
}

KxBezierPath::~KxBezierPath() {
    cleanPoints();
    delete[] table;
}

void KxBezierPath::cleanPoints() {
    releaseList(points);
    points = nullptr;
}

KxBezierPoint* KxBezierPath::buildList(const double* data, int count, int stride) {
    // An odd count is what makes the chain begin and end on an anchor: five points are two
    // segments, and one point alone is accepted as a path without segments.
    if (data == nullptr || count <= 0 || count % 2 == 0 || count > kMaxPoints) return nullptr;
    // A stored x outside 0..1 or running backwards would address outside the
    // table, so such a path is refused as a whole; so is anything not a number.
    double lastX = 0.0;
    // All records are checked before the first point is allocated, so a refusal has nothing to
    // free and the caller's existing path stays as it was. The x order is checked across controls
    // too, not just between anchors.
    for (int k = 0; k < count; ++k) {
        const double* d = data + static_cast<size_t>(k) * static_cast<size_t>(stride);
        if (!inUnit(d[0]) || !inUnit(d[1]) || d[0] < lastX) return nullptr;
        // Relative positions may be infinite (a ratio over a vanishing span, as
        // the build rule itself can give); only NaN has no place to put a point.
        for (int j = 2; j < stride; ++j)
            if (std::isnan(d[j])) return nullptr;
        lastX = d[0];
    }
    KxBezierPoint* head = nullptr;
    KxBezierPoint* tail = nullptr;
    for (int k = 0; k < count; ++k) {
        const double* d = data + static_cast<size_t>(k) * static_cast<size_t>(stride);
        // The kind of a point comes from its position alone: even indices are anchors, odd ones
        // controls. That is why the stored form carries no flag for it.
        KxBezierPoint* p = newPoint(d[0], d[1], k % 2 == 1);
        if (stride == 4) {
            p->relX = d[2];
            p->relY = d[3];
        }
        link(tail, p);
        if (head == nullptr) head = p;
        tail = p;
    }
    return head;
}

// Takes ownership of head and frees the previous chain. It also resets the offset, so a loader
// that restores a stored offset must do so after building.
void KxBezierPath::adopt(KxBezierPoint* head) {
    cleanPoints();
    points = head;
    tableOffset = 0;
}

bool KxBezierPath::initWithPoints(const double* xy, int count) {
    KxBezierPoint* head = buildList(xy, count, 2);
    if (head == nullptr) return false;
    adopt(head);
    // Both end anchors are skipped, since they lack a reference on one side, and keep the relative
    // position (0, 0) they were created with.
    for (KxBezierPoint* p = head->next; p != nullptr && p->next != nullptr; p = p->next) {
        const KxBezierPoint* l = kxbezier::leftRef(p);
        const KxBezierPoint* r = kxbezier::rightRef(p);
        if (l == nullptr || r == nullptr) continue;
        p->relX = kxBezierBuildRel(p->x, l->x, r->x);
        p->relY = kxBezierBuildRel(p->y, l->y, r->y);
    }
    calculate(nullptr);
    return true;
}

bool KxBezierPath::initWithPointsV3(const double* data, int count) {
    KxBezierPoint* head = buildList(data, count, 4);
    if (head == nullptr) return false;
    adopt(head);
    calculate(nullptr);
    return true;
}

int KxBezierPath::indexOf(double x) const {
    // Edits keep x inside 0..1; the bound only guards the table.
    const double p = std::clamp(x, 0.0, 1.0) * static_cast<double>(resolution - 1);
    // NaN passes through the clamp and fails p == p, so it maps to entry 0 instead of reaching the
    // integer conversion. Other values round down: with a resolution of 101, x = 0.255 gives 25.5
    // and so entry 25.
    return p == p ? static_cast<int>(p) : 0;
}

// The range is half open: the entry of toX is left alone because the segment that starts there
// also writes it.
void KxBezierPath::zero(double fromX, double toX) {
    const int i1 = toX > 1.0 ? resolution - 1 : indexOf(toX);
    for (int i = indexOf(fromX); i < i1; ++i) table[i] = 0.0;
}

// Resampling around a point covers the segments whose shape depends on it. A control affects the
// one between its anchors; an anchor affects those on both sides, or just one at an end of the
// path. Null starts from a cleared table and does the whole chain.
void KxBezierPath::calculate(const KxBezierPoint* point) {
    const KxBezierPoint* start = points;
    const KxBezierPoint* end = nullptr;
    if (point == nullptr) {
        std::fill(table, table + resolution, 0.0);
    } else {
        if (point->isControl) {
            start = point->prev;
            end = point->next;
            if (start == nullptr || end == nullptr) return;
        } else {
            start = point->prev != nullptr ? anchorBefore(point) : point;
            end = anchorAfter(point);
            if (start == nullptr) return;
        }
        // Without an end anchor the zeroing stops before the last entry.
        zero(start->x, end != nullptr ? end->x : 2.0);
    }
    // Moves from anchor to anchor, two links at a time. A null end lets the walk continue to the
    // end of the chain, and a path of one anchor stops at once with nothing sampled.
    for (const KxBezierPoint* a = start; a != nullptr && a != end;) {
        const KxBezierPoint* c = a->next;
        if (c == nullptr || c->next == nullptr) break;
        sampleSegment(*a, *c, *c->next);
        a = c->next;
    }
}

// Works on x and y separately: x selects the entry, y is the value stored there. Later samples
// overwrite earlier ones in the same entry, so where two segments meet, the one processed last
// decides the shared entry.
void KxBezierPath::sampleSegment(const KxBezierPoint& a, const KxBezierPoint& c, const KxBezierPoint& b) {
    const double n = static_cast<double>(resolution - 1);
    const double dc = c.x - a.x, db = b.x - a.x;
    int last = indexOf(a.x);
    // Most samples of a segment share their entry with the next one, and only
    // the last of a run stays: its y is computed when the run ends.
    int run = -1;
    const Sample* runSample = nullptr;
    const auto yAt = [&](const Sample& k) { return k.u3 * a.y + k.w * c.y + k.t3 * b.y; };
    for (const Sample& k : samples) {
        const double x = a.x + dc * k.w + db * k.t * k.t * k.t;
        // A well-formed segment never leaves the table; anything else is dropped.
        const double p = x * n;
        if (!(p >= 0.0 && p <= n)) continue;
        const int i = static_cast<int>(p);
        if (i != run) {
            // The finished run gets its final y before the gap below is filled, since the filling
            // starts from that entry.
            if (run >= 0) table[run] = yAt(*runSample);
            // The first y of a new run is stored at once because gap filling needs it; the run's
            // last sample replaces it later.
            const double y = yAt(k);
            table[i] = y;
            // Where the curve is steep in t, samples can skip entries. Each skipped entry becomes
            // the mean of the one before it and the new y, so from 0 to 1 over two missing entries
            // the fill is 0.5, then 0.75: it approaches the new value rather than running in a
            // straight line.
            if (i >= last + 2)
                for (int j = last + 1; j < i; ++j) table[j] = (table[j - 1] + y) / 2.0;
            last = i;
            run = i;
        }
        runSample = &k;
    }
    // The last run has no following sample to close it, so it is closed here. A run of -1 means
    // that no sample landed in the table.
    if (run >= 0) table[run] = yAt(*runSample);
}

double KxBezierPath::getY(int i) const {
    if (i < 0 || i >= resolution) return 0.0;
    // A positive offset moves the curve to the right. With a resolution of 100 and an offset of
    // 10, index 10 reads entry 0 and index 5 wraps from -5 to entry 95.
    const int o = tableOffset;
    int k = i;
    if (o > 0) {
        k = i - o;
        if (k < 0) k += resolution;
    } else if (o < 0) {
        // Deliberately not a plain modulo: stored curves were made reading this way.
        k = i - o;
        // With a resolution of 100 and an offset of -10, index 88 reads entry 98, index 89 wraps
        // from 99 to entry 0 and index 99 reads entry 10.
        if (k >= resolution - 1) k -= resolution - 1;
    }
    return k >= 0 && k < resolution ? table[k] : 0.0;
}

double KxBezierPath::getY(double x) const {
    // Written as a negated range test so that NaN also gives 0.
    if (!(x >= 0.0 && x <= 1.0) || points == nullptr) return 0.0;
    // The two ends come from the points themselves, not from the table, so tableOffset has no
    // influence on them.
    if (x == 0.0) return points->y;
    if (x == 1.0) return lastPoint()->y;
    const double p = static_cast<double>(resolution - 1) * x;
    const int i = static_cast<int>(p);
    const double v = getY(i);
    if (i >= resolution - 1) return v;
    // Both neighbours are read through the offset. With a resolution of 5, x = 0.3 gives p = 1.2,
    // so the result is 80% of index 1 and 20% of index 2.
    return v + (getY(i + 1) - v) * (p - static_cast<double>(i));
}

KxBezierPoint* KxBezierPath::lastPoint() const {
    KxBezierPoint* p = points;
    while (p != nullptr && p->next != nullptr) p = p->next;
    return p;
}

int KxBezierPath::numPoints() const {
    int n = 0;
    for (const KxBezierPoint* p = points; p != nullptr; p = p->next) ++n;
    return n;
}

// Splits the segment under x by adding an anchor and a control together, which keeps the
// alternation and the odd count. Returns the new anchor, still owned by the path, or null when
// nothing was added.
KxBezierPoint* KxBezierPath::addPoint(double x, double y) {
    if (points == nullptr || !inUnit(x) || !inUnit(y)) return nullptr;
    // Finds the neighbours with P->x <= x < Q->x. An x at or beyond the last point has no such
    // pair and adds nothing.
    KxBezierPoint* P = points;
    while (P->next != nullptr && !(P->x <= x && x < P->next->x)) P = P->next;
    KxBezierPoint* Q = P->next;
    if (Q == nullptr) {
        calculate(nullptr);
        return nullptr;
    }
    KxBezierPoint* N = nullptr;
    // The new anchor falls between a control and the anchor after it. P stays as the control of
    // the left half, and M becomes the control of the right half.
    if (P->isControl) {
        KxBezierPoint* A = P->prev;
        if (A == nullptr) return nullptr;
        N = newPoint(x, y, false);
        // The zero coordinates are placeholders; toMidpoint sets the real ones once M has its
        // neighbours.
        KxBezierPoint* M = newPoint(0.0, 0.0, true);
        link(P, N);
        link(N, M);
        link(M, Q);
        toMidpoint(M);
        updateRel(A);
        updateRel(N);
        updateRel(Q);
        // P was placed for the old, longer segment. If its y now lies outside the range of its new
        // anchors, it is recentred; otherwise it keeps its place, and its relative position is
        // recomputed against the nearer right anchor.
        if (P->y < std::min(A->y, y) || P->y > std::max(A->y, y)) {
            toMidpoint(P);
        } else {
            P->relX = N->x != A->x ? (P->x - A->x) / (N->x - A->x) : 0.0;
            P->relY = N->y != A->y ? (P->y - A->y) / (N->y - A->y) : 0.0;
        }
    } else {
        // The new anchor falls between an anchor and its control. The old control Q ends up in the
        // right half, and both controls are recentred because the segment they served no longer
        // exists.
        KxBezierPoint* B = Q->next;
        if (B == nullptr) return nullptr;
        N = newPoint(x, y, false);
        KxBezierPoint* M = newPoint(0.0, 0.0, true);
        link(P, M);
        link(M, N);
        link(N, Q);
        toMidpoint(M);
        toMidpoint(Q);
        updateRel(P);
        updateRel(N);
    }
    calculate(nullptr);
    return N;
}

// Accepts inner anchors only. The anchor goes together with the control after it, and the control
// before it then serves the merged segment. On the default path, deleting (0.5, 1) leaves three
// points, with the remaining control at (0.5, 0).
bool KxBezierPath::deletePoint(KxBezierPoint* a) {
    if (a == nullptr || a->isControl || a->prev == nullptr || a->next == nullptr) return false;
    KxBezierPoint* before = a->prev;
    KxBezierPoint* after = a->next;
    KxBezierPoint* B = after->next;
    if (before->prev == nullptr || B == nullptr || numPoints() < 4) return false;
    link(before, B);
    toMidpoint(before);
    delete a;
    delete after;
    calculate(nullptr);
    return true;
}

// An anchor within reach wins even when a control is closer. The walk runs from the end with
// strict comparisons, so of two equally distant anchors the later one in the chain is returned.
// The reach is capped below 1 whatever the radius.
KxBezierPoint* KxBezierPath::getPoint(double x, double y, double radius) const {
    KxBezierPoint* anchor = nullptr;
    KxBezierPoint* control = nullptr;
    double anchorD = 0.0, controlD = 0.0;
    for (KxBezierPoint* p = lastPoint(); p != nullptr; p = p->prev) {
        const double d = std::hypot(p->x - x, p->y - y);
        if (!(d < radius && d < 1.0)) continue;
        if (!p->isControl && (anchor == nullptr || d < anchorD)) {
            anchor = p;
            anchorD = d;
        } else if (p->isControl && (control == nullptr || d < controlD)) {
            control = p;
            controlD = d;
        }
    }
    return anchor != nullptr ? anchor : control;
}

KxBezierPoint* KxBezierPath::getPoint(double x) const {
    for (KxBezierPoint* p = points; p != nullptr; p = p->next)
        if (!p->isControl && p->x == x) return p;
    return nullptr;
}

bool KxBezierPath::onCurve(double x, double y, double radius) const {
    const double n = static_cast<double>(resolution - 1);
    // Looks at a window of entries one radius wide, centred on x, and accepts a y less than one
    // radius away. With a resolution of 101, x = 0.5 and radius = 0.1, the window is entries 45 to
    // 55.
    const double s = (x - radius / 2.0) * n;
    const double span = n * radius;
    if (!std::isfinite(s) || !std::isfinite(span) || s >= n || s + span < 0.0) return false;
    // Indices in double first: far-off pointers never reach an int conversion.
    const double i0 = std::trunc(s);
    const double i1 = std::min(std::trunc(span) + i0, n);
    for (double d = std::max(i0, 0.0); d <= i1; d += 1.0) {
        const int i = static_cast<int>(d);
        if (i < resolution - 1 && std::fabs(table[i] - y) < radius) return true;
    }
    return false;
}

void KxBezierPath::flip(int direction) {
    if (direction == kBezierFlipVertical) {
        // relY needs no change: mirroring a point and both its references leaves the ratio between
        // them the same.
        for (KxBezierPoint* p = points; p != nullptr; p = p->next) p->y = 1.0 - p->y;
    } else if (direction == kBezierFlipHorizontal) {
        KxBezierPoint* p = points;
        KxBezierPoint* head = nullptr;
        while (p != nullptr) {
            // The next pointer is saved first because the swap below reverses this point's links.
            // The last point visited becomes the new head.
            KxBezierPoint* next = p->next;
            p->x = 1.0 - p->x;
            // Left and right references trade places, so a relative position of 0.25 becomes 0.75.
            p->relX = 1.0 - p->relX;
            p->relY = 1.0 - p->relY;
            std::swap(p->prev, p->next);
            head = p;
            p = next;
        }
        points = head;
    } else {
        return;
    }
    calculate(nullptr);
}

void KxBezierPath::shift(int kind) {
    if (kind == kBezierShiftOffsetDown || kind == kBezierShiftOffsetUp) {
        if (gridColumns < 1) return;
        // One grid column in table entries, rounded down: 16 for a resolution of 256 and 16
        // columns. An offset that would reach a full turn either way goes back to 0.
        const int step = resolution / gridColumns;
        const int o = tableOffset + (kind == kBezierShiftOffsetDown ? -step : step);
        tableOffset = o > -resolution && o < resolution ? o : 0;
    } else if (kind == kBezierRotateLeft) {
        // Cuts off the first segment and appends it at the end. The default triangle becomes a V:
        // anchors (0, 1), (0.5, 0) and (1, 1), with controls at x 0.25 and 0.75.
        KxBezierPoint* P0 = points;
        KxBezierPoint* C1 = P0 != nullptr ? P0->next : nullptr;
        KxBezierPoint* P1 = C1 != nullptr ? C1->next : nullptr;
        if (P1 == nullptr) return;
        const double d = P1->x;
        for (KxBezierPoint* p = P1; p != nullptr; p = p->next) p->x -= d;
        P1->x = 0.0;
        P1->prev = nullptr;
        // The head must move before lastPoint is called, so that the walk follows the remaining
        // chain and finds the anchor to append to.
        points = P1;
        KxBezierPoint* Pn = lastPoint();
        C1->x += 1.0 - d;
        // With equal heights the old ends merge, and the freed anchor P0 is reused as the new end.
        if (P0->y == Pn->y) {
            P0->x = 1.0;
            P0->y = P1->y;
            link(Pn, C1);
            link(C1, P0);
            P0->next = nullptr;
        } else {
            // Unequal heights need a vertical step at the seam: K and P0 go at the x of Pn, and a
            // new end anchor E closes the path. The chain grows by two points.
            KxBezierPoint* K = newPoint(Pn->x, (Pn->y + P0->y) / 2.0, true);
            K->relX = K->relY = 0.5;
            P0->x = Pn->x;
            KxBezierPoint* E = newPoint(1.0, P1->y, false);
            link(Pn, K);
            link(K, P0);
            link(P0, C1);
            link(C1, E);
        }
    } else if (kind == kBezierRotateRight) {
        KxBezierPoint* Pn = lastPoint();
        KxBezierPoint* Cn = Pn != nullptr ? Pn->prev : nullptr;
        KxBezierPoint* Pm = Cn != nullptr ? Cn->prev : nullptr;
        if (Pm == nullptr) return;
        const double d = Pn->x - Pm->x;
        // Both values are kept because the loop below moves Pm and the new head overwrites the y
        // of Pn.
        const double pmX = Pm->x;
        const double pnY = Pn->y;
        // Detaches the last segment first, so that the loop shifts only the points that stay
        // behind it.
        Pm->next = nullptr;
        KxBezierPoint* P0 = points;
        for (KxBezierPoint* p = P0; p != nullptr; p = p->next) p->x += d;
        Pn->x = 0.0;
        Pn->y = Pm->y;
        Pn->prev = nullptr;
        Cn->x -= pmX;
        points = Pn;
        link(Pn, Cn);
        if (P0->y == pnY) {
            link(Cn, P0);
        } else {
            // The mirror case of the step above: A takes the old end height at the seam, and K
            // leads vertically to the old start.
            KxBezierPoint* A = newPoint(P0->x, pnY, false);
            KxBezierPoint* K = newPoint(P0->x, (pnY + P0->y) / 2.0, true);
            K->relX = K->relY = 0.5;
            link(Cn, A);
            link(A, K);
            link(K, P0);
        }
    }
}

void KxBezierPath::normalize() {
    const KxBezierPoint* top = points;
    for (const KxBezierPoint* p = points; p != nullptr; p = p->next)
        if (p->y > top->y) top = p;
    // Nothing to scale to at a highest y of 0 or below, nor at one so small
    // that its inverse overflows (which would turn zeros into NaN).
    if (top == nullptr || top->y == 1.0 || !(top->y > 0.0)) return;
    const double k = 1.0 / top->y;
    if (!std::isfinite(k)) return;
    // A highest y of 0.5 gives k = 2, so a y of 0.25 becomes 0.5 and zeros stay zeros.
    for (KxBezierPoint* p = points; p != nullptr; p = p->next) p->y *= k;
    for (KxBezierPoint* p = points; p != nullptr; p = p->next) {
        if (!p->isControl || p->prev == nullptr || p->next == nullptr) continue;
        const double l = p->prev->y, r = p->next->y;
        p->relY = l != r ? (p->y - l) / (r - l) : 0.5;
    }
    calculate(nullptr);
}

// The order is version, point count, four doubles per point, then the offset; the version 3 branch
// of loadFromChunk reads exactly this sequence.
void KxBezierPath::saveToChunk(KxChunk& chunk) const {
    chunk.addInt(3);
    chunk.addInt(numPoints());
    for (const KxBezierPoint* p = points; p != nullptr; p = p->next) {
        chunk.writeBytes(&p->x, 8);
        chunk.writeBytes(&p->y, 8);
        chunk.writeBytes(&p->relX, 8);
        chunk.writeBytes(&p->relY, 8);
    }
    chunk.addInt(tableOffset);
}

void KxBezierPath::loadFromChunk(KxChunk& chunk) {
    const int version = chunk.getInt();
    // A newer version is left after its first word, with the path unchanged.
    if (version > 3) return;
    const int stride = version == 3 ? 4 : 2;
    const int count = chunk.getInt();
    // A count the words cannot hold is garbage: its build is refused, and the
    // words it claims are consumed as far as they go.
    const uint64_t claimed = count > 0 ? static_cast<uint64_t>(count) * static_cast<uint64_t>(stride) * 2 : 0;
    const uint64_t present = std::min<uint64_t>(claimed, chunk.wordsRemaining());
    std::vector<double> data(claimed == present && count <= kMaxPoints ? present / 2 : 0);
    for (double& d : data) chunk.readNextBytes(reinterpret_cast<char*>(&d), 8);
    if (data.empty()) chunk.pos += static_cast<uint32_t>(present);
    const bool built = !data.empty() && (version == 3 ? initWithPointsV3(data.data(), count)
                                                      : initWithPoints(data.data(), count));
    if (version == 3) {
        // The offset is read even when the build was refused, so that the chunk position moves
        // past it; it is applied only to a path that was built, after adopt has reset it.
        const int offset = chunk.getInt();
        if (built && offset > -resolution && offset < resolution) tableOffset = offset;
        return;
    }
    // Older layouts have three more words after the points. They are consumed without being used,
    // to reach the offset that version 2 adds.
    for (int k = 0; k < 3; ++k) chunk.getInt();
    const int offset = version == 2 ? chunk.getInt() : 0;
    if (!built) return;
    snapToGrid = false;
    if (offset > -resolution && offset < resolution) tableOffset = offset;
}
