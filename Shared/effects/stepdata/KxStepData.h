// Pieces the step-data records and edits share: the record head check, the size
// check that keeps a hostile record from driving an allocation, the random draw of
// the library's shared generator and the tiling of a copied step range over a
// pasted one.
#pragma once

#include <cstdint>
#include <initializer_list>

class KxChunk;
class KxInitInterface;
enum class KxStaticCopyHelper;

namespace kxstep {

// [main thread] Reads the magic and version words: 0 when they are (magic, 1), else
// the reader's result, 3 for another magic or a cut record, 4 for another version.
int readHead(KxChunk& chunk, int magic);

// [main thread] True when every size is at least 1 and their product, times
// wordsPerCell, fits both the words left in the chunk and cap. With readWords set
// the product must fit the words left; without it only cap bounds it. Sizes are
// the record's signed words; the product is computed without overflow.
bool sizesFit(KxChunk& chunk, std::initializer_list<int> sizes, std::uint64_t wordsPerCell, bool readWords,
              std::uint64_t cap);

// [main thread] One step of KxLIB::randStart read as u = s * 2^-32 + 0.5.
float drawUnit();
// [main thread] One step of KxLIB::randStart read as s * 2^-33 + 0.25.
float drawHalfUnit();

// Half-open step ranges of a paste: destination [to, toEnd) of this object's
// steps, source [from, fromEnd) of the clone's, each already bounded by its owner.
struct PasteRanges {
    std::uint64_t to = 0, toEnd = 0, from = 0, fromEnd = 0;
    bool empty() const { return toEnd <= to || fromEnd <= from; }
};
// [any thread] [a, b) over steps (all steps when a == b) against the clone's
// stored [start, end) over sourceSteps (all of them when start == end); both cut to
// their owner's steps.
PasteRanges pasteRanges(std::uint64_t a, std::uint64_t b, std::uint64_t steps, std::uint64_t start,
                        std::uint64_t end, std::uint64_t sourceSteps);

// [any thread] Calls copyStep(to, from) for each destination step in order; the
// source step wraps from the end of its range back to its start.
template <class CopyStep>
void tile(const PasteRanges& r, CopyStep copyStep)
{
    if (r.empty())
        return;
    std::uint64_t s = r.from;
    for (std::uint64_t x = r.to; x < r.toEnd; ++x) {
        copyStep(x, s);
        if (++s >= r.fromEnd)
            s = r.from;
    }
}

// [main thread] A clone of object, tagged with [a, b), replaces the one of the same
// key in the shared clipboard `which` (keyed by the dimensional key when dimensional
// is set); nothing happens while that key is off.
void copyToClipboard(KxInitInterface& object, KxStaticCopyHelper which, bool dimensional, unsigned long a,
                     unsigned long b);
// [main thread] The first clone in `which` whose key equals key, or null (also for
// a key that is off).
KxInitInterface* findClone(KxStaticCopyHelper which, bool dimensional, unsigned long key);

// [any thread] The end of a shift over [a, b) (b = 0: to the last step), cut to
// steps; false when the range holds no step to move.
bool shiftRange(std::uint64_t a, std::uint64_t b, std::uint64_t steps, std::uint64_t& end);

} // namespace kxstep
