/*
 * Turns raw bytes into step rows and back, so that one arbitrary input drives reading, writing,
 * shifting and copying. feedStepRowBytes hands the same bytes to four fresh rows; a block accepted
 * by one of the first two goes through roundTrips before edit changes its values. stepRowWords and
 * readStepRowBytes do the chunk handling for these steps, and stepRowSeeds uses the same writer
 * for its starting blocks. The clipboards and the random generator are shared state, so calls must
 * not overlap.
 */
#include "KxStepRowFeed.h"

#include "KxBtnLine.h"
#include "KxChunk.h"
#include "KxCopyHelper.h"
#include "KxLIB.h"
#include "KxLibraryStartup.h"
#include "KxListLine.h"

#include <algorithm>
#include <memory>

namespace kxtest {

// The row is written twice: the first pass runs while the chunk merely counts, and its pos sizes
// the buffer for the second. A row of 3 steps and 2 dimensions takes 6 header words and 6 values,
// 12 in all.
std::vector<std::uint32_t> stepRowWords(KxStepRow& row)
{
    KxChunk chunk;
    row.write(chunk);
    const std::uint32_t counted = chunk.pos;
    chunk.allocateWords(counted);
    chunk.countOnly = false;
    row.write(chunk);
    return std::vector<std::uint32_t>(chunk.words, chunk.words + counted);
}

// Returns the reader's own answer, 1 for an accepted block. The cursor, counted in words, is
// handed out whatever that answer is.
int readStepRowBytes(KxStepRow& row, const std::uint8_t* data, std::size_t size, bool skip, std::uint32_t* pos)
{
    KxChunk chunk;
    chunk.setBytes(data, size);
    chunk.countOnly = false;
    const int result = row.read(chunk, skip);
    if (pos)
        *pos = chunk.pos;
    return result;
}

namespace {

// Edits run only on blocks of a size the fuzzer can afford to walk often.
constexpr std::uint64_t kEditLimit = 1u << 16;

// The second row starts as 1 x 1, so its final shape has to come from the block.
template <class T>
bool roundTrips(T& row)
{
    const std::vector<std::uint32_t> first = stepRowWords(row);
    T again(nullptr, 1, 1);
    again.currentDimension = row.currentDimension;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(first.data());
    if (readStepRowBytes(again, bytes, first.size() * 4, false, nullptr) != 1)
        return false;
    // Write puts the current dimension into the block but read does not restore it, so it is set
    // by hand; otherwise word 4 could differ.
    again.currentDimension = row.currentDimension;
    // The list row keeps its own maximum, which the block does not set.
    again.maximum = row.maximum;
    return stepRowWords(again) == first;
}

// Copies left behind would be found by the next input, whose rows use the same keys.
void clearClipboards()
{
    for (auto which : {KxStaticCopyHelper::btnlineTable, KxStaticCopyHelper::btnlineDimensional,
                       KxStaticCopyHelper::listlineTable, KxStaticCopyHelper::listlineDimensional})
        kxStaticCopyHelper(which).clear();
}

// Every command over ranges taken from the input, and copies both ways between
// the block's shape and another one.
template <class T>
void edit(T& row, const std::uint8_t* data, std::size_t size)
{
    if (row.steps * row.dims > kEditLimit)
        return;
    unsigned long r[4] = {0, 0, 0, 0};
    // The ranges come from the last bytes, the final one first, each reduced to 0 to 39: a last
    // byte of 63 makes r[0] 23. Bytes that are absent count as 0. Ranges may be reversed or reach
    // past the row.
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        r[i] = data[size - 1 - i] % 40;
    // The + 1 lets the dimension be one past the last, and avoids a remainder by 0 when the row
    // has no dimensions.
    row.currentDimension = r[0] % (row.dims + 1);
    // Runs one step past the end on purpose, so the bounds handling of both calls is exercised.
    for (std::uint64_t s = 0; s <= row.steps; ++s) {
        row.incValue(s);
        row.deIncValue(s);
    }
    row.leftShift(r[0], r[1]);
    row.rightShift(r[2], r[3]);
    row.mutate();
    row.density = static_cast<float>(r[1]) / 40.0f;
    row.randomize();
    row.defaultize();
    T other(nullptr, 16, 2);
    other.currentDimension = 1;
    // Both rows need equal keys, or paste would not find what the other row copied.
    row.copyKey = other.copyKey = 1;
    row.dimensionalCopyKey = other.dimensionalCopyKey = 2;
    row.copy(r[0], r[1]);
    other.paste(r[2], r[3]);
    other.copy(r[1], r[0]);
    row.paste(r[3], r[2]);
    row.doDimensionalCopy(0, 0);
    other.doDimensionalPaste(0, 0);
    delete row.createClone();
}

} // namespace

StepRowFeedResult feedStepRowBytes(const std::uint8_t* data, std::size_t size)
{
    StepRowFeedResult result;

    KxBtnLine buttons(nullptr, 4, 2);
    result.results[0] = readStepRowBytes(buttons, data, size, false, nullptr);
    if (result.results[0] == 1) {
        result.roundTrips = roundTrips(buttons);
        edit(buttons, data, size);
    }

    KxListLine list(nullptr, 4, 2);
    list.maximum = 5.0f;
    result.results[1] = readStepRowBytes(list, data, size, false, nullptr);
    if (result.results[1] == 1) {
        result.roundTrips = result.roundTrips && roundTrips(list);
        std::vector<float> y(list.steps);
        list.yDataDimension = list.dims > 0 ? list.dims - 1 : 0;
        list.getYData(y.data());
        list.upShift(0, list.steps);
        list.downShift(1, list.steps + 3);
        edit(list, data, size);
    }

    KxBtnLine skipped(nullptr, 4, 1);
    std::uint32_t pos = 0;
    result.results[2] = readStepRowBytes(skipped, data, size, true, &pos);
    if (result.results[2] == 1 && size >= 24) {
        std::uint32_t dims = 0, steps = 0;
        // Dimensions and steps are words 2 and 3 of the six-word header, hence the 24 bytes asked
        // for. They are copied bytewise because data need not be aligned, and multiplied in 64
        // bits, as 65536 x 65536 would wrap to 0 in 32.
        std::copy_n(data + 8, 4, reinterpret_cast<std::uint8_t*>(&dims));
        std::copy_n(data + 12, 4, reinterpret_cast<std::uint8_t*>(&steps));
        result.skipExact = pos == 6 + static_cast<std::uint64_t>(dims) * steps && skipped.steps == 4 && skipped.dims == 1;
    }

    KxListLine fixed(nullptr, 3, 2);
    fixed.fixedLayout = true;
    fixed.currentDimension = 1;
    result.results[3] = readStepRowBytes(fixed, data, size, false, nullptr);
    // Checked whatever the reader answered: a refused block must not change the shape either.
    if (fixed.steps != 3 || fixed.dims != 2 || fixed.currentDimension != 1)
        result.skipExact = false;

    clearClipboards();
    return result;
}

std::vector<StepRowSeed> stepRowSeeds()
{
    std::vector<StepRowSeed> seeds;
    // The same generator state every time, so the seeds never change.
    KxLIB::randStart = 1;
    const struct {
        bool list;
        std::uint64_t steps, dims;
        float maximum;
        float density;
    } shapes[] = {{false, 16, 1, 1.0f, 0.0f}, {false, 32, 4, 3.0f, 0.5f}, {false, 8, 12, 7.0f, 0.0f},
                  {true, 16, 1, 8.0f, 0.0f},  {true, 12, 3, 5.0f, -1.0f}, {true, 64, 2, 24.0f, 0.3f}};
    for (const auto& s : shapes) {
        std::unique_ptr<KxStepRow> row;
        if (s.list)
            row = std::make_unique<KxListLine>(nullptr, s.steps, s.dims);
        else
            row = std::make_unique<KxBtnLine>(nullptr, s.steps, s.dims);
        row->maximum = s.maximum;
        row->density = s.density;
        // randomize fills the current dimension, so each is visited in turn. The last one stays
        // current and lands in the block: 3 for the 32 x 4 row.
        for (std::uint64_t d = 0; d < s.dims; ++d) {
            row->currentDimension = d;
            row->randomize();
        }
        seeds.push_back({std::string(s.list ? "list_" : "buttons_") + std::to_string(s.steps) + "x" +
                             std::to_string(s.dims),
                         stepRowWords(*row)});
    }
    return seeds;
}

} // namespace kxtest
