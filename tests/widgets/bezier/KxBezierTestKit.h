// Small helpers of the bezier tests: paths from point lists and the words a
// path writes.
#pragma once

#include "KxBezierPath.h"
#include "KxChunk.h"
#include "KxChunkWords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kxtest::bezier {

// A path of resolution 128 built from (x, y) pairs.
inline std::unique_ptr<KxBezierPath> pathOf(const std::vector<double>& xy, int resolution = 128) {
    auto p = std::make_unique<KxBezierPath>(resolution);
    p->initWithPoints(xy.data(), static_cast<int>(xy.size() / 2));
    return p;
}

// A path flat at 0 from x 0 to 1.
inline std::unique_ptr<KxBezierPath> flatPath() { return pathOf({0.0, 0.0, 0.5, 0.0, 1.0, 0.0}); }

// The words saveToChunk writes.
inline std::vector<uint32_t> wordsOf(const KxBezierPath& path) {
    return writtenWords([&](KxChunk& chunk) { path.saveToChunk(chunk); });
}

inline void pushDouble(std::vector<uint32_t>& w, double d) {
    uint32_t two[2];
    static_assert(sizeof two == sizeof d);
    __builtin_memcpy(two, &d, sizeof d);
    w.push_back(two[0]);
    w.push_back(two[1]);
}

// The points as (x, y, relX, relY, isControl) from the head.
struct PointRecord {
    double x, y, relX, relY;
    bool isControl;
    bool operator==(const PointRecord&) const = default;
};
inline std::vector<PointRecord> recordsOf(const KxBezierPath& path) {
    std::vector<PointRecord> out;
    for (const KxBezierPoint* p = path.points; p != nullptr; p = p->next)
        out.push_back({p->x, p->y, p->relX, p->relY, p->isControl});
    return out;
}

// Whether the list is linked both ways and alternates anchor, control, anchor.
inline bool wellLinked(const KxBezierPath& path) {
    const KxBezierPoint* before = nullptr;
    int k = 0;
    for (const KxBezierPoint* p = path.points; p != nullptr; before = p, p = p->next, ++k)
        if (p->prev != before || p->isControl != (k % 2 == 1)) return false;
    return k % 2 == 1;
}

} // namespace kxtest::bezier
