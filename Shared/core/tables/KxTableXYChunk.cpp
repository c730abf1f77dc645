// The step-table stack's chunk: version 1003 and the older layouts it still reads.
#include <string>

#include "KxChunk.h"
#include "KxTableXY.h"

namespace {
constexpr int kOldSingleTable = 0x3ECCCCCD; // the float 0.4: an old table chunk that is dropped
}

void KxTableXY::write(KxChunk& chunk)
{
    chunk.addInt(kMagic);
    chunk.addInt(kVersion);
    chunk.addFloat(max);
    chunk.addFloat(min);
    chunk.addInt(static_cast<int>(size));
    // One load serves both the header word and the loop, so the stored count matches the rows
    // written.
    const unsigned long rowCount = sizeY.load();
    chunk.addInt(static_cast<int>(rowCount));
    for (unsigned long y = 0; y < rowCount; ++y)
        for (unsigned long x = 0; x < size; ++x)
            chunk.addFloat(getValue(x, y));
    chunk.addString(name.c_str());
}

int KxTableXY::read(KxChunk& chunk, bool skip)
{
    const int first = chunk.getInt();
    if (chunk.hasError())
        return 3;
    if (first == kMagic)
        return readStack(chunk, skip);
    // The word just read is the first float of a single-table chunk, its default, so readTable has
    // to see it again.
    chunk.stepBack();
    if (first != kOldSingleTable)
        return readTable(chunk, skip);
    chunk.getFloat();
    chunk.getFloat();
    chunk.getFloat();
    const int word = chunk.getInt();
    long count = word;
    if (static_cast<unsigned>(word) == kMarker) {
        chunk.getInt();
        count = chunk.getInt();
    }
    if (chunk.hasError() || count < 0)
        return 3;
    if (static_cast<unsigned long>(count) > chunk.wordsRemaining()) {
        chunk.setError();
        return 3;
    }
    // Reads past the values without changing the stack, so the chunk goes on behind this table and
    // the load still counts as done.
    for (long k = 0; k < count; ++k)
        chunk.getFloat();
    return chunk.hasError() ? 3 : 1;
}

int KxTableXY::readStack(KxChunk& chunk, bool skip)
{
    const int version = chunk.getInt();
    // Versions below 1003 hold one more float ahead of max; it is read only to reach the rest.
    if (version < kVersion)
        chunk.getFloat();
    const float storedMax = chunk.getFloat();
    const float storedMin = chunk.getFloat();
    const int storedSteps = chunk.getInt();
    const int storedRows = chunk.getInt();
    if (chunk.hasError() || storedSteps < 1 || storedRows < 1)
        return 3;
    const auto sx = static_cast<unsigned long>(storedSteps);
    const auto sy = static_cast<unsigned long>(storedRows);
    // The values, and the name's length word from version 1001 on, must be present
    // before the stack changes.
    const unsigned long long needed = static_cast<unsigned long long>(sx) * sy + (version >= 1001 ? 1 : 0);
    // The product is formed in 64 bits: 65536 steps by 65536 rows would wrap to 0 in 32 bits and
    // pass this test.
    if (needed > chunk.wordsRemaining()) {
        chunk.setError(); // the data ends inside this stack
        return 3;
    }
    if (!skip) {
        beginRebuild();
        max = storedMax;
        min = storedMin;
        // Any other load mode keeps the stack's own dimensions and takes over only the range;
        // readRows then fits the stored steps to them.
        if (loadMode == 0) {
            setSize(sx, kxTableReset);
            setSizeY(sy);
        }
        endRebuild();
    }
    // Uses up sx * sy words in each of its branches, skipping included, so that the name comes
    // next.
    readRows(chunk, version, sx, sy, skip);
    if (version >= 1001) {
        std::string storedName;
        chunk.getString(storedName);
        if (!skip && !storedName.empty())
            name = storedName;
    } else if (!skip) {
        name = "Default";
    }
    return chunk.hasError() ? 3 : 1;
}

void KxTableXY::readRows(KxChunk& chunk, int version, unsigned long sx, unsigned long sy, bool skip)
{
    const unsigned long n = size;
    for (unsigned long y = 0; y < sy; ++y) {
        // Up to version 1001 the values are relative to the range; from 1002 on they are absolute.
        if (version <= 1001) {
            for (unsigned long x = 0; x < sx; ++x) {
                const float v = chunk.getFloat();
                if (!skip)
                    setValueRelative(x, y, v);
            }
        } else if (skip || sx == n || loadMode == 2 || n == 0) {
            // Same size, or crop and pad: value x lands on step x when the stack has it.
            for (unsigned long x = 0; x < sx; ++x) {
                const float v = chunk.getFloat();
                if (!skip && x < n)
                    setValue(x, y, v);
            }
        } else if (sx > n) {
            // Longer rows are averaged over groups of g stored steps.
            const unsigned long g = sx / n;
            // 64 stored steps onto 16 give g = 4, so step 0 gets the mean of values 0..3. With 10
            // onto 4, g = 2 makes five groups, and the fifth, k = 4, lies outside the row and is
            // dropped.
            float sum = 0.0f;
            for (unsigned long x = 0; x < sx; ++x) {
                sum += chunk.getFloat();
                if ((x + 1) % g == 0) {
                    const unsigned long k = x / g;
                    if (k < n)
                        setValue(k, y, sum / static_cast<float>(g));
                    sum = 0.0f;
                }
            }
        } else {
            // Shorter rows are stretched: each stored step fills r steps.
            const unsigned long r = n / sx;
            // 4 stored steps onto 10 give r = 2 and fill steps 0..7; steps 8 and 9 keep what they
            // held.
            unsigned long step = 0;
            for (unsigned long x = 0; x < sx; ++x) {
                const float v = chunk.getFloat();
                for (unsigned long j = 0; j < r; ++j)
                    setValue(step++, y, v);
            }
        }
    }
}
