/*
 * Checks how a bezier path is written to and read back from a chunk of 32-bit words, and how the
 * value-changed condition reports changes. Words come from a path's own save or are laid out by
 * hand, WordChunk passes them to a chunk, and loadFromChunk reads them into a path whose points,
 * offset, snap switch and read position are then compared. Version 3 stores the relative
 * positions, lower versions store only x and y and have them computed, and a higher version is
 * left unread. A refused load keeps the path but still moves the read position.
 */
#include "KxBezierTestKit.h"
#include "KxValueChangedCondition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace kxtest::bezier;

namespace {

// A chunk reading the given words from word 0.
struct WordChunk {
    explicit WordChunk(const std::vector<uint32_t>& w) { chunk.setBytes(w.data(), w.size() * 4); }
    KxChunk chunk;
};

// Lays out version, point count, two doubles a point, three filler words and, for version 2 alone,
// the offset. The closing marker lets a test prove that the load stopped exactly at the end of the
// path.
std::vector<uint32_t> oldLayout(int version, const std::vector<double>& xy, int offset) {
    std::vector<uint32_t> w{static_cast<uint32_t>(version), static_cast<uint32_t>(xy.size() / 2)};
    for (const double d : xy) pushDouble(w, d);
    w.insert(w.end(), {11, 12, 13});
    if (version == 2) w.push_back(static_cast<uint32_t>(offset));
    w.push_back(0xABCD); // the word after the path
    return w;
}

} // namespace

TEST(KxBezierPathChunk, VersionThreeRoundTripsBitForBit) {
    auto path = pathOf({0, 0.1, 0.2, 0.7, 0.4, 0.3, 0.9, 0.95, 1, 0.6});
    path->addPoint(0.55, 1.0 / 3.0);
    path->tableOffset = -24;
    const auto words = wordsOf(*path);
    const int n = path->numPoints();
    // Version, count and offset take three words and a point takes four doubles, so the 7 points
    // here give 3 + 8 * 7 = 59 words.
    ASSERT_EQ(words.size(), static_cast<size_t>(3 + 8 * n));
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[1], static_cast<uint32_t>(n));
    double x = 0;
    // Word 10 is where the second point starts: two header words, then the eight words of the
    // head.
    std::memcpy(&x, &words[2 + 8], 8);
    EXPECT_EQ(x, path->points->next->x);
    EXPECT_EQ(static_cast<int>(words.back()), -24);

    KxBezierPath back(128);
    // Set before the load because version 3 must leave the switch alone, where the older versions
    // clear it.
    back.snapToGrid = true;
    WordChunk in(words);
    back.loadFromChunk(in.chunk);
    EXPECT_EQ(in.chunk.pos, words.size());
    EXPECT_EQ(recordsOf(back), recordsOf(*path));
    EXPECT_EQ(back.tableOffset, -24);
    EXPECT_TRUE(back.snapToGrid);
    EXPECT_EQ(wordsOf(back), words);
    EXPECT_EQ(std::memcmp(back.table, path->table, 128 * sizeof(double)), 0);
}

