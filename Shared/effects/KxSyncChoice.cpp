/*
 * Turns a knob value into a list entry, and that entry into beats, samples or text. Both index
 * functions round to the nearest entry and end in the same clamp. The functions that take an index
 * check it against the count again, so an empty list gives 0 beats or an empty text.
 */
#include "KxSyncChoice.h"

#include "KxSyncList.h"

#include <cstdio>

namespace {
unsigned limitIndex(float x, unsigned count) {
    if (count == 0 || !(x >= 0.0f)) return 0;
    const float last = static_cast<float>(count - 1);
    return x >= last ? count - 1 : static_cast<unsigned>(x);
}
} // namespace

unsigned kxSyncIndex(const KxSyncList& list, float v) {
    return limitIndex((list.countF - 1.0f) * v + 0.5f, list.count);
}

unsigned kxSyncIndexReversed(const KxSyncList& list, float v) {
    return limitIndex((list.countF - 1.0f) * (1.0f - v) + 0.5f, list.count);
}

double kxSyncBeats(const KxSyncList& list, unsigned index) {
    return index < list.count ? list.entries[index].beats : 0.0;
}

int kxSyncSamples(const KxSyncList& list, unsigned index, double samplesPerBeatD) {
    return static_cast<int>(samplesPerBeatD * kxSyncBeats(list, index));
}

void kxSyncNameText(const KxSyncList* list, unsigned index, char* out, size_t size) {
    const char* text = list && index < list->count ? list->entries[index].name : "";
    std::snprintf(out, size, "%s", text);
}

void kxSyncMenuLastFirst(const KxSyncList* list, std::vector<std::string>& entries) {
    if (!list) return;
    entries.reserve(entries.size() + list->count);
    // i stays one above the entry it reads, since an unsigned counter tested for >= 0 would never
    // end.
    for (unsigned i = list->count; i > 0; --i) entries.emplace_back(list->entries[i - 1].name);
}

void kxSyncMenuFirstLast(const KxSyncList* list, std::vector<std::string>& entries) {
    if (!list) return;
    entries.reserve(entries.size() + list->count);
    for (unsigned i = 0; i < list->count; ++i) entries.emplace_back(list->entries[i].name);
}

float kxSyncSteps(const KxSyncList* list) { return list ? list->countF : 0.0f; }
