// Feeds arbitrary words to the bezier path's chunk reader, as a preset's path
// block would arrive. Whatever it takes must be a well-formed path: linked both
// ways, alternating anchors and controls from an anchor, every point inside the
// unit square with x never decreasing, the offset inside the table; what it
// refuses must leave the path exactly as it was. A taken path then survives
// the editor's whole-path operations with the same invariants, and writes and
// reads back word for word. Without a corpus folder on the command line the
// target starts from the committed seeds (tests/widgets writes them).
#include "KxBezierPath.h"
#include "KxChunk.h"
#include "KxFuzzCorpus.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint32_t> wordsOf(const KxBezierPath& path) {
    KxChunk counting;
    path.saveToChunk(counting);
    KxChunk chunk;
    chunk.allocateWords(counting.pos);
    chunk.countOnly = false;
    path.saveToChunk(chunk);
    if (chunk.hasError() || chunk.pos != counting.pos) std::abort();
    return std::vector<uint32_t>(chunk.words, chunk.words + chunk.pos);
}

void check(const KxBezierPath& path) {
    const KxBezierPoint* before = nullptr;
    int k = 0;
    double lastX = 0.0;
    for (const KxBezierPoint* p = path.points; p != nullptr; before = p, p = p->next, ++k) {
        if (p->prev != before || p->isControl != (k % 2 == 1)) std::abort();
        if (!(p->x >= lastX && p->x <= 1.0 && p->y >= 0.0 && p->y <= 1.0)) std::abort();
        lastX = p->x;
    }
    if (k % 2 != 1 || k > KxBezierPath::kMaxPoints + 8) std::abort();
    if (path.tableOffset <= -path.resolution || path.tableOffset >= path.resolution) std::abort();
    // Every reader stays inside the table (the sanitizers watch).
    double sum = 0.0;
    for (int i = -1; i <= path.resolution; ++i) sum += path.getY(i);
    for (const double x : {0.0, 0.3, 0.999, 1.0}) sum += path.getY(x) + (path.onCurve(x, 0.5, 0.0125) ? 1 : 0);
    if (sum != sum) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kxUseDefaultCorpus(argc, argv, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KxChunk chunk;
    chunk.setBytes(data, size);
    KxBezierPath path(128);
    path.tableOffset = 8;
    const std::vector<uint32_t> before = wordsOf(path);
    path.loadFromChunk(chunk);
    if (chunk.pos > chunk.capacityWords()) std::abort();
    check(path);
    // A taken path had at least two words per double of its (x, y) pairs.
    const std::vector<uint32_t> taken = wordsOf(path);
    if (taken != before && static_cast<uint64_t>(path.numPoints()) * 16 > size) std::abort();

    KxBezierPath back(128);
    KxChunk again;
    again.setBytes(taken.data(), taken.size() * 4);
    back.loadFromChunk(again);
    if (wordsOf(back) != taken) std::abort();

    for (const int kind : {2, 3, 0, 1}) {
        path.shift(kind);
        path.calculate(nullptr);
        check(path);
    }
    path.flip(1);
    path.normalize();
    path.addPoint(0.4, 0.6);
    check(path);
    path.deletePoint(path.getPoint(0.4));
    check(path);
    // What the operations left still reads back.
    const std::vector<uint32_t> edited = wordsOf(path);
    KxChunk last;
    last.setBytes(edited.data(), edited.size() * 4);
    back.loadFromChunk(last);
    if (wordsOf(back) != edited) std::abort();
    return 0;
}