TEST(KxBezierPathChunk, OlderVersionsComputeRelativePositionsAndClearSnapping) {
    const struct {
        int version;
        // Only version 2 has an offset word. Versions 1, 0 and even -7 reset the offset of 9 set
        // below to 0.
        int expectedOffset;
    } cases[] = {{2, 5}, {1, 0}, {0, 0}, {-7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        KxBezierPath path(128);
        path.snapToGrid = true;
        path.tableOffset = 9;
        WordChunk in(oldLayout(c.version, {0, 0.2, 0.3, 0.2, 1, 0.8}, 5));
        path.loadFromChunk(in.chunk);
        EXPECT_EQ(in.chunk.getInt(), 0xABCD);
        ASSERT_EQ(path.numPoints(), 3);
        EXPECT_FALSE(path.snapToGrid);
        EXPECT_EQ(path.tableOffset, c.expectedOffset);
        // The control's x of 0.3 lies between anchors at 0 and 1, so its relative x is (0.3 - 0) /
        // (1 - 0).
        EXPECT_DOUBLE_EQ(path.points->next->relX, 0.3);
        EXPECT_EQ(path.points->next->relY, 0.0); // at its left reference: the build rule's 0
        EXPECT_EQ(path.points->relX, 0.0);
    }
}

TEST(KxBezierPathChunk, APathReadInAnOlderLayoutReadsBackFromTheWordsItWrites) {
    // The middle anchor's neighbours differ in y by the smallest double: its
    // relative y by the build rule is infinite.
    KxBezierPath path(128);
    // An anchor is measured between its neighbouring anchors, here y 0 and 5e-324, and 0.5 /
    // 5e-324 overflows to infinity. Version 3 then has to accept that infinity, or a path would
    // refuse its own words.
    WordChunk in(oldLayout(1, {0, 0, 0.25, 0.5, 0.5, 0.5, 0.75, 0.5, 1, 5e-324}, 0));
    path.loadFromChunk(in.chunk);
    ASSERT_EQ(path.numPoints(), 5);
    EXPECT_TRUE(std::isinf(path.points->next->next->relY));
    const auto words = wordsOf(path);
    KxBezierPath back(128);
    WordChunk again(words);
    back.loadFromChunk(again.chunk);
    EXPECT_EQ(wordsOf(back), words);
}

TEST(KxBezierPathChunk, ALaterVersionReadsOnlyItsVersionWord) {
    KxBezierPath path(128);
    const auto before = recordsOf(path);
    // The words after the version are a plausible count and data, so a position of 1 shows that
    // none of them was looked at.
    WordChunk in({4, 3, 0, 0});
    path.loadFromChunk(in.chunk);
    EXPECT_EQ(in.chunk.pos, 1u);
    EXPECT_EQ(recordsOf(path), before);
}

TEST(KxBezierPathChunk, HostileChunksKeepThePathAndStayInsideTheirWords) {
    // Builds a version 3 block from (x, y, relX, relY) quads with an offset of 7. Three points
    // give 2 + 24 + 1 = 27 words and two points 19, the numbers expected below.
    auto points = [](std::vector<double> quads) {
        std::vector<uint32_t> w{3, static_cast<uint32_t>(quads.size() / 4)};
        for (const double d : quads) pushDouble(w, d);
        w.push_back(7);
        return w;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<uint32_t> words;
        // Bad points are refused after their whole block is read, while a count that does not fit
        // uses up what words there are.
        uint32_t consumed; // words read
    } cases[] = {
        {"x beyond 1", points({0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1.5, 0, 0, 0}), 27},
        {"x running backwards", points({0, 0, 0, 0, 0.7, 0.5, 0.5, 0.5, 0.6, 0, 0, 0}), 27},
        {"not a number", points({0, 0, 0, 0, nan, 0.5, 0.5, 0.5, 1, 0, 0, 0}), 27},
        {"even count", points({0, 0, 0, 0, 1, 0, 0, 0}), 19},
        {"count past the words", {3, 1000, 0, 0, 0, 0}, 6},
        {"negative count", {3, 0xFFFFFFFFu, 9}, 3},
        {"huge count", {2, 0x7FFFFFFFu, 1, 2, 3}, 5},
        {"cut short", {3}, 1},
        {"empty", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KxBezierPath path(128);
        path.tableOffset = 8;
        path.snapToGrid = true;
        const auto before = recordsOf(path);
        WordChunk in(c.words);
        path.loadFromChunk(in.chunk);
        EXPECT_EQ(recordsOf(path), before);
        EXPECT_EQ(path.tableOffset, 8);
        // The huge count comes in a version 2 block, so this also shows that snapping is cleared
        // only once a path has been accepted.
        EXPECT_TRUE(path.snapToGrid);
        EXPECT_EQ(in.chunk.pos, c.consumed);
    }
    // A good path with an offset beyond the table reads with none.
    auto w = points({0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 0, 0, 0});
    // Offsets stay below the resolution in size, so 128 is just outside a table of 128 entries.
    w.back() = 128;
    KxBezierPath path(128);
    WordChunk in(w);
    path.loadFromChunk(in.chunk);
    EXPECT_EQ(path.numPoints(), 3);
    EXPECT_EQ(path.tableOffset, 0);
}

TEST(KxValueChangedCondition, AnswersOncePerChangeOfTheWatchedValue) {
    KxValueChangedCondition<int> none;
    EXPECT_FALSE(none.isTrue());
    // Forgetting sets the remembered value to -1. With no value to watch there is still nothing to
    // report.
    none.forceUpdate();
    EXPECT_FALSE(none.isTrue());
    EXPECT_TRUE(none.isNonZero()); // it last saw -1

    int value = 5;
    KxValueChangedCondition<int> c(&value);
    KxCondition& base = c;
    EXPECT_TRUE(base.isTrue());
    EXPECT_FALSE(base.isTrue());
    EXPECT_TRUE(base.isNonZero());
    value = 0;
    EXPECT_TRUE(base.isTrue());
    // isNonZero answers for the value last seen by isTrue, so the order of these two calls
    // matters.
    EXPECT_FALSE(base.isNonZero());
    EXPECT_FALSE(base.isTrue());
    // The value is still 0, but it now differs from the remembered -1 and is reported a second
    // time.
    base.forceUpdate();
    EXPECT_TRUE(base.isTrue());
    value = -1;
    EXPECT_TRUE(base.isTrue());
    base.forceUpdate();
    EXPECT_FALSE(base.isTrue()); // -1 looks like what was forgotten
}

TEST(KxValueChangedCondition, TheBaseConditionForcesNothingAndIsNeverNonZero) {
    // Overrides isTrue alone, so the other two calls reach the base class's defaults.
    struct Always : KxCondition {
        bool isTrue() override { return true; }
    } always;
    KxCondition& base = always;
    base.forceUpdate();
    EXPECT_FALSE(base.isNonZero());
    EXPECT_TRUE(base.isTrue());
}
