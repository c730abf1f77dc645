// The chunk records of the data matrices and the glide table: exact words, round
// trips, and hostile records that must leave the object as it was.
#include "KxAllocGuard.h"
#include "KxChunk.h"
#include "KxDataMatrixMonoFloat.h"
#include "KxDataMatrixPolyFloat.h"
#include "KxGlideTable.h"

#include "../../core/chunks/KxChunkWords.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using kxtest::bits;
using kxtest::chunkWords;
using kxtest::loadWords;
using kxtest::word;
using Words = std::vector<uint32_t>;

// A 3-step, 2-row, 2-layer poly matrix whose cell (layer, x, y) holds layer*100 + x*10 + y.
void fillPoly(KxDataMatrixPolyFloat& m)
{
    // Steps, rows, layers, then the number of values, the order the record's head keeps too. A
    // failed ASSERT_TRUE leaves only this helper, so the calling test would go on with an unfilled
    // matrix.
    ASSERT_TRUE(m.init(3, 2, 2, 5));
    for (uint64_t l = 0; l < 2; ++l)
        for (uint64_t x = 0; x < 3; ++x)
            for (uint64_t y = 0; y < 2; ++y)
                *m.cell(l, x, y) = static_cast<float>(l * 100 + x * 10 + y);
}

// A 4-step, 2-layer glide table: value l*10 + x + 0.5, flags alternating.
void fillGlide(KxGlideTable& g)
{
    ASSERT_TRUE(g.init(4, 2));
    // The fraction makes the record's truncation visible: 7.9 is written as 7.
    g.maxValue = 7.9f;
    for (unsigned l = 0; l < 2; ++l)
        for (unsigned x = 0; x < 4; ++x) {
            // Halves are exact in a float, so the values can be compared by their bits.
            g.values[l][x] = static_cast<float>(l * 10 + x) + 0.5f;
            // Layer 0 gets 0, 1, 0, 1 and layer 1 gets 1, 0, 1, 0, so swapped layers would show in
            // the flags as well as in the values.
            g.glides[l][x] = (l + x) % 2;
        }
}

// Reads the words through a fresh chunk and returns the object's own result code: 1 for a record
// taken, 3 or 4 for one refused. Where pos is given, it receives the chunk's position after the
// read, counted in words.
template <class T>
int readWords(T& object, const Words& words, bool skip = false, uint32_t* pos = nullptr)
{
    KxChunk chunk;
    loadWords(chunk, words);
    const int result = object.read(chunk, skip);
    if (pos)
        *pos = chunk.pos;
    return result;
}

// A refused record must not allocate anything: its sizes never reach the heap.
template <class T>
int readWithoutAllocating(T& object, const Words& words, bool skip = false)
{
    KxChunk chunk;
    loadWords(chunk, words);
    // Built after the chunk is loaded, so that the test's own setup stays outside the guarded
    // stretch; it lives until the read has returned.
    kxtest::AllocationGuard guard;
    return object.read(chunk, skip);
}

TEST(StepDataRecords, PolyMatrixWritesSizesThenEveryEntryRowByRow)
{
    KxDataMatrixPolyFloat m(nullptr);
    fillPoly(m);
    // Magic, version, steps, rows, layers, number of values. Twelve cells follow with the layer
    // outermost and the row changing fastest: cell (1, 2, 1) is 121 and comes last.
    Words expected = {word(81991533), 1, 3, 2, 2, 5};
    for (int l = 0; l < 2; ++l)
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 2; ++y)
                expected.push_back(bits(static_cast<float>(l * 100 + x * 10 + y)));
    EXPECT_EQ(chunkWords(m), expected);

    KxDataMatrixPolyFloat back(nullptr);
    EXPECT_EQ(readWords(back, expected), 1);
    EXPECT_EQ(back.sizeX, 3u);
    EXPECT_EQ(back.sizeY, 2u);
    EXPECT_EQ(back.layers, 2u);
    EXPECT_EQ(back.numValues, 5u);
    EXPECT_EQ(chunkWords(back), expected);
}

