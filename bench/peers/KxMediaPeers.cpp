/*
 * Wraps two third-party audio libraries behind plain functions and a class for timing. The pitch
 * tracker builds and frees its objects on each call, while the shifter holds one object from
 * construction to destruction, so audio queued in it carries over between blocks.
 */
#include "KxMediaPeers.h"

#include <aubio/aubio.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>

namespace kxpeers {

double aubioYin(const float* x, std::size_t frames, unsigned window, unsigned hop, float rate, std::size_t* count)
{
    aubio_pitch_t* pitch = new_aubio_pitch("yin", window, hop, static_cast<uint_t>(rate));
    fvec_t* in = new_fvec(hop);
    fvec_t* out = new_fvec(1);
    double sum = 0.0;
    std::size_t hops = 0;
    // Only whole hops are read: 1000 frames with a hop of 256 give 3 hops, and the last 232 frames
    // are left out.
    for (std::size_t at = 0; at + hop <= frames; at += hop, ++hops) {
        std::copy_n(x + at, hop, in->data);
        aubio_pitch_do(pitch, in, out);
        sum += out->data[0];
    }
    del_fvec(out);
    del_fvec(in);
    del_aubio_pitch(pitch);
    if (count != nullptr)
        *count = hops;
    return sum;
}

SoundTouchShifter::SoundTouchShifter(float rate, double ratio, double tempo)
{
    auto* st = new soundtouch::SoundTouch();
    st->setSampleRate(static_cast<unsigned>(rate));
    st->setChannels(2);
    st->setTempo(tempo);
    st->setPitch(ratio);
    touch = st;
}

SoundTouchShifter::~SoundTouchShifter()
{
    delete static_cast<soundtouch::SoundTouch*>(touch);
}

unsigned SoundTouchShifter::process(const float* in, float* out, unsigned n)
{
    auto* st = static_cast<soundtouch::SoundTouch*>(touch);
    st->putSamples(in, n);
    return st->receiveSamples(out, n);
}

} // namespace kxpeers
