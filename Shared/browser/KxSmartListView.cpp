/*
 * Lays out tags, authors or folders as a grid of cells and turns clicks on them into the presets
 * shown by the result list. setupTagMap fills the entries for the current mode and has to run
 * again when the mode or the database contents change. Tag selection is stored in the database's
 * tag list, whereas an author or folder choice lives in the control's value together with
 * selectedName. Clicks lead to applyFilter for tags and to setResult for the other modes, and each
 * of the two forwards to the other when the mode is not its own.
 */
#include "KxSmartListView.h"

#include "CBitmap.h"
#include "KxBitmapDrawing.h"
#include "KxBrowserRows.h"
#include "KxFrame.h"
#include "KxPictureFont.h"
#include "KxPresetBrowserView.h"
#include "KxPresetResultList.h"
#include "KxPresetStorage.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>

namespace {

enum : std::int32_t { kTagMode = 0, kAuthorMode = 1, kFolderMode = 2 };
// The names a choice ends with when nothing is chosen (a click, or a folder list without value).
constexpr const char* kNothingClicked = "NoThInG";
constexpr const char* kNothingListed = "nOtHing";
constexpr unsigned kZeroCountAlpha = 125;

} // namespace

// Compares names only, so tags with equal names may end up in either order after the sort.
bool MyTagDataSortalpha(const KxTagInfo& a, const KxTagInfo& b) { return a.name < b.name; }

// The four names are joined in one condition, so a preset that carries the same tag in t1 and t3
// raises that entry by 1, not 2.
void raiseCount(std::vector<KxTagInfo>& entries, std::string& t1, std::string& t2, std::string& t3, std::string& t4) {
    for (KxTagInfo& e : entries)
        if (e.name == t1 || e.name == t2 || e.name == t3 || e.name == t4) ++e.count;
}

KxSmartListView::KxSmartListView(CRect size_, CControlListener* listener_, int tag, KxFrame* frame_,
                                 KxPresetStorage* database_, KxPresetBrowserView* browser_)
    : KxControl(size_, listener_, tag, frame_), database(database_), browser(browser_) {
    setupTagMap();
}

KxSmartListView::~KxSmartListView() = default;

long KxSmartListView::rowHeight() const { return KxPresetBrowserView::rowHeightOf(browser); }

int KxSmartListView::rowsPerColumn() const { return static_cast<int>(static_cast<long>(size.getHeight()) / rowHeight()); }

// Rounds up and answers at least one column when a row fits. With 10 rows per column, 25 entries
// give 2 + 1 = 3 columns, 20 give 2, and an empty list still gives 1, which keeps the division in
// cellOf valid.
int KxSmartListView::columns() const {
    const int k = rowsPerColumn();
    if (k <= 0) return 0;
    const int n = static_cast<int>(entries.size());
    return n / k + (n % k != 0 || n / k == 0 ? 1 : 0);
}

// Cells fill downwards first, then to the right. In a control 300 wide with 3 columns of 10 rows,
// each 14 high, entry 12 is column 1, row 2, so it starts 100 to the right and 28 down. Pixels
// left over by the width division stay unused at the right. Without a grid the answer is a default
// rectangle.
CRect KxSmartListView::cellOf(int i) const {
    const int k = rowsPerColumn();
    const int c = columns();
    if (k <= 0 || c <= 0) return CRect();
    const long r = rowHeight();
    const long w = static_cast<long>(size.getWidth()) / c;
    const long column = i / k, row = i % k;
    return CRect(size.left + static_cast<CCoord>(column * w), size.top + static_cast<CCoord>(row * r),
                 size.left + static_cast<CCoord>((column + 1) * w), size.top + static_cast<CCoord>((row + 1) * r));
}