TEST(StepDataRecords, MonoMatrixKeepsSizesAndRangeButNotItsSelections)
{
    KxDataMatrixMonoFloat m(nullptr);
    // The six words are a whole mono record, so reading one is also how these tests size a matrix.
    ASSERT_EQ(readWords(m, {word(81991464), 1, 4, 3, 2, 6}), 1);
    m.incValue(1, 2);
    m.incValue(1, 2);
    m.setValue(3, 0, 2);
    const Words written = chunkWords(m);
    // The same six words that were read in: the selections made since have left no trace in the
    // record.
    EXPECT_EQ(written, (Words{word(81991464), 1, 4, 3, 2, 6}));

    KxDataMatrixMonoFloat back(nullptr);
    ASSERT_EQ(readWords(back, written), 1);
    EXPECT_EQ(back.sizeX, 4u);
    EXPECT_EQ(back.sizeY, 3u);
    EXPECT_EQ(back.layers, 2u);
    EXPECT_EQ(back.maxValue, 6);
    // Four steps in two layers make eight entries, and a fresh read leaves them at zero.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(back.selectedRow[i], 0.0f) << i;
        EXPECT_EQ(back.counter[i], 0.0f) << i;
    }
}

TEST(StepDataRecords, GlideTableWritesPairsAndTruncatedRangeAndRestoresAllButTheCurrentLayer)
{
    KxGlideTable g(nullptr);
    fillGlide(g);
    g.currentLayer = 1;
    // Here the layers come before the steps, the reverse of init's arguments and of the matrix
    // records. The current layer and the truncated range end the head.
    Words expected = {word(918221533), 1, 2, 4, 1, 7};
    for (unsigned l = 0; l < 2; ++l)
        for (unsigned x = 0; x < 4; ++x) {
            expected.push_back(bits(static_cast<float>(l * 10 + x) + 0.5f));
            expected.push_back((l + x) % 2);
        }
    EXPECT_EQ(chunkWords(g), expected);

    KxGlideTable back(nullptr);
    ASSERT_EQ(readWords(back, expected), 1);
    // The record says layer 1, yet the read leaves the table on layer 0. The layer has to be set
    // by hand below before the table writes the same words again.
    EXPECT_EQ(back.currentLayer, 0u);
    EXPECT_EQ(back.maxValue, 7.0f);
    EXPECT_EQ(back.steps, 4u);
    EXPECT_EQ(back.layers, 2u);
    back.currentLayer = 1;
    EXPECT_EQ(chunkWords(back), expected);
}

TEST(StepDataRecords, GlideReadWithSkipConsumesExactlyItsRecordAndChangesNothing)
{
    // One record of the table's own shape, one larger and one smaller: 22, 38 and 12 words. The
    // distance skipped must therefore come from the record's sizes and not from those of the table
    // reading it.
    for (const auto& [layers, steps] : {std::pair{2, 4}, std::pair{1, 16}, std::pair{3, 1}}) {
        SCOPED_TRACE(std::to_string(layers) + "x" + std::to_string(steps));
        KxGlideTable other(nullptr);
        ASSERT_TRUE(other.init(static_cast<unsigned>(steps), static_cast<unsigned>(layers)));
        Words record = chunkWords(other);
        const auto recordWords = static_cast<uint32_t>(record.size());
        // A word behind the record, so that a read that simply ran to the end of the chunk would
        // stop one position too far.
        record.push_back(0xDEADBEEF);

        KxGlideTable g(nullptr);
        fillGlide(g);
        const Words before = chunkWords(g);
        uint32_t pos = 0;
        EXPECT_EQ(readWords(g, record, true, &pos), 1);
        EXPECT_EQ(pos, recordWords);
        EXPECT_EQ(chunkWords(g), before);
    }
}

// ---- hostile records ----------------------------------------------------------------------

