/*
 * Stores one input in a file and reads it back through three separate KxAudiofile objects: whole
 * as floats, whole as shorts, and in two halves. The first object's frame count sizes the buffers
 * for all three, so nothing is allocated until that count has been checked against the input size.
 */
#include "KxAudiofileFeed.h"

#include "KxAudiofile.h"

#include <cstdio>
#include <memory>

namespace kxtest {

AudiofileFeedResult feedAudiofileBytes(const std::uint8_t* data, std::size_t size, const std::string& folder) {
    AudiofileFeedResult result;
    const std::string path = folder + "/older.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return result;
    const bool stored = std::fwrite(data, 1, size, f) == size;
    // Buffered bytes may fail to reach the disk only at the close, so its result counts as well.
    if (std::fclose(f) != 0 || !stored) return result;

    KxAudiofile file(44100);
    result.opened = file.openafread(path.c_str());
    result.frames = file.getnumsamples();
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(file.getnumchan()) * (file.getbitrate() / 8);
    // Stereo at 24 bits makes 6 bytes a frame. The product is formed in 64 bits, so a huge count
    // cannot wrap below size.
    if (result.frames < 0 || static_cast<std::uint64_t>(result.frames) * frameBytes > size) result.framesWithinBytes = false;
    if (result.opened != 1 || !result.framesWithinBytes) return result;

    const auto n = static_cast<std::size_t>(result.frames);
    // Zero frames still get one element.
    std::unique_ptr<float[]> left(new float[n + (n == 0)]), right(new float[n + (n == 0)]);
    result.read = file.readfloat(left.get(), right.get());

    // As 16-bit values, into one array for both channels of a mono file.
    KxAudiofile again(44100);
    if (again.openafread(path.c_str()) == 1) {
        std::unique_ptr<short[]> shorts(new short[n + (n == 0)]);
        result.shortRead = again.readshort(shorts.get(), shorts.get());
    }
    // In two parts, each into arrays of exactly its frames.
    KxAudiofile parts(44100);
    // At least two frames are needed for both parts to be non-empty; 5 frames split into 2 and 3.
    if (parts.openafread(path.c_str()) == 1 && n > 1) {
        const int first = static_cast<int>(n / 2), second = static_cast<int>(n) - first;
        std::unique_ptr<float[]> a(new float[static_cast<std::size_t>(first)]), b(new float[static_cast<std::size_t>(second)]);
        parts.readfloat(a.get(), a.get(), first);
        parts.readfloat(b.get(), b.get(), second);
    }
    return result;
}

} // namespace kxtest
