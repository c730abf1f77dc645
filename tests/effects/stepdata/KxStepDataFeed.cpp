/*
 * Sends one byte buffer through four reads and, where a reader accepts it, edits the resulting
 * object with step ranges taken from the same buffer. feedStepDataBytes handles the poly matrix,
 * mono matrix and glide table in turn; an accepted record goes through roundTrips while it is
 * still as read, and only then to the edits, which change it. The poly and glide edits leave
 * clones in the shared clipboards, so the feed ends by clearing them. stepDataSeeds works the
 * other way: it builds objects of fixed shapes from a fixed random state and returns what written
 * makes of them.
 */
#include "KxStepDataFeed.h"

#include "KxChunk.h"
#include "KxCopyHelper.h"
#include "KxDataMatrixMonoFloat.h"
#include "KxDataMatrixPolyFloat.h"
#include "KxGlideTable.h"
#include "KxLIB.h"
#include "KxLibraryStartup.h"

#include <algorithm>

namespace kxtest {

namespace {

// Edits run only on records of a size the fuzzer can afford to walk often.
constexpr std::uint64_t kEditLimit = 1u << 16;

// Writes twice: the first pass, with the chunk still counting, only yields the length in pos, and
// the second fills the words allocated for it. Both passes must give the same length, so the
// object must not change in between. The words are copied out because the chunk is local.
std::vector<std::uint32_t> written(KxChunkableClass& object)
{
    KxChunk chunk;
    object.write(chunk);
    const std::uint32_t counted = chunk.pos;
    chunk.allocateWords(counted);
    chunk.countOnly = false;
    object.write(chunk);
    return std::vector<std::uint32_t>(chunk.words, chunk.words + counted);
}

// Hands back read's own answer, of which the callers take only 1 as accepted. pos may be null;
// otherwise it receives the chunk's position in words, also after a refused read.
int readBytes(KxChunkableClass& object, const std::uint8_t* data, std::size_t size, bool skip, std::uint32_t* pos)
{
    KxChunk chunk;
    chunk.setBytes(data, size);
    chunk.countOnly = false;
    const int result = object.read(chunk, skip);
    if (pos)
        *pos = chunk.pos;
    return result;
}

// Write, read into a fresh object, write again: the two writes must agree.
template <class T>
bool roundTrips(T& object)
{
    const std::vector<std::uint32_t> first = written(object);
    T again(nullptr);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(first.data());
    if (readBytes(again, bytes, first.size() * 4, false, nullptr) != 1)
        return false;
    return written(again) == first;
}

// Step ranges taken from the input, so that the edits meet odd ranges too.
struct Ranges {
    unsigned long a = 0, b = 0, c = 0, d = 0;
};

// Takes bytes from the back of the input, while the readers start at the front. Each value lies
// between 0 and 39, so it can point past a 16-step table, and a start can exceed its end; a byte
// of 100 gives 100 % 40 = 20. Inputs shorter than four bytes leave the remaining values at 0.
Ranges rangesFrom(const std::uint8_t* data, std::size_t size)
{
    Ranges r;
    if (size > 0)
        r.a = data[size - 1] % 40;
    if (size > 1)
        r.b = data[size - 2] % 40;
    if (size > 2)
        r.c = data[size - 3] % 40;
    if (size > 3)
        r.d = data[size - 4] % 40;
    return r;
}

void clearClipboards()
{
    for (auto which : {KxStaticCopyHelper::dataMatrix, KxStaticCopyHelper::dataMatrixDimensional,
                       KxStaticCopyHelper::glideTable, KxStaticCopyHelper::glideTableDimensional})
        kxStaticCopyHelper(which).clear();
}

// Copies between the record's shape and another one (on its second layer), both
// ways and through both clipboards.
template <class T>
void crossCopies(T& read, T& other, const Ranges& r)
{
    // Both callers give other two layers, so layer 1 exists. A paste finds a clone only under its
    // own key, hence the equal keys on both sides.
    other.currentLayer = 1;
    read.copyKey = other.copyKey = 1;
    read.copy(r.a, r.b);
    other.paste(r.c, r.d);
    other.copy(r.b, r.a);
    read.paste(r.d, r.c);
    read.dimensionalCopyKey = other.dimensionalCopyKey = 2;
    read.doDimensionalCopy(0, 0);
    other.doDimensionalPaste(0, 0);
}

void editPoly(KxDataMatrixPolyFloat& m, const Ranges& r)
{
    if (m.sizeX * m.sizeY * m.layers > kEditLimit)
        return;
    // Both loops run one past the last step and row, so the edits also meet cells that do not
    // exist.
    for (std::uint64_t x = 0; x <= m.sizeX; ++x)
        for (std::uint64_t y = 0; y <= m.sizeY; ++y) {
            m.incValue(x, y);
            m.deIncValue(x, y);
            m.getValueAnimationState(x, y);
        }
    m.swapValues(r.a, r.b, r.c, r.d);
    m.leftShift(r.a, r.b);
    m.rightShift(r.c, r.d);
    KxDataMatrixPolyFloat other(nullptr);
    other.init(16, 2, 2, 4);
    crossCopies(m, other, r);
    // A non-zero probability takes the path with a second draw for cells that are not emptied.
    m.zeroProbability = 0.5f;
    m.randomize();
    m.defaultize();
    delete m.createClone();
}

void editGlide(KxGlideTable& g, const Ranges& r)
{
    // The cast makes the product 64 bits wide, so two large 32-bit counts do not wrap to a small
    // one and slip under the limit.
    if (static_cast<std::uint64_t>(g.steps) * g.layers > kEditLimit)
        return;
    // getYData writes one float per step, which sets the size of this buffer.
    std::vector<float> out(g.steps);
    g.getYData(out.data());
    for (unsigned long x = 0; x <= g.steps; ++x) {
        g.incValue(x);
        g.deIncValue(x);
        g.incBtnValue(x);
    }
    g.leftShift(r.a, r.b);
    g.rightShift(r.c, r.d);
    KxGlideTable other(nullptr);
    other.init(16, 2);
    crossCopies(g, other, r);
    g.mutate();
    g.zeroProbability = 0.3f;
    g.randomize();
    delete g.createClone();
}

} // namespace

StepDataFeedResult feedStepDataBytes(const std::uint8_t* data, std::size_t size)
{
    StepDataFeedResult result;
    const Ranges r = rangesFrom(data, size);

    // init gives the object a small shape first, so the read has existing cells to replace.
    KxDataMatrixPolyFloat poly(nullptr);
    poly.init(4, 2, 1, 3);
    result.results[0] = readBytes(poly, data, size, false, nullptr);
    if (result.results[0] == 1) {
        // The && keeps an earlier failure: once the flag is false it stays false, and later round
        // trips are not run.
        result.roundTrips = result.roundTrips && roundTrips(poly);
        editPoly(poly, r);
    }

    KxDataMatrixMonoFloat mono(nullptr);
    result.results[1] = readBytes(mono, data, size, false, nullptr);
    if (result.results[1] == 1) {
        result.roundTrips = result.roundTrips && roundTrips(mono);
        for (std::uint64_t x = 0; x <= std::min<std::uint64_t>(mono.sizeX, kEditLimit); ++x) {
            // Two clicks on the same row: the first may only select it, the second then moves the
            // counter.
            mono.incValue(x, r.a % 3);
            mono.incValue(x, r.a % 3);
            mono.setValue(x, 0, static_cast<int>(r.b));
        }
    }

    KxGlideTable glide(nullptr);
    glide.init(4, 1);
    result.results[2] = readBytes(glide, data, size, false, nullptr);
    if (result.results[2] == 1) {
        result.roundTrips = result.roundTrips && roundTrips(glide);
        editGlide(glide, r);
    }

    KxGlideTable skipped(nullptr);
    skipped.init(4, 1);
    std::uint32_t pos = 0;
    result.results[3] = readBytes(skipped, data, size, true, &pos);
    // The six words counted in the check below take 24 bytes, so both copies stay inside the
    // input.
    if (result.results[3] == 1 && size >= 24) {
        // Layers and steps are the record's third and fourth words.
        std::uint32_t layers = 0, steps = 0;
        std::copy_n(data + 8, 4, reinterpret_cast<std::uint8_t*>(&layers));
        std::copy_n(data + 12, 4, reinterpret_cast<std::uint8_t*>(&steps));
        // Six words, then two for each step of each layer: one layer of 16 steps ends at 6 + 2 * 1
        // * 16 = 38. The skipping read must also leave the 4 by 1 shape from init alone.
        result.skipExact = pos == 6 + 2ull * layers * steps && skipped.steps == 4 && skipped.layers == 1;
    }
    clearClipboards();
    return result;
}

std::vector<StepDataSeed> stepDataSeeds()
{
    std::vector<StepDataSeed> seeds;
    // The same generator state every time, so the seeds never change.
    KxLIB::randStart = 1;
    const struct {
        unsigned long steps, rows, layers;
        unsigned values;
    } polyShapes[] = {{16, 1, 1, 2}, {32, 4, 12, 5}, {8, 3, 2, 9}};
    for (const auto& s : polyShapes) {
        KxDataMatrixPolyFloat m(nullptr);
        m.init(s.steps, s.rows, s.layers, s.values);
        // randomize fills the current layer only, so each layer is selected in turn.
        for (std::uint64_t l = 0; l < s.layers; ++l) {
            m.currentLayer = l;
            m.randomize();
        }
        seeds.push_back({"poly_" + std::to_string(s.steps) + "x" + std::to_string(s.rows) + "x" +
                             std::to_string(s.layers),
                         written(m)});
    }
    {
        KxDataMatrixMonoFloat m(nullptr);
        // The mono matrix gets its shape by reading this six-word record, not from init.
        const std::uint32_t record[] = {static_cast<std::uint32_t>(KxDataMatrixMonoFloat::kMagic), 1, 16, 8, 12, 4};
        readBytes(m, reinterpret_cast<const std::uint8_t*>(record), sizeof record, false, nullptr);
        seeds.push_back({"mono_16x8x12", written(m)});
    }
    const struct {
        unsigned steps, layers;
        float maxValue;
    } glideShapes[] = {{16, 1, 1.0f}, {32, 12, 7.0f}, {5, 3, 12.0f}};
    for (const auto& s : glideShapes) {
        KxGlideTable g(nullptr);
        g.init(s.steps, s.layers);
        // Has to come before the draws, because randomize scales them by maxValue.
        g.maxValue = s.maxValue;
        for (unsigned l = 0; l < s.layers; ++l) {
            g.currentLayer = l;
            g.randomize();
        }
        seeds.push_back({"glide_" + std::to_string(s.steps) + "x" + std::to_string(s.layers), written(g)});
    }
    return seeds;
}

} // namespace kxtest
