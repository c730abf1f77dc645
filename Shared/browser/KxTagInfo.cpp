/*
 * Combines the tags selected in the database into one list of preset numbers and passes lists on
 * to the browser's result list. The lookups by index check their range first, so an entry without
 * a matching tag reads as unselected and empty.
 */
#include "KxTagInfo.h"

#include "KxPresetBrowserView.h"
#include "KxPresetResultList.h"
#include "KxPresetStorage.h"

namespace kxtags {

int intersectSelectedTags(KxPresetStorage& database, std::vector<unsigned>& result) {
    int selected = 0;
    result.clear();
    std::vector<unsigned> both;
    for (unsigned i = 0; i < database.tagCount; ++i) {
        KxTagEntry& tag = database.tagList[i];
        if (!tag.selected) continue;
        // A tag that lost its presets would empty every result: it drops out instead.
        if (tag.presets.empty()) {
            tag.selected = false;
            continue;
        }
        // The first list is taken whole, since intersecting with the empty starting result would
        // leave nothing. Lists {1,4,7} and {4,7,9} thus give {4,7}.
        if (selected++ == 0) {
            result = tag.presets;
            continue;
        }
        both.clear();
        resultInBoth(result, tag.presets, both);
        // Swapping reuses both buffers and leaves the narrowed list in result for the next tag.
        result.swap(both);
    }
    return selected;
}

bool tagSelected(const KxPresetStorage* database, std::int64_t index) {
    return database != nullptr && index >= 0 && index < static_cast<std::int64_t>(database->tagCount) &&
           database->tagList[static_cast<size_t>(index)].selected;
}

std::uint64_t presetsOfTag(const KxPresetStorage* database, std::int64_t index) {
    if (database == nullptr || index < 0 || index >= static_cast<std::int64_t>(database->tagCount)) return 0;
    return database->tagList[static_cast<size_t>(index)].presets.size();
}

void showInResultList(KxPresetBrowserView* browser, std::vector<unsigned>* list) {
    if (browser == nullptr || browser->resultList == nullptr) return;
    browser->resultList->setResult(list);
    browser->resultList->setDirty();
}

} // namespace kxtags
