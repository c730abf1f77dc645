// The automation of a run as the host sends it: points, and straight ramps sent as
// a point every kRampSpacing frames from their start and one at their end. A ramp's
// points are made only as a walk reaches them, so that a ramp over an hour of audio
// takes no more memory than one over a second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// Frames between two points of a ramp.
constexpr std::int64_t kRampSpacing = 32;

// One value of a parameter, from its frame of the render on.
struct HsScheduledValue {
    std::int64_t frame = 0;
    std::string id; // the parameter's identifier
    double value = 0.0;
};

class HsAutomation {
public:
    // [main thread] A point.
    void addPoint(const std::string& id, std::int64_t frame, double value);
    // [main thread] A ramp from `fromValue` at `from` to `toValue` at `to` (after `from`):
    // its first point at `from`, then one every kRampSpacing frames, the last at `to`
    // with `toValue` itself.
    void addRamp(const std::string& id, std::int64_t from, double fromValue, std::int64_t to, double toValue);

    bool empty() const { return mLines.empty(); }
    // The number of points.
    std::size_t size() const;

    // A walk over the points in the order of their frames; at one frame, in the order
    // their points and ramps were added.
    class Cursor {
    public:
        // [any thread] `automation` must outlive the walk and stay as it is.
        explicit Cursor(const HsAutomation& automation);
        bool done() const { return mLine == kNone; }
        // The point the walk stands on (not done()).
        const HsScheduledValue& point() const { return mPoint; }
        void next();

    private:
        static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        void settle();

        const HsAutomation& mAutomation;
        std::vector<std::int64_t> mNext; // each line's next point
        std::size_t mLine = kNone;
        HsScheduledValue mPoint;
    };

    // [main thread] Every point, in the walk's order.
    std::vector<HsScheduledValue> points() const;
    // The parameters it automates, each once, in the order their points were added.
    std::vector<std::string> ids() const;

private:
    // A point (one of them) or a ramp.
    struct Line {
        std::string id;
        std::int64_t from = 0;
        std::int64_t to = 0;
        double fromValue = 0.0;
        double toValue = 0.0;
        std::int64_t count = 1; // its points

        std::int64_t frameOf(std::int64_t point) const;
        double valueOf(std::int64_t point) const;
    };
    std::vector<Line> mLines;
};

} // namespace hostsim
