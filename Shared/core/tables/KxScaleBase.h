// The scale table (34 scales as rising semitone offsets from the root over a little
// more than an octave) with its names, the octave position of each scale, and the
// small scale record the library start-up builds. Read by the scale helpers of
// further effects; constant after start-up, so any thread may read them.
#pragma once

inline constexpr int kScaleCount = 34;
inline constexpr int kScaleLength = 13;

extern const int scales[kScaleCount][kScaleLength];
extern const char scaleNames[kScaleCount][18];

// For each scale, a pointer to its octave entry: the first 12 among entries 4, 5, ...
extern const int* s_ScaleOctPos[kScaleCount];

// [start-up thread] Fills s_ScaleOctPos.
void initScaleOctPos();

class KxScaleBase {
public:
    // Stores the twelve values; count = 1 + 12 x the number of non-zero values;
    // map[i] is the stored value x_j with the smallest x_j - i (signed, below a
    // start bound of 100; the first j wins a tie).
    constexpr KxScaleBase(unsigned x0, unsigned x1, unsigned x2, unsigned x3, unsigned x4, unsigned x5,
                          unsigned x6, unsigned x7, unsigned x8, unsigned x9, unsigned x10, unsigned x11)
        : values{x0, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11}
    {
        count = 1;
        for (int pass = 0; pass < 12; ++pass) {
            for (unsigned v : values)
                count += v != 0;
        }
        for (int i = 0; i < 12; ++i) {
            int best = 100;
            for (unsigned v : values) {
                const int d = static_cast<int>(v) - i;
                if (d < best) {
                    best = d;
                    map[i] = v;
                }
            }
        }
    }

    unsigned values[12];
    unsigned map[12] = {};
    int count = 0;
};

extern const KxScaleBase s_durScale;
