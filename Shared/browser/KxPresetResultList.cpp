/*
 * Draws, scrolls and sorts the database's result, a vector of preset numbers, and turns mouse
 * input into a selection, a chosen preset or a drag to the program list. The selection is a
 * position in that vector, while the control's value and the dragged entry are preset numbers;
 * refilling or sorting therefore remembers the preset's number and looks up its new position.
 * Scrolling is kept as a relative value that scrollRows converts to a first row and back. A press
 * records the preset and the point, a move may make it a drag, and the release decides between
 * click and drop.
 */
#include "KxPresetResultList.h"

#include "CBitmap.h"
#include "CKitGlobals.h"
#include "KxBitmapDrawing.h"
#include "KxBrowserRows.h"
#include "KxDisplay.h"
#include "KxFrame.h"
#include "KxPictureFont.h"
#include "KxPluginBase.h"
#include "KxPresetBrowserView.h"
#include "KxPresetStorage.h"
#include "KxPrgChangeList.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Positions count from the first visible row, so small negative ones are ordinary: selection 3
// with first row 10 gives -7. This value lies far outside them.
constexpr int kNoSelectionPosition = -20000;
// The host request the extra row sends: opcode, index, value.
constexpr VstInt32 kExtraRowOpcode = 51;
constexpr VstInt32 kExtraRowIndex = 101;
constexpr VstIntPtr kExtraRowValue = 1;

// A listed index names no preset when the database was refilled under it: such
// an entry reads as the placeholder instead of beyond the array.
const KxPresetDescription& presetOf(const KxPresetStorage& db, unsigned index) {
    return index < db.presetCount ? db.presets[index] : db.placeholder;
}

// Dereferences the global unchecked, so the comparators below may run only after setResult or
// sortList has pointed it at a database.
const KxPresetDescription& sorted(unsigned index) { return presetOf(*g_presetStorage, index); }

// Linear search; -1 when the preset is not listed. preset must not be negative, as the cast would
// turn it into a huge index; callers test that first.
int positionOf(const std::vector<unsigned>& result, long preset) {
    const auto found = std::find(result.begin(), result.end(), static_cast<unsigned>(preset));
    return found == result.end() ? -1 : static_cast<int>(found - result.begin());
}

} // namespace

// The Down versions swap the operands instead of negating the Up result. Equal names thus compare
// false both ways, as std::sort requires. Their order among each other is not fixed, since
// std::sort is not stable.
bool sortAlphaUp(unsigned a, unsigned b) { return sorted(a).displayName < sorted(b).displayName; }
bool sortAlphaDown(unsigned a, unsigned b) { return sorted(b).displayName < sorted(a).displayName; }
bool sortAuthorUp(unsigned a, unsigned b) { return sorted(a).author < sorted(b).author; }
bool sortAuthorDown(unsigned a, unsigned b) { return sorted(b).author < sorted(a).author; }
// Compared as unsigned, so a negative rating ranks above the positive ones: -1 becomes 4294967295
// and comes last going up.
bool sortRatingUp(unsigned a, unsigned b) {
    return static_cast<std::uint32_t>(sorted(a).rating) < static_cast<std::uint32_t>(sorted(b).rating);
}
bool sortRatingDown(unsigned a, unsigned b) {
    return static_cast<std::uint32_t>(sorted(a).rating) > static_cast<std::uint32_t>(sorted(b).rating);
}

KxPresetResultList::KxPresetResultList(CRect size_, CControlListener* listener_, int tag, KxFrame* frame_,
                                       KxPresetStorage* database_, KxPresetBrowserView* browser_)
    : KxControl(size_, listener_, tag, frame_), database(database_), browser(browser_) {}

KxPresetResultList::~KxPresetResultList() = default;

long KxPresetResultList::rowHeight() const { return KxPresetBrowserView::rowHeightOf(browser); }

int KxPresetResultList::visibleRows() const { return scrollRows().visible(); }

// Gives 0 without a database, so the row calculations below need no check of their own.
int KxPresetResultList::resultSize() const {
    return database != nullptr ? static_cast<int>(database->result.size()) : 0;
}

// No rows beyond the view (n <= v) give the first row 0.
int KxPresetResultList::firstVisibleRow() const { return static_cast<int>(relToAbs(scrollValue)); }