struct HostileCase {
    const char* name;
    Words words;
    // 3 for a wrong magic, missing words or sizes that cannot be taken; 4 for a version other than
    // 1.
    int result;
};

Words withCells(Words head, size_t cells)
{
    head.resize(head.size() + cells, bits(1.0f));
    return head;
}

TEST(StepDataRecords, HostilePolyRecordsAreRefusedWithTheMatrixUnchanged)
{
    const int M = 81991533;
    // The wrapping sizes would pass a length check done in too few bits: 65536 * 65536 is 2^32,
    // which is 0 in 32 bits, and 2^30 * 2^30 * 16 is 2^64, which is 0 in 64 bits. The short case
    // needs 2 * 2 * 2 = 8 cells and has 7.
    const std::vector<HostileCase> cases = {
        {"wrong magic", withCells({word(M + 1), 1, 2, 1, 1, 2}, 2), 3},
        {"newer version", withCells({word(M), 2, 2, 1, 1, 2}, 2), 4},
        {"version 0", withCells({word(M), 0, 2, 1, 1, 2}, 2), 4},
        {"cut head", {word(M), 1, 2, 1}, 3},
        {"one cell short", withCells({word(M), 1, 2, 2, 2, 2}, 7), 3},
        {"zero steps", {word(M), 1, 0, 1, 1, 2}, 3},
        {"zero rows", withCells({word(M), 1, 2, 0, 1, 2}, 2), 3},
        {"zero layers", withCells({word(M), 1, 2, 1, 0, 2}, 2), 3},
        {"negative size", withCells({word(M), 1, word(-2), 1, 1, 2}, 2), 3},
        {"zero values", withCells({word(M), 1, 2, 1, 1, 0}, 2), 3},
        {"huge sizes", withCells({word(M), 1, word(INT_MAX), word(INT_MAX), word(INT_MAX), 2}, 16), 3},
        {"product wraps to 0 in 32 bits", withCells({word(M), 1, 65536, 65536, 1, 2}, 16), 3},
        {"product wraps in 64 bits", withCells({word(M), 1, 0x40000000, 0x40000000, 16, 2}, 16), 3},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        KxDataMatrixPolyFloat m(nullptr);
        fillPoly(m);
        const Words before = chunkWords(m);
        EXPECT_EQ(readWithoutAllocating(m, c.words), c.result);
        EXPECT_EQ(chunkWords(m), before);
    }
}

TEST(StepDataRecords, HostileMonoRecordsAreRefusedWithTheMatrixUnchanged)
{
    const int M = 81991464;
    // A mono record carries no cells, so its length cannot expose a false size; the limit on steps
    // times layers has to. 1024 steps in 1025 layers are 1049600 cells, one layer above the
    // 1048576 allowed.
    const std::vector<HostileCase> cases = {
        {"wrong magic", {word(M - 1), 1, 4, 1, 1, 3}, 3},
        {"newer version", {word(M), 7, 4, 1, 1, 3}, 4},
        {"cut", {word(M), 1, 4, 1, 1}, 3},
        {"zero steps", {word(M), 1, 0, 1, 1, 3}, 3},
        {"zero rows", {word(M), 1, 4, 0, 1, 3}, 3},
        {"zero layers", {word(M), 1, 4, 1, 0, 3}, 3},
        {"negative layers", {word(M), 1, 4, 1, word(-1), 3}, 3},
        {"one cell beyond the limit", {word(M), 1, 1024, 1, 1025, 3}, 3},
        {"huge sizes", {word(M), 1, word(INT_MAX), 1, word(INT_MAX), 3}, 3},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        KxDataMatrixMonoFloat m(nullptr);
        ASSERT_EQ(readWords(m, {word(M), 1, 5, 2, 1, 4}), 1);
        m.incValue(2, 1);
        EXPECT_EQ(readWithoutAllocating(m, c.words), c.result);
        EXPECT_EQ(chunkWords(m), (Words{word(M), 1, 5, 2, 1, 4}));
        // The selection is not part of the record, so the comparison of words above cannot notice
        // its loss and it is checked directly.
        EXPECT_EQ(m.selectedRow[2], 1.0f);
    }
    // The largest record the limit allows is taken.
    KxDataMatrixMonoFloat m(nullptr);
    EXPECT_EQ(readWords(m, {word(M), 1, 1024, 1, 1024, 3}), 1);
    // Rows do not enter into the limit: it counts steps times layers.
    EXPECT_EQ(m.sizeX * m.layers, KxDataMatrixMonoFloat::kMaxCells);
}

