/*
 * Pulls blocks from the source until the position passes beat 4, fading and writing each one on
 * the way, then finishes the file and runs the source on without writing. The same two buffers go
 * into every block call, so the source finds its previous output there, fade included. A failed
 * write stops further writing but not the rendering or the frame count.
 */
#include "KxOfflineRender.h"

#include "KxAudioFiles.h"

#include <algorithm>
#include <array>

// samplesPerBeat must be above 0: the step length is its reciprocal, and the loop ends only once
// position has grown past beat 4.
KxRenderFigures KxOfflineRender::render(const char* path, float samplesPerBeat, float sampleRate,
                                        double& position, const Block& block)
{
    KxRenderFigures figures;
    std::array<float, kBlockFrames> left{};
    std::array<float, kBlockFrames> right{};
    float* channels[2] = {left.data(), right.data()};

    KxAudioFiles holder;
    holder.writeFile(path, 0, static_cast<unsigned>(sampleRate), kSampleType);
    KxAudioFileBase* file = holder.audioFile;
    figures.fileCreated = file != nullptr && file->fileHandle != nullptr;
    bool written = figures.fileCreated;

    // All in double, block by block, as the engine's own time record advances.
    const double spb = samplesPerBeat;
    const double beat = 1.0 / spb;
    const double fadeStart = kEndBeat - kFadeFrames * beat;
    const double blockLength = kBlockFrames * beat;
    double gain = 1.0;
    position = 0.0;
    for (;;) {
        block(channels, kBlockFrames);
        ++figures.blocks;
        const double end = position + blockLength;
        if (end > fadeStart) {
            // k is how many of the block's frames lie past the fade start. With k = 2 only frames
            // 14 and 15 are faded; from 16 on the whole block is.
            const int k = static_cast<int>((end - fadeStart) * spb);
            for (int i = k < kBlockFrames ? kBlockFrames - k : 0; i < kBlockFrames; ++i) {
                const float g = static_cast<float>(gain);
                left[static_cast<std::size_t>(i)] *= g;
                right[static_cast<std::size_t>(i)] *= g;
                // Past beat 4 the frames are silent, never turned over.
                gain = std::max(0.0, gain - 1.0 / kFadeFrames);
            }
        }
        // Moved only after the block call, so the source reads the block's start time while it
        // renders.
        position = end;
        const int overshoot = position > kEndBeat ? static_cast<int>((position - kEndBeat) * spb) : 0;
        // Only what the header will declare goes into the file.
        const int keep = std::clamp(kBlockFrames - overshoot, 0, kBlockFrames);
        if (written && keep > 0)
            written = file->setData(channels, static_cast<unsigned>(keep), false);
        figures.frames += static_cast<unsigned>(keep);
        // A block ending exactly on beat 4 does not stop the loop; one more runs, and at 16384
        // samples per beat it has an overshoot of 16 and adds no frames.
        if (position > kEndBeat)
            break;
    }
    if (file != nullptr) {
        if (written && figures.frames != 0)
            written = file->writeHeader(figures.frames, file->samplerate, kSampleType);
        figures.fileComplete = written && file->fileHandle != nullptr;
        file->closeFile();
    }

    // The source settles at the end position; its output is not wanted.
    for (; static_cast<double>(sampleRate) * 0.0625 > figures.tailBlocks; ++figures.tailBlocks)
        block(channels, kBlockFrames);
    // The tail took a sixteenth of the sample rate in blocks, rounded up: 3000 at 48000, 2757 at
    // 44100.
    return figures;
}