// Built anew for each use from the present count, size and row height, so nothing has to be
// updated when one of them changes.
kxrows::RowScroll KxPresetResultList::scrollRows() const { return {resultSize(), size, rowHeight()}; }

int KxPresetResultList::ypixtoindex(int y) const { return scrollRows().indexAt(y); }

unsigned KxPresetResultList::relToAbs(float value) const { return scrollRows().firstAt(value); }

float KxPresetResultList::absToRel(int row) const { return scrollRows().valueFor(static_cast<float>(row)); }

long KxPresetResultList::getVirtualHeight() { return resultSize() * rowHeight(); }

int KxPresetResultList::getSelectedPresetPosition() const {
    if (database == nullptr || database->selection >= resultSize()) return kNoSelectionPosition;
    return database->selection - firstVisibleRow();
}

// A null list shows the whole database: with presetCount 4 the result becomes 0, 1, 2, 3 before
// sorting. Passing the database's own result skips the copy and just sorts it again.
void KxPresetResultList::setResult(std::vector<unsigned>* list) {
    if (database == nullptr) return;
    g_presetStorage = database;
    const int n = resultSize();
    // Taken before the result is replaced: selection 2 in 7, 3, 9 remembers preset 9, which may
    // stand elsewhere in the new list.
    const long remembered =
        database->selection >= 0 && database->selection < n ? database->result[static_cast<size_t>(database->selection)] : -1;
    if (list == nullptr) {
        database->result.resize(database->presetCount);
        std::iota(database->result.begin(), database->result.end(), 0u);
    } else if (list != &database->result) {
        database->result = *list;
    }
    scrollValue = 0.0f;
    // keepSelection is false because the selection still counts positions in the old list, and
    // sortList would look up the wrong preset with it. The remembered number restores it below.
    sortList(sortDirection, false);
    database->resultChanged = true;
    // A preset that the new list lacks gives -1, which leaves nothing selected.
    if (remembered >= 0) database->selection = positionOf(database->result, remembered);
}

void KxPresetResultList::sortList(bool ascending, bool keepSelection) {
    if (database == nullptr) return;
    // The comparators see only indices; they read the database sorted here.
    g_presetStorage = database;
    std::vector<unsigned>& result = database->result;
    const int n = resultSize();
    const long remembered = keepSelection && database->selection >= 0 && database->selection < n
                                ? result[static_cast<size_t>(database->selection)]
                                : -1;
    using Comparator = bool (*)(unsigned, unsigned);
    Comparator comparator = nullptr;
    // Without a browser the list sorts by name; an unknown column keeps the present order.
    switch (browser != nullptr ? browser->sortColumn : 0) {
    case 0: comparator = ascending ? sortAlphaUp : sortAlphaDown; break;
    case 1: comparator = ascending ? sortAuthorUp : sortAuthorDown; break;
    case 2: comparator = ascending ? sortRatingUp : sortRatingDown; break;
    default: break;
    }
    if (comparator != nullptr) std::sort(result.begin(), result.end(), comparator);
    if (remembered >= 0) database->selection = positionOf(result, remembered);
    scrollselectedToMiddle();
}

void KxPresetResultList::scrollselectedToMiddle() {
    if (database == nullptr) return;
    const int n = resultSize();
    const int selection = database->selection;
    // Lists shorter than 36 rows keep their scroll position, as does a list with nothing selected.
    if (n < 36 || selection < 0) return;
    // Five rows are kept above the selection: selection 40 of 100 makes row 35 the first. A
    // selection beyond the end scrolls to the top.
    const int p = selection < n ? selection - 5 : 0;
    scrollValue = scrollRows().valueFor(static_cast<float>(p));
    setDirty();
}

