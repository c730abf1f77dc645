// An editable transfer curve on the unit square: a chain of segments, each a
// cubic bezier from an anchor over one control point (both inner control
// points of the cubic) to the next anchor, sampled into a table so that
// readers never evaluate the curve. A table offset rotates the readout, and
// whole segments can be rotated from one end to the other. The path stores
// itself in the maker's chunk words; it draws nothing (KxBezierView edits it).
// Everything here runs on the main (GUI) thread; nothing is shared.
#pragma once

#include <vector>

class KxChunk;

struct KxBezierPoint {
    double x = 0.0;
    double y = 0.0;
    bool isControl = false;
    double relX = 0.0;
    double relY = 0.0;
    KxBezierPoint* prev = nullptr;
    KxBezierPoint* next = nullptr;
};

enum KxBezierFlip { kBezierFlipVertical = 0, kBezierFlipHorizontal = 1 };
enum KxBezierShift {
    kBezierShiftOffsetDown = 0,
    kBezierShiftOffsetUp = 1,
    kBezierRotateLeft = 2,
    kBezierRotateRight = 3
};

// Where v sits between l and r, one coordinate at a time. The build rule is
// the one paths read from (x, y) pairs get; the update rule the one edits use.
double kxBezierBuildRel(double v, double l, double r);
double kxBezierUpdateRel(double v, double l, double r);

// Neighbourhood of a point in a well-linked path; null where a neighbour is missing.
namespace kxbezier {
// The anchors two steps away.
KxBezierPoint* anchorBefore(const KxBezierPoint* p);
KxBezierPoint* anchorAfter(const KxBezierPoint* p);
// A point's references: a control's anchors, an anchor's neighbouring anchors.
KxBezierPoint* leftRef(const KxBezierPoint* p);
KxBezierPoint* rightRef(const KxBezierPoint* p);
// The update rule against the point's references, where both exist.
void updateRel(KxBezierPoint* p);
// A control back to the middle of its anchors, relative position (0.5, 0.5).
void toMidpoint(KxBezierPoint* control);
} // namespace kxbezier

class KxBezierPath {
public:
    // Stored paths carry at most this many points; more is taken as garbage.
    static constexpr int kMaxPoints = 1 << 16;

    // [main thread] A zeroed table of resolution entries (at least one) and
    // the default triangle; allocates.
    explicit KxBezierPath(int resolution);
    ~KxBezierPath();
    KxBezierPath(const KxBezierPath&) = delete;
    KxBezierPath& operator=(const KxBezierPath&) = delete;

    // [main thread] The path becomes empty.
    void cleanPoints();
    // [main thread] Builds from count (x, y) pairs, relative positions by the
    // build rule. Refused (false, path unchanged) for no data, an even or
    // non-positive count, more than kMaxPoints, or points outside the unit
    // square, not a number or with a decreasing x. Allocates.
    bool initWithPoints(const double* xy, int count);
    // [main thread] The same from (x, y, relX, relY) quadruples, keeping the
    // stored relative positions (which must be numbers).
    bool initWithPointsV3(const double* data, int count);

    // [main thread] Resamples the whole table (null) or the segments around
    // point. No allocation.
    void calculate(const KxBezierPoint* point);
    // [any thread that owns the path] Table entry i through the offset; 0 outside.
    double getY(int index) const;
    // Value at x in 0..1 (the end points exact, otherwise interpolated); 0 outside.
    double getY(double x) const;

    KxBezierPoint* lastPoint() const;
    int numPoints() const;

    // [main thread] Edits; they allocate or free single points.
    KxBezierPoint* addPoint(double x, double y);
    bool deletePoint(KxBezierPoint* anchor);
    // Nearest anchor within radius, else nearest control, else null.
    KxBezierPoint* getPoint(double x, double y, double radius) const;
    // First anchor at exactly x.
    KxBezierPoint* getPoint(double x) const;
    bool onCurve(double x, double y, double radius) const;
    void flip(int direction);
    // Moves the offset (0, 1) or rotates the points by a segment (2, 3); the
    // caller recalculates after a rotation.
    void shift(int kind);
    // Scales every y so that the highest lies at 1; nothing at a highest y of
    // 1, 0 or below, or too small to be inverted.
    void normalize();
    void validatePoints() {}

    // [main thread] The path's words; reads are bounded by the words present.
    void saveToChunk(KxChunk& chunk) const;
    void loadFromChunk(KxChunk& chunk);

    KxBezierPoint* points = nullptr;
    double* table = nullptr;
    int resolution;
    int gridColumns = 16;
    int gridRows = 16;
    bool snapToGrid = false;
    int editFlags = 0;
    int tableOffset = 0;

private:
    // One sample of a segment: its t and the cubic's weights there (the two
    // middle ones summed, as both inner control points are the same point).
    struct Sample {
        double t, w, u3, t3;
    };
    std::vector<Sample> samples;

    // Points from count records of stride doubles; null when refused.
    static KxBezierPoint* buildList(const double* data, int count, int stride);
    void adopt(KxBezierPoint* head);
    void sampleSegment(const KxBezierPoint& a, const KxBezierPoint& c, const KxBezierPoint& b);
    void zero(double fromX, double toX);
    int indexOf(double x) const;
};
