// A breakpoint envelope of up to 63 points (position, value 0..1) joined by
// exponential segments, each bent by the base of the point that ends it. It
// holds the points and their editing rules, whole-envelope transforms, the
// lookup of a value at a position, the per-segment coefficients of a
// generator that steps one position unit at a time, and its chunk body. It
// plays nothing itself; KxFlexEnvelopeView edits it.
// Everything here runs on the main (GUI) thread and never allocates.
#pragma once

#include <cstdint>

class KxChunk;
class KxSystemInfo;

struct KxFlexBreakPoint {
    float curveOffset = 0.0f; // value = curveOffset + curveScale * w, w *= curveFactor per unit
    float curveFactor = 0.0f;
    float curveScale = 0.0f;
    float value = 0.0f;
    float base = 0.0f;        // bend of the segment that ends here (> 0)
    std::int64_t position = 0;
};

// Bits of KxFlexEnvelope::flags.
enum KxFlexFlags : std::uint32_t {
    kFlexZoomBar = 0x1,
    kFlexInfoBar = 0x2,
    kFlexGrid = 0x4,
    kFlexFilled = 0x8,
    kFlexSlideFix = 0x10,
    kFlexSync = 0x20,
    kFlexSustain = 0x40, // with kFlexRelease: the mode "sustain"
    kFlexRelease = 0x80, // alone: the mode "release"; neither: "stop"
    kFlexSideBar = 0x100,
    kFlexCentredEnd = 0x400,
    kFlexNoDoubleClick = 0x800,
};

class KxFlexEnvelope {
public:
    static constexpr int kSlots = 64;
    static constexpr long kMaxPoints = 63; // editing grows an envelope no further
    static constexpr std::uint32_t kDefaultFlags = kFlexGrid | kFlexSustain | kFlexRelease | kFlexSideBar;

    explicit KxFlexEnvelope(KxSystemInfo& info);
    virtual ~KxFlexEnvelope() = default;

    // The default four points and markers; flags, beatLength and syncLength stay.
    void reset();
    // Appends the chunk body (6 + 3n words).
    void savetochunk(KxChunk& chunk);
    // Reads a body from the cursor. Envelope files are outside input: the body
    // is checked whole (0..64 points, every word present, finite values, bases
    // and sync length, positions never decreasing) before anything is taken;
    // false leaves the envelope exactly as it was.
    bool loadfromchunk(KxChunk& chunk);

    // ---- single points; indices outside the points in use change nothing ----
    void setBreakPoint(int index, int position, float value, float base);
    void setPosition(long index, long position);
    // The last point keeps 0 (0.5 with kFlexCentredEnd) whatever is passed.
    void setValueRelativ(long index, float value);
    float getValueRelativ(int index) const;
    // Bend as 0..1: 0.5 straight, below it steep at first, above it steep at the end.
    void setSlopeRelativ(long index, float relative);
    float getSlopeRelativ(long index) const;
    void insertpoint(long position, float value);
    void removepoint(long index);
    void quantizeposition(int index, long position);
    float checkposition(int index, float position) const;

    // ---- queries ----
    float getValueByPosition(long position) const;
    long getSize() const;
    long hitBP(long from, long to, float value) const;
    long hitSlope(long from, long to) const;

    // ---- whole envelope ----
    void calcSlope(long index);
    void calcinc();
    void quantize();
    void resyncTo(float newSyncLength);
    void scaleposition(float factor);
    void scalevalue(float factor);
    void normalize();
    void randomize();
    void randomizeSlope();
    void mirror();
    void backward();
    void recreset() {}
    void recinsertpoint(float, float) {}
    void debugpoints() {}
    int checkandrepair() { return 0; }

    // The base of a 0..1 relative slope and back (NaN counts as straight).
    static float baseOfSlope(double relative);
    static float slopeOfBase(float base);
    // One grid step in position units; 0 while there is no usable grid (no beat
    // length, a beat length below one unit, or a step below one unit).
    float gridStep() const;
    // The value the last point keeps.
    float endValue() const { return (flags & kFlexCentredEnd) != 0 ? 0.5f : 0.0f; }
    bool isLast(long index) const { return index == numPoints - 1; }
    bool inUse(long index) const { return index >= 0 && index < numPoints; }

    KxSystemInfo* context;
    KxFlexBreakPoint points[kSlots];
    std::uint32_t flags = kDefaultFlags;
    float* beatLength = nullptr; // the owner's beat length in position units
    float syncLength = 1.0f;     // grid step in whole notes
    std::int32_t sustainStart = -1;
    std::int32_t sustainEnd = -1;
    std::int32_t numPoints = 0;
    std::int32_t cursorPosition = 0; // the owner's; drawn by the editor
    std::int32_t ready = 1;          // 0 while a whole-envelope rewrite runs

private:
    // The grid line a position snaps to (the line at or below it, as the
    // integer products of the float grid give it).
    std::int64_t snapped(std::int64_t position, float grid, std::int64_t against) const;
    float segmentValue(long index, long position) const;
};
