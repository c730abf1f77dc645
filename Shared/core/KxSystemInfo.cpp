/*
 * Holds one plug-in instance's timing values, pitch tables and per-voice arrays, and keeps the
 * derived numbers in step with their sources. The constructor allocates the arrays, fills both
 * tables once and derives the constants from the default rate and tempo. Later, setSampleRate
 * recomputes the rate and tempo constants together, while setTempo recomputes just the group in
 * deriveTempoConstants, which depends on both inputs. A refused rate or tempo changes nothing, so
 * the previous constants stay in use.
 */
#include "KxSystemInfo.h"

#include "KxAligned.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Numbers are never reused, so a paste can tell another instance's clipboard
// content from its own even after that instance is gone.
std::atomic<std::uint32_t> s_nextInstanceNumber{0};

float* alignedZeroedFloats(std::size_t n)
{
    // A failed allocation passes through as null instead of being filled.
    float* p = KxAlocAlignedFloat(n);
    if (p)
        std::fill_n(p, n, 0.0f);
    return p;
}

} // namespace

KxSystemInfo::KxSystemInfo(int voices, KxMemoryManager* memory, KxBPMChangeManager* bpmChange,
                           KxUndoManager* undo)
    : numVoices(static_cast<float>(voices)),
      memoryManager(memory),
      bpmChangeManager(bpmChange),
      undoManager(undo)
{
    instanceNumber = s_nextInstanceNumber.fetch_add(1);
    // A zero or negative voice count gives empty arrays; converted directly, -1 would become a
    // huge size.
    const std::size_t n = voices > 0 ? static_cast<std::size_t>(voices) : 0;
    voiceOrder.assign(n, 0);
    timeStamp = static_cast<std::uint32_t>(std::time(nullptr));
    voiceBufferA = alignedZeroedFloats(n);
    voiceBufferB = alignedZeroedFloats(n);
    voiceNote = alignedZeroedFloats(n);
    voiceFrequency = alignedZeroedFloats(n);
    voiceVelocity = alignedZeroedFloats(n);
    buildNoteTable();
    buildSemitoneTable();
    deriveRateConstants();
    sampleLoadFailed = false;
}

KxSystemInfo::~KxSystemInfo()
{
    KxDeAlocAligned(voiceBufferA);
    KxDeAlocAligned(voiceBufferB);
    KxDeAlocAligned(voiceNote);
    KxDeAlocAligned(voiceFrequency);
    KxDeAlocAligned(voiceVelocity);
}

void KxSystemInfo::buildNoteTable()
{
    // Built pairwise from a running value in single precision, so the table
    // carries exactly the rounding its readers were tuned with.
    float a = 1.021975f;
    noteTable[0].frequency = a;
    for (int m = 0;; ++m) {
        const int odd = 2 * m + 1;
        noteTable[odd].frequency = a * 1.0594631f;
        noteTable[2 * m].difference = a * 0.059463143f;
        // Each pass fills one even/odd pair and seeds the next, so kNoteTableSize must stay even:
        // with 194 entries the loop ends at m = 96, odd = 193, and an odd size would never meet
        // this exit test.
        if (odd == kNoteTableSize - 1) {
            noteTable[odd].difference = noteTable[odd].frequency * 0.059463143f;
            break;
        }
        noteTable[odd + 1].frequency = a * 1.1224622f;
        // 0.06299901 is 1.1224622 - 1.0594631: the gap from the odd entry to the next even one, as
        // a fraction of a.
        noteTable[odd].difference = a * 0.06299901f;
        a = noteTable[odd + 1].frequency;
    }
}

void KxSystemInfo::buildSemitoneTable()
{
    const int centre = kSemitoneTableSize / 2;
    // Ratios run outwards from the centre, entry 128 with ratio 1; entry 140 is an octave up,
    // about 2, and entry 116 about 0.5. Calling pow for each entry keeps rounding from
    // accumulating.
    for (int j = 0; j <= centre; ++j)
        semitoneTable[centre + j].ratio = static_cast<float>(std::pow(1.0594630943592953, j));
    for (int j = 1; j <= centre; ++j)
        semitoneTable[centre - j].ratio = static_cast<float>(std::pow(0.9438743126816934, j));
    for (int k = 0; k + 1 < kSemitoneTableSize; ++k)
        semitoneTable[k].difference = semitoneTable[k + 1].ratio - semitoneTable[k].ratio;
}

bool KxSystemInfo::deriveRateConstants()
{
    const float sr = sampleRate;
    if (!(sr >= kMinSampleRate && sr <= kMaxSampleRate))
        return false;
    const float L = tickLength;
    sampleRateInt = static_cast<int>(sr);
    const float i = 1.0f / sr;
    invSampleRate = i;
    twoInvSampleRate = 2.0f * i;
    twoPiInvSampleRate = 6.2831855f * i;
    piInvSampleRate = 3.1415927f * i;
    time1024 = 1024.0f * i;
    tickTime = L * i;
    rateFactor = 2.2675737e-5f * sr;
    // At 44100 Hz and 120 bpm this passes 44100 / 2 = 22050 samples per beat, which with
    // 200-sample ticks makes 110.25 ticks per beat.
    deriveTempoConstants(static_cast<double>(sr) / (bpm * 0.016666666666666666));
    return true;
}

void KxSystemInfo::deriveTempoConstants(double samplesPerBeatExact)
{
    const float sr = sampleRate;
    const float L = tickLength;
    samplesPerMs = 0.001f * sr;
    ticksPerMs = samplesPerMs * (1.0f / L);
    samplesPerBeatD = samplesPerBeatExact;
    samplesPerBeat = static_cast<float>(samplesPerBeatD);
    ticksPerBeatD = samplesPerBeatD / static_cast<double>(L);
    ticksPerBeat = (1.0f / L) * samplesPerBeat;
    time1024Copy = 1024.0f / sr;
    sampleRateOver2Pi = static_cast<float>(static_cast<double>(sr) * 0.15915494309644432);
}

bool KxSystemInfo::setSampleRate(float rate)
{
    if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate))
        return false;
    sampleRate = rate;
    return deriveRateConstants();
}

bool KxSystemInfo::setTempo(double tempo)
{
    // A host that reports no tempo (zero, negative, NaN, infinite) must not
    // turn every tempo-derived length into garbage: the previous tempo stays.
    if (!std::isfinite(tempo) || tempo <= 0.0 || tempo >= kMaxTempo || tempo == bpm)
        return false;
    bpm = tempo;
    deriveTempoConstants(static_cast<double>(sampleRate) * 60.0 / bpm);
    return true;
}

void KxSystemInfo::addInitModule(KxInitInterface* module)
{
    initModules.push_back(module);
}

void KxSystemInfo::removeInitModule(KxInitInterface* module)
{
    auto it = std::find(initModules.begin(), initModules.end(), module);
    // A module added twice needs two removals; the module itself is not deleted.
    if (it != initModules.end())
        initModules.erase(it);
}