void KxPresetResultList::draw(CDrawContext* context) {
    if (!isVisible() || database == nullptr) return;
    const long h = rowHeight();
    // The system font is set once for all rows, 2 below the row height, so 12 at the default 14; a
    // picture font needs no such setup.
    if (pictureFont == nullptr) {
        context->setFont(gSystemFont, static_cast<CCoord>(h - 2));
        context->setFontColor(kWhiteCColor);
    }
    const int first = firstVisibleRow();
    if (stripeBitmap != nullptr) {
        for (int k = 0; k < visibleRows(); ++k) {
            // Parity is taken from the row in the list, not in the view, so stripes move with
            // their entries: with first row 3 the second visible row, 4, is striped. They also
            // fill the view below the last entry.
            if ((first + k) % 2 != 0) continue;
            const CCoord top = size.top + static_cast<CCoord>(k * h);
            drawContinues(context, stripeBitmap,
                          CRect(size.left + 2, top, size.right, top + stripeBitmap->getHeight()));
        }
    }
    const int count = rowCount();
    for (int row = first; row < count; ++row) {
        const int k = row - first;
        const CCoord top = size.top + static_cast<CCoord>(k * h);
        CRect rect(size.left, top, size.right, top + static_cast<CCoord>(h));
        // With rows of 14 in a view 100 high, row 6 ends at 98 and fits, while row 7 would end at
        // 112. The plain drawing stops before such a row; a row painter still gets it, flagged as
        // the last, and then the loop ends.
        const bool reachesBelow = rect.bottom > size.bottom;
        if (rowPainter != nullptr) {
            int flags = row == first ? kKxRowFirst : 0;
            if (row == count - 1 || reachesBelow) flags |= kKxRowLast | (extraRow ? kKxRowWithExtra : 0);
            if (extraRow && row == count - 1) flags |= kKxRowExtra;
            rowPainter(context, &rect, "empty", row, &flags, userData);
            if (reachesBelow) break;
            continue;
        }
        if (reachesBelow) break;
        // rowCount can exceed the result by the extra row, which has no preset to read and is left
        // to a row painter.
        if (row < resultSize()) drawRow(context, row, rect);
    }
    setDirty(false);
}

void KxPresetResultList::drawRow(CDrawContext* context, int row, const CRect& rect) {
    const KxPresetDescription& preset = presetOf(*database, database->result[static_cast<size_t>(row)]);
    const std::string name = kxrows::shownName(preset.displayName);
    // Only the left piece is tested, so the three selection bitmaps have to be set together.
    if (row == database->selection && selectionLeft != nullptr)
        drawLeftMiddleRight(context, selectionLeft, selectionMiddle, selectionRight, rect);
    const CRect nameRect(size.left + 4, rect.top + 1, size.left + 124, rect.bottom + 1);
    const CRect authorRect(size.left + 124, rect.top + 1, size.left + 198, rect.bottom + 1);
    if (pictureFont != nullptr) {
        pictureFont->draw(context, nameRect, name.c_str(), 0, false, 1);
        pictureFont->draw(context, authorRect, preset.author.c_str(), 0, false, 1);
    } else {
        context->drawString(name.c_str(), nameRect, false, kLeftText);
        context->drawString(preset.author.c_str(), authorRect, false, kLeftText);
    }
    if (ratingBitmap != nullptr) {
        const long rating = static_cast<long>(std::max(preset.rating, 0));
        // The bitmap is a vertical strip with one picture per row height: rating 3 at height 14
        // starts at 42. Negative ratings use the first picture. A changed row height needs a strip
        // to match.
        ratingBitmap->draw(context, CRect(size.left + 198, rect.top + 1, size.left + 258, rect.bottom + 1),
                           CPoint(0, static_cast<CCoord>(rating * rowHeight())));
    }
}

