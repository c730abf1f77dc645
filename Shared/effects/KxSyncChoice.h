// Choosing a tempo-synchronised length with a knob: the entry a knob value
// selects from a sync list (straight, or reversed so that knob 1 is the longest
// entry), its length in samples, and the knob's name text and menu.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct KxSyncList;

// Entry trunc((count - 1) x v + 0.5), count being the list's float count;
// limited to the list (NaN selects entry 0).
unsigned kxSyncIndex(const KxSyncList& list, float v);
// Entry trunc((count - 1) x (1 - v) + 0.5): knob 1 selects entry 0.
unsigned kxSyncIndexReversed(const KxSyncList& list, float v);
// trunc(samplesPerBeatD x beats of the entry).
int kxSyncSamples(const KxSyncList& list, unsigned index, double samplesPerBeatD);
// Beats of the entry; 0 for a list without entries.
double kxSyncBeats(const KxSyncList& list, unsigned index);
// The entry's name (an empty text without a list).
void kxSyncNameText(const KxSyncList* list, unsigned index, char* out, size_t size);
// Appends the entry names from the last entry to the first.
void kxSyncMenuLastFirst(const KxSyncList* list, std::vector<std::string>& entries);
// Appends the entry names from the first entry to the last.
void kxSyncMenuFirstLast(const KxSyncList* list, std::vector<std::string>& entries);
// The list's entry count as a float (0 without a list).
float kxSyncSteps(const KxSyncList* list);
