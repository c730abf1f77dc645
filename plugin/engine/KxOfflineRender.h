// The offline render of the editor's audio export: four beats of a block source in blocks of
// 16 frames, each block computed in place from the one before (the first from silence), the
// last 34 frames before beat 4 faded out, written as 16-bit stereo WAV; then about a second
// more of blocks that nobody hears, so that the source settles at the end position.
//
// The source stands for the engine; the render knows nothing of it but one block call, and
// advances the time position the engine reads between blocks.
#pragma once

#include <functional>

struct KxRenderFigures
{
    int blocks = 0;            // blocks rendered up to the first that ends beyond beat 4
    unsigned frames = 0;       // frames the file's header declares, and the file holds
    int tailBlocks = 0;        // blocks run after the file was finished
    bool fileCreated = false;  // the file could be created
    bool fileComplete = false; // every frame and the final header were written
};

class KxOfflineRender
{
public:
    static constexpr int kBlockFrames = 16;
    static constexpr int kFadeFrames = 34;
    static constexpr double kEndBeat = 4.0;
    static constexpr unsigned kSampleType = 9; // 16-bit stereo

    // One block in place: channels[0] and channels[1] hold frames samples each.
    using Block = std::function<void(float** channels, int frames)>;

    // [main thread] Renders into path (created, or emptied when it exists) at samplesPerBeat and
    // sampleRate; position is the time the source reads (quarter notes), set to each block's
    // end after the block. The source is called in any case, also when no file can be made.
    static KxRenderFigures render(const char* path, float samplesPerBeat, float sampleRate, double& position,
                                  const Block& block);
};