CMouseEventResult KxPresetResultList::onMouseDown(CPoint& where, const long& buttons, unsigned /*pointer*/) {
    if (!isVisible() || !kxrows::insideWithEdges(size, where) || !getMouseEnabled() || database == nullptr)
        return kMouseEventNotHandled;
    mouseActive = true;
    // Counted as the release counts it, so a click on a row border stays a click.
    pressedRow = kxrows::rowAt(where.y, size.top, rowHeight());
    const int r = firstVisibleRow() + pressedRow;
    const bool onPreset = r >= 0 && r < resultSize();
    if (browser != nullptr && browser->layoutVariant == 1 && (buttons & kDoubleClick) != 0 && onPreset) {
        // Value and selection are both set before the listener is called, so it finds them in
        // step; the browser is hidden only after that.
        setValue(static_cast<float>(database->result[static_cast<size_t>(r)]));
        database->selection = r;
        if (listener != nullptr) listener->valueChanged(this);
        browser->setVisible(false);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // A press beside the presets forgets the last one, so a drag from here drops nothing.
    pressedPreset = onPreset ? static_cast<std::int32_t>(database->result[static_cast<size_t>(r)]) : -1;
    mouseDownPoint = where;
    dragState = 0;
    return kMouseEventHandled;
}

CMouseEventResult KxPresetResultList::onMouseMoved(CPoint& where, const long& buttons, unsigned /*pointer*/) {
    constexpr long kHeld = kLButton | kMButton | kRButton | kButton4 | kButton5;
    if (!isVisible() || !getMouseEnabled() || (buttons & kHeld) == 0) return kMouseEventNotHandled;
    // Four pixels on either axis start a drag, so 3 right and 3 down is still a click. The state
    // stays 2 until the next press, so moving back to the start does not turn the drag into a
    // click again.
    if (std::fabs(where.x - mouseDownPoint.x) >= 4 || std::fabs(where.y - mouseDownPoint.y) >= 4) {
        draggedEntry = pressedPreset;
        dragState = 2;
    }
    return kMouseEventHandled;
}

CMouseEventResult KxPresetResultList::onMouseUp(CPoint& where, const long& /*buttons*/, unsigned /*pointer*/) {
    const bool inside = kxrows::insideWithEdges(size, where);
    // A drop counts only when released outside the list. draggedEntry is cleared at the end of
    // this method, after the program list has been notified, so it is still readable during that
    // call.
    if (!inside && draggedEntry >= 0 && dragState == 2 && browser != nullptr) {
        if (browser->prgChangeList != nullptr) browser->prgChangeList->notify(this, "drop");
        if (browser->dragDisplay != nullptr) browser->dragDisplay->setVisible(false);
        browser->setDirty();
    }
    mouseActive = false;
    // dragState 0 means the pointer never passed the drag threshold since the press.
    if (isVisible() && inside && getMouseEnabled() && dragState == 0 && database != nullptr) clickAt(where);
    draggedEntry = -1;
    return kMouseEventHandled;
}

void KxPresetResultList::clickAt(const CPoint& where) {
    const int count = rowCount();
    if (count < 1) return;
    const long h = rowHeight();
    const int k = kxrows::rowAt(where.y, size.top, h);
    const int first = firstVisibleRow();
    if (k < 0 || first + k >= count) return;
    // The extra row is hit as the last row counted, or as the lowest row that fits whole when more
    // rows follow. In a view 100 high with rows of 14, k = 6 gives 8 * 14 = 112 and counts as the
    // extra row; k = 5 gives 98 and is a preset.
    if (extraRow && (first + k == count - 1 || size.top + static_cast<CCoord>((k + 2) * h) > size.bottom)) {
        KxPluginBase* plugin = frame != nullptr ? frame->effect : nullptr;
        if (plugin != nullptr && plugin->getAudioMaster() != nullptr)
            plugin->getAudioMaster()(plugin->getAeffect(), kExtraRowOpcode, kExtraRowIndex, kExtraRowValue, nullptr,
                                     0.0f);
        return;
    }
    const int r = first + k;
    if (r >= resultSize()) return;
    const unsigned preset = database->result[static_cast<size_t>(r)];
    setValue(static_cast<float>(preset));
    database->selection = r;
    // The row under the release becomes the selection, but the listener is told only if the press
    // was on the same preset.
    if (static_cast<std::int32_t>(preset) == pressedPreset && listener != nullptr) listener->valueChanged(this);
}

void KxPresetResultList::onMouseCancelled(unsigned /*pointer*/) {
    mouseActive = false;
    setDirty();
}

bool KxPresetResultList::onWheel(const CPoint& /*where*/, const float& distance, const long& buttons) {
    // A view taller than the rows (not one row hidden) leaves nothing to scroll.
    if (!isVisible() || scrollRows().hidden() < 0.0f) return false;
    // Subtracted, so a positive row count moves towards the top: first row 10 and 3 rows give 7.
    const int f = firstVisibleRow() - kxrows::wheelRows(distance, buttons);
    scrollValue = scrollRows().valueFor(static_cast<float>(f));
    setDirty();
    return true;
}

void KxPresetResultList::update(CDrawContext* /*context*/) {}
