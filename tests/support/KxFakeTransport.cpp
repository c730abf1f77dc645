/*
 * Keeps a musical position that moves only when told to, and reports it as a VstTimeInfo. The
 * render functions all end in renderInto, which runs the effect on one block and then advances the
 * transport, so a time query during a block sees the position of its first frame. They differ only
 * in where the block sizes come from and who owns the buffers. State is not locked, so changes
 * belong between blocks, for instance in beforeBlock.
 */
#include "KxFakeTransport.h"

#include "AudioEffect.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kxtest {

FakeTransport::FakeTransport(double sampleRate, double tempo) : rate_(sampleRate), tempo_(tempo) {}

void FakeTransport::setMeter(int numerator, int denominator)
{
    numerator_ = numerator;
    denominator_ = denominator;
}

void FakeTransport::setLoop(double startPpq, double endPpq)
{
    looping_ = true;
    loopStart_ = startPpq;
    loopEnd_ = endPpq;
}

void FakeTransport::advance(int frames)
{
    // The sample position moves even while stopped; only the musical position waits for playback.
    samplePos_ += frames;
    if (!playing_ || frames <= 0)
        return;
    const double before = ppq_;
    ppq_ += frames / samplesPerBeat();
    const double length = loopEnd_ - loopStart_;
    // Wraps only on crossing the end, so a position set beyond the loop runs on. In a loop from 0
    // to 4, a step of 0.2 from 3.9 reaches 4.1 and lands on 0.1.
    if (looping_ && length > 0.0 && before < loopEnd_ && ppq_ >= loopEnd_)
        ppq_ -= length;
}

VstTimeInfo* FakeTransport::answer()
{
    // Counted before the null check, so queries answered with null count too.
    ++queries_;
    if (noRecord_)
        return nullptr;
    // Starts from a blank record, so no flag or value of an earlier query remains. The returned
    // pointer refers to this one member, and the next query overwrites it.
    info_ = VstTimeInfo{};
    info_.samplePos = samplePos_;
    info_.sampleRate = rate_;
    info_.ppqPos = ppq_;
    info_.tempo = tempo_;
    // Bar length in quarter notes: 6/8 gives 3, so position 7.5 has its bar start at 6. A
    // denominator of 0 or less counts as 4.
    const double barLength = numerator_ * 4.0 / (denominator_ > 0 ? denominator_ : 4);
    info_.barStartPos = barLength > 0.0 ? std::floor(ppq_ / barLength) * barLength : 0.0;
    info_.cycleStartPos = loopStart_;
    info_.cycleEndPos = loopEnd_;
    info_.timeSigNumerator = numerator_;
    info_.timeSigDenominator = denominator_;
    info_.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (playing_)
        info_.flags |= kVstTransportPlaying;
    if (looping_)
        info_.flags |= kVstTransportCycleActive | kVstCyclePosValid;
    return &info_;
}

void renderInto(AudioEffect& effect, FakeTransport& transport, float* inLeft, float* inRight,
                float* outLeft, float* outRight, size_t frames, const std::function<int()>& nextBlock,
                const std::function<void(size_t)>& beforeBlock)
{
    size_t at = 0;
    while (at < frames) {
        // At least one frame per turn, so the loop ends even if nextBlock returns 0, and never
        // past the end: 100 frames in blocks of 64 run as 64 and 36.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(1, nextBlock())),
                                                        frames - at));
        if (beforeBlock)
            beforeBlock(at);
        float* inputs[2] = {inLeft + at, inRight + at};
        float* outputs[2] = {outLeft + at, outRight + at};
        effect.processReplacing(inputs, outputs, n);
        transport.advance(n);
        at += static_cast<size_t>(n);
    }
}

namespace {

RenderResult render(AudioEffect& effect, FakeTransport& transport, const Signal& inLeft,
                    const Signal& inRight, const std::function<int()>& nextBlock,
                    const std::function<void(size_t)>& beforeBlock)
{
    // The longer channel is cut to the length of the shorter.
    const size_t frames = std::min(inLeft.size(), inRight.size());
    RenderResult out{Signal(frames, 0.0f), Signal(frames, 0.0f)};
    // The plug-in may write its outputs in place, so it gets copies of the input.
    Signal left(inLeft.begin(), inLeft.begin() + static_cast<long>(frames));
    Signal right(inRight.begin(), inRight.begin() + static_cast<long>(frames));
    renderInto(effect, transport, left.data(), right.data(), out.left.data(), out.right.data(), frames,
               nextBlock, beforeBlock);
    return out;
}

} // namespace

RenderResult renderThrough(AudioEffect& effect, FakeTransport& transport, const Signal& inLeft,
                           const Signal& inRight, const std::vector<int>& blocks,
                           const std::function<void(size_t)>& beforeBlock)
{
    size_t next = 0;
    // The sizes repeat from the start when used up: {64, 1} gives 64, 1, 64 and so on. An empty
    // list means blocks of 64.
    return render(
        effect, transport, inLeft, inRight,
        [&] { return blocks.empty() ? 64 : blocks[next++ % blocks.size()]; }, beforeBlock);
}

RenderResult renderRandomBlocks(AudioEffect& effect, FakeTransport& transport, const Signal& inLeft,
                                const Signal& inRight, int maxBlock, std::uint32_t seed)
{
    // Seeded per call, so a failing run can be repeated with the same seed.
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> size(1, std::max(1, maxBlock));
    return render(effect, transport, inLeft, inRight, [&] { return size(generator); }, {});
}

} // namespace kxtest