void KxSmartListView::setupTagMap() {
    entries.clear();
    if (database == nullptr) return;
    if (mode == kTagMode) {
        // The count starts at 0 and is filled in by applyFilter. The index keeps the tag's place
        // in the database, which the sort below would otherwise lose.
        for (unsigned i = 0; i < database->tagCount; ++i)
            entries.push_back({database->tagList[i].name, 0, {}, {}, static_cast<std::int32_t>(i), true});
        std::sort(entries.begin(), entries.end(), MyTagDataSortalpha);
    } else if (mode == kAuthorMode) {
        for (unsigned i = 0; i < database->authorCount; ++i) {
            const KxTagEntry& author = database->authorList[i];
            entries.push_back({author.name, author.presets.size(), {}, {}, static_cast<std::int32_t>(i), true});
        }
    } else if (mode == kFolderMode) {
        // The map collects each folder once and yields them sorted by name. Folders have no list
        // of their own in the database, so their index stays 0 and they are found by name.
        std::map<std::string, KxTagHint> folders;
        for (unsigned p = 0; p < database->presetCount; ++p) ++folders[database->presets[p].folder].count;
        for (const auto& [name, hint] : folders)
            entries.push_back({name, static_cast<std::uint64_t>(hint.count), {}, {}, 0, true});
    }
}

void KxSmartListView::applyFilter() {
    if (mode != kTagMode) {
        setResult(nullptr);
        return;
    }
    if (database == nullptr) return;
    std::vector<unsigned> result;
    const int selected = kxtags::intersectSelectedTags(*database, result);
    for (KxTagInfo& e : entries) e.count = 0;
    // Tests the number of selected tags and not whether the result is empty: two tags without a
    // common preset must show an empty list, while no selection at all shows every preset.
    if (selected > 0) {
        for (unsigned p : result) {
            if (p >= database->presetCount) continue;
            KxPresetDescription& preset = database->presets[p];
            // Counting only the presets that passed the filter makes each number tell how many
            // would remain if that tag were selected as well.
            raiseCount(entries, preset.tag1, preset.tag2, preset.tag3, preset.tag4);
        }
        kxtags::showInResultList(browser, &result);
    } else {
        for (KxTagInfo& e : entries) e.count = kxtags::presetsOfTag(database, e.index);
        kxtags::showInResultList(browser, nullptr);
    }
}

void KxSmartListView::markDirty() {
    setDirty();
    if (browser != nullptr && browser->resultList != nullptr) browser->resultList->setDirty();
}

void KxSmartListView::setResult(std::vector<std::string>* list) {
    if (list != nullptr || database == nullptr) {
        markDirty();
        return;
    }
    const float chosen = getValue();
    // Written as a negated comparison so that a NaN value also counts as no choice, like a
    // negative value or one past the last entry.
    const bool none = !(chosen >= 0.0f) || chosen >= static_cast<float>(entries.size());
    if (mode == kTagMode) {
        applyFilter();
    } else if (mode == kAuthorMode) {
        if (none) {
            kxtags::showInResultList(browser, nullptr);
        } else {
            for (unsigned i = 0; i < database->authorCount; ++i) {
                if (database->authorList[i].name != selectedName) continue;
                // A copy, because showInResultList takes a pointer to a list it may modify and the
                // database's own list should stay as it is.
                std::vector<unsigned> presets = database->authorList[i].presets;
                kxtags::showInResultList(browser, &presets);
                break;
            }
        }
    } else if (mode == kFolderMode) {
        std::vector<unsigned> presets;
        if (none) {
            // Replaces the old name so that highlighted no longer matches the folder chosen
            // before. All preset numbers from 0 up are then listed.
            selectedName = kNothingListed;
            presets.resize(database->presetCount);
            std::iota(presets.begin(), presets.end(), 0u);
        } else {
            for (unsigned p = 0; p < database->presetCount; ++p)
                if (database->presets[p].folder == selectedName) presets.push_back(p);
        }
        kxtags::showInResultList(browser, &presets);
    }
    markDirty();
}

// In tag mode several cells can be lit at once, one for each selected tag; in the other modes the
// name keeps the choice lit as well as the value does.
bool KxSmartListView::highlighted(int i) const {
    const bool atValue = static_cast<float>(i) == getValue();
    if (mode == kTagMode) return atValue || kxtags::tagSelected(database, entries[static_cast<size_t>(i)].index);
    return atValue || entries[static_cast<size_t>(i)].name == selectedName;
}

