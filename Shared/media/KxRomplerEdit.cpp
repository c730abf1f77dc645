// The instrument's key map and batch edits: lookups, gap filling between zones,
// key shifts, normalising, looping, cutting and selecting.
#include "KxRompler.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Key shifts are not limited, but never overflow: they stop at the ends of int.
int32_t shifted(int32_t value, int64_t d) {
    return static_cast<int32_t>(std::clamp<int64_t>(value + d, INT32_MIN, INT32_MAX));
}

} // namespace

KxSampleZone* KxRompler::addZone(int low, int high, const char* samplePath) {
    auto* zone = new KxSampleZone;
    zone->lowKey = low;
    zone->highKey = high;
    zone->rootKey = low;
    zone->lowVel = 0;
    zone->highVel = 127;
    if (samplePath != nullptr) zone->sample.load(samplePath);
    zones.push_back(zone);
    return zone;
}

void KxRompler::delZone(KxSampleZone* zone) {
    const auto it = std::find(zones.begin(), zones.end(), zone);
    if (it == zones.end()) return;
    zones.erase(it);
    delete zone;
}

void KxRompler::createMap(KxSampleZone* map[128][128]) {
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 128; ++v) map[k][v] = nullptr;
    for (KxSampleZone* z : zones)
        for (int k = std::max(z->lowKey, 0); k <= std::min(z->highKey, 127); ++k)
            for (int v = std::max(z->lowVel, 0); v <= std::min(z->highVel, 127); ++v) map[k][v] = z;
}

KxSampleZone* KxRompler::getZoneByKey(int key, int vel) {
    for (KxSampleZone* z : zones)
        if (z->lowKey <= key && key <= z->highKey && z->lowVel <= vel && vel <= z->highVel) return z;
    return nullptr;
}

KxSampleZone* KxRompler::getZoneByKey(int key) {
    for (KxSampleZone* z : zones)
        if (z->lowKey <= key && key <= z->highKey) return z;
    return nullptr;
}

// For each zone, walking k = lowKey, lowKey - 1, ... 0, the first k whose key
// k - 1 another zone covers. Zones may lie anywhere in int, so the walk is taken
// in one step: the highest covered key below lowKey, plus one.
void KxRompler::downwardPass(bool halve) {
    for (KxSampleZone* z : zones) {
        if (z->lowKey < 0) continue;
        int64_t found = -1; // the first k, or -1 when none lies in lowKey .. 0
        for (const KxSampleZone* o : zones) {
            const int64_t top = std::min<int64_t>(o->highKey, int64_t{z->lowKey} - 1);
            if (o->lowKey <= top && top >= -1) found = std::max(found, top + 1);
        }
        if (found < 0) z->lowKey = 0;
        else if (halve) z->lowKey = static_cast<int32_t>(z->lowKey - (z->lowKey - found) / 2);
        else z->lowKey = static_cast<int32_t>(found);
    }
}

// For each zone below 127, the first covered key above it ends it; none: 127.
void KxRompler::upwardPass() {
    for (KxSampleZone* z : zones) {
        if (z->highKey >= 127) continue;
        int64_t first = 128;
        for (const KxSampleZone* o : zones) {
            const int64_t bottom = std::max<int64_t>(o->lowKey, int64_t{z->highKey} + 1);
            if (bottom <= o->highKey) first = std::min(first, bottom);
        }
        z->highKey = first <= 127 ? static_cast<int32_t>(first - 1) : 127;
    }
}

void KxRompler::mapDown() {
    downwardPass(false);
    upwardPass();
}

void KxRompler::mapUp() { upwardPass(); }

void KxRompler::mapEqual() {
    downwardPass(true);
    upwardPass();
}

void KxRompler::normalize() {
    for (KxSampleZone* z : zones) z->sample.normalize(1.0f);
}

void KxRompler::multiNormalize() {
    float peak = 0.0f;
    for (KxSampleZone* z : zones) peak = std::max(peak, z->sample.getMax());
    if (peak == 0.0f) return;
    const float factor = KxSampleData::kNormalizeLevel / peak;
    for (KxSampleZone* z : zones) z->sample.mult(factor);
}

void KxRompler::setLoopAll(KxSampleZone* ref) {
    if (ref == nullptr) return;
    const int start = ref->sample.loopStart, end = ref->sample.loopEnd;
    for (KxSampleZone* z : zones)
        if (z != ref) z->sample.setLoop(start, end);
}

void KxRompler::setTuneAll(float t) {
    for (KxSampleZone* z : zones) z->tune = t;
}

void KxRompler::setLoop(bool on) {
    for (KxSampleZone* z : zones) z->sample.loopOn = on;
}

void KxRompler::crop() {
    for (KxSampleZone* z : zones) {
        KxSampleData& s = z->sample;
        // The buffers hold frames samples: a loop end beyond them must not grow it.
        s.frames = std::clamp(s.loopEnd, 0, std::max(s.frames, 0));
        s.framesF = static_cast<float>(s.frames);
        s.loopStart = std::clamp(s.loopStart, 0, s.frames);
        s.loopEnd = s.frames;
    }
}

void KxRompler::cutEnd(int n) {
    if (n == 0) return;
    for (KxSampleZone* z : zones) z->sample.cutEnd(n);
}

void KxRompler::cutStart(int n) {
    if (n == 0) return;
    for (KxSampleZone* z : zones) z->sample.cutStart(n);
}

void KxRompler::moveZones(int d) {
    for (KxSampleZone* z : zones) {
        z->lowKey = shifted(z->lowKey, d);
        z->highKey = shifted(z->highKey, d);
        z->rootKey = shifted(z->rootKey, d);
    }
}

void KxRompler::moveRootNotes(int d) {
    for (KxSampleZone* z : zones) z->rootKey = shifted(z->rootKey, d);
}

void KxRompler::addZoneRange(int direction) {
    for (KxSampleZone* z : zones) {
        if (direction == -1) z->lowKey = shifted(z->lowKey, -1);
        else z->highKey = shifted(z->highKey, 1);
    }
}

void KxRompler::xfade(int n) {
    for (KxSampleZone* z : zones) z->sample.xfade(n);
}

void KxRompler::selectByText(const char* text) {
    const char* wanted = text != nullptr ? text : "";
    for (KxSampleZone* z : zones) z->selected = z->sample.name.find(wanted) != std::string::npos;
}