Words withPairs(Words head, size_t pairs)
{
    for (size_t k = 0; k < pairs; ++k) {
        head.push_back(bits(1.0f));
        head.push_back(1);
    }
    return head;
}

// Takes one word away, which leaves the last pair with its value but without its flag.
Words withoutLast(Words w)
{
    w.pop_back();
    return w;
}

TEST(StepDataRecords, HostileGlideRecordsAreRefusedWithTheTableUnchangedAlsoWhenSkipping)
{
    const int M = 918221533;
    // Layers come first, then steps. A pair takes two words, so 65536 * 32768 = 2^31 pairs need
    // 2^32 words, which is 0 in 32 bits although the count of pairs itself still fits unsigned.
    const std::vector<HostileCase> cases = {
        {"wrong magic", withPairs({word(M + 7), 1, 1, 2, 0, 1}, 2), 3},
        {"newer version", withPairs({word(M), 2, 1, 2, 0, 1}, 2), 4},
        {"cut head", {word(M), 1, 1, 2}, 3},
        {"half a pair short", withoutLast(withPairs({word(M), 1, 2, 2, 0, 1}, 4)), 3},
        {"zero layers", withPairs({word(M), 1, 0, 2, 0, 1}, 2), 3},
        {"zero steps", withPairs({word(M), 1, 2, 0, 0, 1}, 2), 3},
        {"negative steps", withPairs({word(M), 1, 1, word(-4), 0, 1}, 2), 3},
        {"huge sizes", withPairs({word(M), 1, word(INT_MAX), word(INT_MAX), 0, 1}, 8), 3},
        {"pairs wrap in 32 bits", withPairs({word(M), 1, 65536, 32768, 0, 1}, 8), 3},
    };
    // Skipping must check the head as strictly as reading does, because the distance to skip is
    // worked out from the same sizes.
    for (const bool skip : {false, true}) {
        for (const HostileCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (skip ? " (skip)" : ""));
            KxGlideTable g(nullptr);
            fillGlide(g);
            const Words before = chunkWords(g);
            EXPECT_EQ(readWithoutAllocating(g, c.words, skip), c.result);
            EXPECT_EQ(chunkWords(g), before);
        }
    }
}

TEST(StepDataRecords, CellsOfAnyBitPatternReadBackAsWrittenAndConvertWithoutOverflow)
{
    const int M = 81991533;
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                         std::numeric_limits<float>::infinity(), -0.0f, 3.75f};
    Words words = {word(M), 1, 6, 1, 1, 3};
    for (float f : odd)
        words.push_back(bits(f));
    KxDataMatrixPolyFloat m(nullptr);
    ASSERT_EQ(readWords(m, words), 1);
    // Compared as words because a NaN is unequal to itself and -0.0f equals 0.0f, so comparing
    // floats would fail on the one and miss a lost sign on the other.
    EXPECT_EQ(chunkWords(m), words);
    // Converting a NaN or an out-of-range float to int with a plain cast is undefined in C++. The
    // matrix has to give 0 for the NaN and the nearest int limit for 1e30, -1e30 and infinity,
    // while 3.75 is cut to 3.
    const int expected[] = {0, INT_MAX, INT_MIN, INT_MAX, 0, 3};
    for (size_t x = 0; x < 6; ++x)
        EXPECT_EQ(m.getValueAnimationState(x, 0), expected[x]) << x;
}

} // namespace