void KxSmartListView::draw(CDrawContext* context) {
    if (!isVisible()) return;
    const long r = rowHeight();
    const int k = rowsPerColumn();
    if (stripeBitmap != nullptr) stripeBitmap->checkInitialization();
    // Lower than a row: no cells, so nothing of the grid is drawn.
    if (k < 1) return;
    if (stripeBitmap != nullptr) {
        for (int row = 0; row < k; row += 2) {
            const CCoord top = size.top + static_cast<CCoord>(row * r);
            if (top + static_cast<CCoord>(r) > size.bottom) break;
            drawContinues(context, stripeBitmap, CRect(size.left + 1, top, size.right - 1, top + static_cast<CCoord>(r)));
        }
    }
    if (pictureFont == nullptr) {
        if (font != nullptr) context->setFont(font, static_cast<CCoord>(fontSize));
        context->setFontColor(fontColor);
    }
    const int c = columns();
    const int layoutVariant = browser != nullptr ? browser->layoutVariant : 0;
    // The height test also protects the loop below, which advances by the height of the bitmap and
    // would never end with 0.
    if (c > 1 && separatorBitmap != nullptr && separatorBitmap->getHeight() > 0) {
        const long w = static_cast<long>(size.getWidth()) / c;
        const CCoord piece = separatorBitmap->getHeight();
        for (int n = 1; n < c; ++n) {
            const CCoord x = size.left + static_cast<CCoord>(n * w) - (layoutVariant == 0 ? 4 : 0);
            const CCoord right = x + separatorBitmap->getWidth();
            CCoord y = size.top;
            for (; y + piece < size.bottom; y += piece) separatorBitmap->draw(context, CRect(x, y, right, y + piece));
            // Fills the rest with a shortened piece that stops 2 pixels above the lower edge. With
            // pieces of 50 in a height of 120, whole ones stand at 0 and 50, and the last runs
            // from 100 to 118.
            if (size.bottom - 2 > y) separatorBitmap->draw(context, CRect(x, y, right, size.bottom - 2));
        }
    }
    const int offset = browser != nullptr ? browser->textOffset : 0;
    char text[300];
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const KxTagInfo& e = entries[static_cast<size_t>(i)];
        const CRect cell = cellOf(i);
        if (highlighted(i))
            drawLeftMiddleRight(context, highlightLeft, highlightMiddle, highlightRight,
                                CRect(cell.left + 1, cell.top, cell.right, cell.bottom));
        // Text beyond the buffer is cut off, so a very long name can lose its count.
        std::snprintf(text, sizeof text, "%s(%d)", e.name.c_str(), static_cast<int>(e.count));
        const CRect place(cell.left + 4, cell.top + offset + 1, cell.right, cell.bottom + offset);
        if (pictureFont == nullptr) context->drawString(text, place, false, kLeftText);
        else if (e.count == 0) pictureFont->drawAlphaBlend(context, place, text, kZeroCountAlpha, false, true);
        else pictureFont->draw(context, place, text, 0, false, 1);
    }
    setDirty(false);
}

CMouseEventResult KxSmartListView::onMouseDown(CPoint& where, const long& /*buttons*/, unsigned /*pointer*/) {
    if (!isVisible() || entries.empty() || rowsPerColumn() < 1) return kMouseEventNotHandled;
    int hit = -1;
    // Neighbouring cells share their border coordinates. The search stops at the first match, so a
    // point that fits two cells goes to the lower entry.
    for (int i = 0; i < static_cast<int>(entries.size()) && hit < 0; ++i)
        if (kxrows::insideWithEdges(cellOf(i), where)) hit = i;
    if (hit < 0) return kMouseEventNotHandled;
    const KxTagInfo& e = entries[static_cast<size_t>(hit)];
    if (mode == kTagMode) {
        // A tag no listed preset carries cannot be chosen, but the list is counted again.
        if (e.count > 0 && e.index >= 0 && database != nullptr && static_cast<unsigned>(e.index) < database->tagCount)
            database->tagList[static_cast<size_t>(e.index)].selected = !database->tagList[static_cast<size_t>(e.index)].selected;
        applyFilter();
    } else {
        // A click on the chosen cell asks for -1, which setResult treats as no choice.
        // selectedName has to be set before that call, because authors and folders are looked up
        // by it.
        setValue(getValue() == static_cast<float>(hit) ? -1.0f : static_cast<float>(hit));
        selectedName = getValue() < 0.0f ? kNothingClicked : e.name;
        setResult(nullptr);
    }
    // The choice changes the result list too, so the browser's whole area is redrawn and not just
    // this control.
    if (frame != nullptr && browser != nullptr) frame->invalidRect(browser->getViewSize());
    return kMouseEventHandled;
}
