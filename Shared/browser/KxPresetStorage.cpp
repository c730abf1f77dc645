#include "KxPresetStorage.h"

#include <algorithm>
#include <utility>

KxPresetStorage* g__storage = nullptr;
KxPresetStorage* g_presetStorage = nullptr;

void resetPresetStorageGlobals() {
    g__storage = nullptr;
    g_presetStorage = nullptr;
}

namespace {

KxTagEntry* findEntry(KxTagEntry* entries, unsigned count, const std::string& name) {
    for (unsigned k = 0; k < count; ++k)
        if (entries[k].name == name) return &entries[k];
    return nullptr;
}

// Copies the first `keep` entries into a fresh array of `size` entries.
std::unique_ptr<KxTagEntry[]> grown(std::unique_ptr<KxTagEntry[]>& old, unsigned keep, unsigned size) {
    auto entries = std::make_unique<KxTagEntry[]>(size);
    for (unsigned k = 0; k < keep; ++k) entries[k] = std::move(old[k]);
    return entries;
}

// Takes preset out of the named entry. An entry left with no preset of its own
// is removed: the last entry (with its selection mark) moves into the gap.
bool removePresetFrom(KxTagEntry* entries, unsigned& count, const std::string& name, unsigned preset) {
    if (count == 0) return false;
    KxTagEntry* entry = findEntry(entries, count, name);
    if (entry == nullptr) return false;
    std::vector<unsigned>& list = entry->presets;
    if (list.size() == 1 && list[0] == preset) {
        KxTagEntry& last = entries[count - 1];
        if (entry != &last) *entry = std::move(last);
        last = KxTagEntry{};
        --count;
        return true;
    }
    list.erase(std::remove(list.begin(), list.end(), preset), list.end());
    return false;
}

// A fresh entry's fields: a new name may land on a slot an earlier removal left.
void startEntry(KxTagEntry& entry, const char* name, unsigned preset) {
    entry.name = name != nullptr ? name : "";
    entry.presets.assign(1, preset);
    entry.selected = false;
}

} // namespace

// ---- preset array ----

void KxPresetStorage::addPreset(KxPresetDescription* d) {
    if (d == nullptr) return;
    if (presetCount == presetCapacity) alloc();
    d->index = presetCount;
    presets[presetCount] = *d;
    ++presetCount;
}

void KxPresetStorage::alloc() {
    presetCapacity = presetCapacity == 0 ? 128 : presetCapacity * 2;
    // Default-initialised: the records' own defaults, without clearing the memory first.
    std::unique_ptr<KxPresetDescription[]> records(new KxPresetDescription[presetCapacity]);
    for (unsigned k = 0; k < presetCount; ++k) records[k] = std::move(presets[k]);
    presets = std::move(records);
}

// ---- tags ----

bool KxPresetStorage::addTagToList(unsigned preset, const char* tag, bool sortIndices) {
    const std::string name = tag != nullptr ? tag : "";
    if (KxTagEntry* entry = findEntry(tagList.get(), tagCount, name)) {
        std::vector<unsigned>& list = entry->presets;
        // Indexes are built in preset order, so a repeat is almost always the last one.
        if (!list.empty() && list.back() == preset) return false;
        if (std::find(list.begin(), list.end(), preset) != list.end()) return false;
        list.push_back(preset);
        if (sortIndices) std::sort(list.begin(), list.end());
        return false;
    }
    allocMoreTaglist();
    startEntry(tagList[tagCount - 1], name.c_str(), preset);
    return true;
}

void KxPresetStorage::allocMoreTaglist() {
    tagList = grown(tagList, tagCount, tagCount + 1);
    ++tagCount;
}

bool KxPresetStorage::removeTagPreset(KxPresetDescription* d, std::string& tag) {
    return d != nullptr && removePresetFrom(tagList.get(), tagCount, tag, d->index);
}

// ---- authors ----

bool KxPresetStorage::addTagToAuthorList(unsigned preset, const char* author) {
    const std::string name = author != nullptr ? author : "";
    if (KxTagEntry* entry = findEntry(authorList.get(), authorCount, name)) {
        entry->presets.push_back(preset);
        return false;
    }
    allocMoreAuthorTaglist();
    startEntry(authorList[authorCount - 1], name.c_str(), preset);
    return true;
}

void KxPresetStorage::allocMoreAuthorTaglist() {
    ++authorCount;
    if (authorCount <= authorCapacity) return;
    authorList = grown(authorList, authorCount - 1, authorCount + 8);
    authorCapacity = authorCount + 8;
}

bool KxPresetStorage::removeAuthorPreset(KxPresetDescription* d) {
    return d != nullptr && removePresetFrom(authorList.get(), authorCount, d->author, d->index);
}

// ---- whole database ----

void KxPresetStorage::buildTagLists() {
    for (unsigned i = 0; i < presetCount; ++i) {
        const KxPresetDescription& p = presets[i];
        addTagToList(i, p.tag1.c_str(), false);
        if (p.tag2 != p.tag1) addTagToList(i, p.tag2.c_str(), false);
        if (p.tag3 != p.tag1 && p.tag3 != p.tag2) addTagToList(i, p.tag3.c_str(), false);
        if (p.tag4 != p.tag1 && p.tag4 != p.tag2 && p.tag4 != p.tag3) addTagToList(i, p.tag4.c_str(), false);
        addTagToAuthorList(i, p.author.c_str());
    }
}

// ---- free functions ----

void resultInBoth(std::vector<unsigned>& a, std::vector<unsigned>& b, std::vector<unsigned>& out) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            out.push_back(a[i]);
            ++i;
            ++j;
        }
    }
}

bool alphasortupper(std::string& a, std::string& b) {
    // As C strings: the comparison ends at the first terminator.
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; };
    const char* x = a.c_str();
    const char* y = b.c_str();
    for (;; ++x, ++y) {
        const unsigned char cx = upper(static_cast<unsigned char>(*x));
        const unsigned char cy = upper(static_cast<unsigned char>(*y));
        if (cx != cy) return cx > cy;
        if (cx == 0) return false;
    }
}

bool sortAlphaUp_(unsigned a, unsigned b) {
    // An index without a record sorts after every preset, so that the order stays
    // a strict one whatever a list holds.
    const KxPresetStorage* s = g__storage;
    const unsigned count = s != nullptr ? s->presetCount : 0;
    if (a >= count || b >= count) return a < count || (b >= count && a < b);
    return s->presets[a].displayName < s->presets[b].displayName;
}
