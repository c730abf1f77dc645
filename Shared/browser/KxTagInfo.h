// One tag, author or folder as the browser's tag cloud and smart list show it,
// the counting record of a name, and the tag filter both controls run: the
// selected tags' preset lists intersected and handed to the result list.
// Main (editor) thread only.
#pragma once

#include "CGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

class KxPresetBrowserView;
class KxPresetStorage;

struct KxTagInfo {
    std::string name;          // the word drawn
    std::uint64_t count = 0;   // presets counted for it
    CRect rect;                // where it stands now
    CRect previousRect;        // where it stood before the last layout
    std::int32_t index = 0;    // its position in the database's tag (or author) list
    bool visible = true;
};

// A name's count while presets are counted, and its database tag position
// (the number of tags when no tag carries the name).
struct KxTagHint {
    std::int32_t count = 0;
    std::int32_t tagIndex = 0;
};

namespace kxtags {

// [main thread] Walks the database's tags in order: a selected tag without
// presets is deselected, the others' preset lists are intersected into result
// (the first one taken whole). Answers how many selected tags took part.
int intersectSelectedTags(KxPresetStorage& database, std::vector<unsigned>& result);

// [main thread] The database tag at index exists and is selected.
bool tagSelected(const KxPresetStorage* database, std::int64_t index);

// [main thread] The presets carrying the database tag at index (0 beyond the list).
std::uint64_t presetsOfTag(const KxPresetStorage* database, std::int64_t index);

// [main thread] Lists list in the browser's result list (all presets when
// null) and marks it dirty; nothing without a browser or result list.
void showInResultList(KxPresetBrowserView* browser, std::vector<unsigned>* list);

} // namespace kxtags
