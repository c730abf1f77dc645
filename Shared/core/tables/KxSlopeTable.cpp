/*
 * Computes the lower 64 curves as a straight line minus a growing sine bend and derives the upper
 * 64 from them. The pointer is published only once all rows are filled, and the global lifetime
 * object releases them at unload.
 */
#include "KxSlopeTable.h"

#include <cmath>

float** slopeTable = nullptr;
KxSlopeTableLifetime doTheSlopeInit;

void initSlopeTable()
{
    if (slopeTable)
        return;
    float** rows = new float*[kSlopeRows];
    for (int r = 0; r < kSlopeRows; ++r) {
        rows[r] = new float[kSlopeRowLength];
        for (int i = 0; i < 128; ++i)
            rows[r][i] = static_cast<float>(i) / 128.0f;
        rows[r][128] = 127.0f / 128.0f;
    }
    // The bend grows row by row by repeated single-precision addition; with
    // k > 1 the sine argument stays within -pi/2 .. 0.
    float a = 0.707f;
    for (int r = 0; r < 64; ++r) {
        // Added before use, so row 0 bends by about 0.718 and row 63 by about 1.414.
        a += 0.011046875f;
        const float k = a * 0.7071f + 0.5f;
        for (int i = 0; i < 128; ++i) {
            float v = static_cast<float>(i) / 128.0f +
                      a * std::sin(static_cast<float>(i) * -0.012271847f / k);
            // Strong bends fall below zero: row 63 at point 64 gives about 0.5 - 0.707, held to 0.
            if (v < 0.0f)
                v = 0.0f;
            if (v > 1.0f)
                v = 1.0f;
            rows[r][i] = v;
        }
    }
    // Row 64 mirrors row 63 and row 127 mirrors row 0, so the lower half must be complete first.
    for (int r = 64; r < kSlopeRows; ++r) {
        for (int i = 0; i < 128; ++i)
            rows[r][i] = 1.0f - rows[127 - r][i];
    }
    slopeTable = rows;
}

void deInitSlopeTable()
{
    if (!slopeTable)
        return;
    for (int r = 0; r < kSlopeRows; ++r)
        delete[] slopeTable[r];
    delete[] slopeTable;
    slopeTable = nullptr;
}

float** getStandartSlopeTable()
{
    return slopeTable;
}
