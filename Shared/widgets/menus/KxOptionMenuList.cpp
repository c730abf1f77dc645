// The open list of an option menu: opening over the frame, geometry and
// scrolling, cascading submenus, mouse, wheel and step buttons, closing, and
// how a choice reaches the listener.
#include "KxOptionMenu.h"

#include "CBitmap.h"
#include "CDragContainer.h"
#include "CKitGlobals.h"
#include "KxBoundValue.h"
#include "KxFrame.h"
#include "KxMessageBox.h"
#include "KxPaths.h"
#include "KxPictureFont.h"
#include "KxPluginBase.h"
#include "KxRegistry.h"
#include "KxResizableBackground.h"
#include "KxScrollbarY.h"
#include "KxTextFormat.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {
constexpr long kAnyButton = kLButton | kMButton | kRButton;
// Inclusive on each side, so rectangles that merely share an edge count as meeting: one ending at
// x = 10 meets one starting at x = 10.
bool meets(const CRect& a, const CRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
} // namespace

// Half of INT64_MIN lies far enough in the past for the first wheel event to pass the throttle,
// yet `now - stamp` still fits in 64 bits, which INT64_MIN itself would not allow. Both stamps are
// static, so all menus share one throttle per wheel mode.
std::int64_t KxOptionMenu::wheelStampStepping = INT64_MIN / 2;
std::int64_t KxOptionMenu::wheelStampPlain = INT64_MIN / 2;

void KxOptionMenu::resetWheelThrottle() {
    wheelStampStepping = INT64_MIN / 2;
    wheelStampPlain = INT64_MIN / 2;
}

// ---- row geometry ----

int KxOptionMenu::rowHeight() const {
    // A menu without a frame has font size 0: rows stay at least one pixel high.
    return std::max(1, fontSize + rowExtra + rowGap);
}

int KxOptionMenu::listFontSize() const { return fontSize - fontSizeReduction + rowExtra; }

// Counts whole rows, as the division drops a partly shown one. The result is 0 when the padding is
// taller than the list.
int KxOptionMenu::visibleRows() const {
    return std::max(0, (static_cast<int>(listRect.height()) - paddingTop - paddingBottom) / rowHeight());
}

// Turns the scroll position, 0 to 1, into a row index by scaling it with the number of hidden
// rows. With 30 entries, 10 visible and position 0.5, the first row shown is 10; at 1.0 it is 20,
// so row 29 comes last. Without a visible scroll bar the list starts at row 0, whatever position
// an earlier opening left behind.
int KxOptionMenu::firstVisibleRow() const {
    if (!scrollBar->visible) return 0;
    const int hidden = entryCount - visibleRows();
    return std::max(0, kxTruncInt(scrollPosition * static_cast<float>(hidden)));
}

// Returns -1 for the padding, for the strip below the last whole row and for slots past the last
// entry, so callers must test the result before indexing entries. With the list top at 100,
// paddingTop 4 and rows of 16, y = 140 gives offset 36 and slot 2.
int KxOptionMenu::rowAt(CCoord y) const {
    const CCoord offset = y - listRect.top - paddingTop;
    // Has to come before the division: an offset of -5 would truncate to slot 0 and hit the first
    // row.
    if (offset < 0) return -1;
    const int slot = static_cast<int>(offset) / rowHeight();
    if (slot >= visibleRows()) return -1;
    const int row = firstVisibleRow() + slot;
    return row < entryCount ? row : -1;
}

// ---- opening and closing ----

bool KxOptionMenu::prepareMenu() {
    // The recent list is rebuilt at each opening, so entries added by other means are dropped
    // here.
    if (has(menuRecentList)) {
        removeAllEntry();
        std::vector<std::string> names;
        getKxRecentList(headerText.c_str(), names, maxRecent);
        for (const std::string& name : names) addEntry(name.c_str(), -1, false, nullptr, false);
    }
    if (refreshOnOpen) ScanFolder(folderPath, extension.c_str(), -1, true);
    // The callback runs last, when the entries are already filled, and has the final word:
    // returning false makes open() give up before anything is shown.
    if (prepareCallback != nullptr) return prepareCallback(this, prepareUserData);
    return true;
}

// Sets textWidth and arrowWidth besides the width it returns, because open() computes the width
// again from these two when menuFitWidth is set.
void KxOptionMenu::measureWidth(int& width) {
    if (rowBitmap != nullptr) {
        width = static_cast<int>(rowBitmap->getWidth());
        textWidth = 0;
        arrowWidth = 0;
        return;
    }
    // Without menuFitWidth the list is at least as wide as the closed control; with it the text
    // alone decides.
    int widest = has(menuFitWidth) ? 0 : static_cast<int>(size.width());
    CDrawContext measure(1, 1);
    measure.setFont(font != nullptr ? font : gNormalFont, listFontSize());
    char numbered[kPathCapacity + 16];
    for (int i = 0; i < entryCount; ++i) {
        const char* text = entries[i].text.c_str();
        // Numbers are measured as part of the text just for fitted menus. Other numbered menus get
        // a flat 16 pixels further down.
        if (has(menuFitWidth) && has(menuNumbered)) {
            std::snprintf(numbered, sizeof numbered, "%d. %s", i, text);
            text = numbered;
        }
        const long w = pictureFont != nullptr ? pictureFont->getStringWidth(text)
                                              : static_cast<long>(measure.getStringWidth(text));
        widest = std::max(widest, static_cast<int>(w));
    }
    textWidth = widest;
    width = widest + paddingLeft + paddingRight + 8 + (has(menuNumbered) ? 16 : 0);
    arrowWidth = 0;
    if (arrowBitmap != nullptr) {
        arrowWidth = static_cast<int>(arrowBitmap->getWidth());
        width += arrowWidth;
    } else if (hasSubmenu()) {
        // No arrow bitmap, so room is kept for a textual mark, measured in the same font as the
        // rows. arrowWidth also includes scrollBarGap, which therefore counts in the fitted width
        // that open() works out.
        const int mark = pictureFont != nullptr ? static_cast<int>(pictureFont->getStringWidth(">  "))
                                                : static_cast<int>(measure.getStringWidth(">  "));
        width += mark;
        arrowWidth = mark + scrollBarGap;
    }
}

// Fills and measures the entries, places the list inside the frame, switches to scrolling if it is
// too tall, and then makes listControl modal. `where` is in frame coordinates, like listRect.
void KxOptionMenu::open(CDrawContext*, CPoint& where, CRect*, bool placeLeft) {
    if (frame == nullptr) return;
    if (current == -1) current = 0;
    chosen = false;
    if (!prepareMenu()) return;

    int width = 0;
    measureWidth(width);

    // Moves the mark to the preset the effect is using now. Bank numbers count from the first
    // valid row, so with getFirstValidIndex() at 2, bank 3 is row 5. The old bank's submenu loses
    // its mark first; otherwise two submenus could show one.
    if (has(menuMarkPreset) && has(menuFolder) && layer == 0 && frame->effect != nullptr) {
        int bank = 0, program = 0;
        if (frame->effect->getCurrentFolderAndPath(bank, program)) {
            const int at = getFirstValidIndex() + bank;
            if (bank >= 0 && at < entryCount && entries[at].submenu != nullptr) {
                if (markedIndex >= 0 && markedIndex < entryCount && entries[markedIndex].submenu != nullptr)
                    entries[markedIndex].submenu->markedIndex = -1;
                entries[at].submenu->markedIndex = program;
                markedIndex = at;
            }
        }
    }

    const long frameW = static_cast<long>(frame->getWidth()), frameH = static_cast<long>(frame->getHeight());
    const CRect usable(2, 2, frameW - 2, frameH - 2);
    const long rowH = rowHeight();
    const long fullHeight = entryCount * rowH + paddingTop + paddingBottom;
    if (has(menuFitWidth)) {
        width = paddingLeft + paddingRight + textWidth + arrowWidth + 12;
        // Room for the scroll bar is reserved here, before the list is placed, as the fitted
        // branch below does not widen the list again.
        if (fullHeight > usable.bottom) width += scrollBarGap + scrollBarWidth;
    }
    // Zero means no limit. The minimum is applied last and so wins a conflict: maximum 100 with
    // minimum 120 gives 120.
    if (maxWidth != 0) width = std::min(width, maxWidth);
    if (minWidth != 0) width = std::max(width, minWidth);

    // A list that would run past the right edge is aligned to it instead. In a frame 800 wide,
    // where.x = 700 and width 200 give x = 598.
    const long x = where.x + width <= usable.right ? static_cast<long>(where.x) : static_cast<long>(usable.right) - width;
    listRect = CRect(0, 0, width, fullHeight);
    if (getBackground() != nullptr && rowBitmap != nullptr)
        listRect = CRect(0, 0, getBackground()->getWidth(), getBackground()->getHeight());
    // Keeping the top at 1 or more matters for the scroll test below: a top under 1 can then come
    // just from the upward shift, which means that the list is too tall for the frame.
    listRect.offset(x + offsetX, std::max<CCoord>(1, where.y + offsetY));

    // The bar may still be visible from the last opening, and firstVisibleRow() relies on this
    // flag.
    scrollBar->setVisible(false);
    const long extraHeight = 0; // the editor adds no height below the frame
    // Shifts the list up until its bottom meets the frame's. In a frame 600 high, a list of 300 at
    // y = 400 moves to 300 and fits; a list of 700 at y = 50 moves to -100 and must scroll.
    if (listRect.bottom > frameH + extraHeight) listRect.offset(0, frameH + extraHeight - listRect.bottom);
    if (listRect.right > usable.right) listRect.offset(usable.right - listRect.right, 0);
    const bool background = listBackground != nullptr && listBackground->enabled;
    if (has(menuSkinned) && background && listBackground->topLeft != nullptr && listBackground->bottomLeft != nullptr) {
        const CCoord corners = listBackground->topLeft->getHeight() + listBackground->bottomLeft->getHeight();
        if (listRect.height() < corners) listRect.bottom = listRect.top + corners - 25;
    }

    // The list does not fit: start at the first row, pin the list to the top of the frame and show
    // the scroll bar.
    if (listRect.top < 1) {
        const float usableHeight = static_cast<float>(usable.height());
        scrollPosition = 0.0f;
        // This is the share of the list that does not fit: usable height 596 and list height 745
        // give 0.2. It must be computed before listRect is cut down below.
        scrollVisibleFraction = 1.0f - usableHeight / static_cast<float>(listRect.height());
        listRect.top = 0;
        // Without maxHeight the list takes the whole frame height, as usable is 4 pixels shorter
        // than the frame.
        listRect.bottom = maxHeight != 0 ? maxHeight : usable.height() + 4;
        if (!has(menuFitWidth)) {
            listRect.right += scrollBarWidth;
        } else {
            // Cuts the height to whole rows so that no empty strip is left at the bottom. Height
            // 600 with padding 4 and 4 and rows of 17 holds 34 rows, giving 586.
            const long inner = (static_cast<long>(listRect.height()) - paddingTop - paddingBottom) / rowH * rowH;
            listRect.bottom = listRect.top + inner + paddingTop + paddingBottom;
        }
        // Default place of the bar, in frame coordinates. The blocks below adjust or replace it in
        // turn, so for a menu with several of these flags the last one that applies decides.
        scrollRect = CRect(listRect.right - 3 - scrollBarWidth, listRect.top + 2, listRect.right - 3, listRect.bottom - 2);
        if (background) {
            const CCoord cornerW = listBackground->topLeft != nullptr ? listBackground->topLeft->getWidth() : 0;
            const CCoord cornerH = listBackground->topLeft != nullptr ? listBackground->topLeft->getHeight() : 0;
            const CCoord lowerH = listBackground->bottomLeft != nullptr ? listBackground->bottomLeft->getHeight() : 0;
            // The 3 cancels the default gap, so the bar's right edge ends one corner width inside
            // the list.
            scrollRect.offset(3 - cornerW, cornerH);
            scrollRect.bottom -= cornerH + lowerH + 4;
        }
        if (has(menuFitWidth)) {
            const CCoord left = listRect.right - arrowWidth - paddingRight;
            scrollRect = CRect(left, listRect.top + paddingTop, left + scrollBarWidth,
                               listRect.bottom - rowGap - paddingBottom);
        }
        if (has(menuSkinned)) {
            const CCoord left = listRect.right - paddingRight;
            scrollRect = CRect(left, paddingTop, left + 16, listRect.bottom - paddingBottom);
        }
        scrollBar->KxControl::setViewSize(scrollRect);
        scrollBar->backColor = scrollBackColor;
        scrollBar->thumbColor = scrollThumbColor;
        scrollBar->setVisible(true);
    }
    listWidth = static_cast<int>(listRect.width());

    // If the list covers the control, the release of the press that opened it would land on a row
    // and choose it. onMouseUp drops one release when this is set.
    swallowRelease = meets(listRect, size);
    isOpen = true;
    hoverIndex = -1;
    if (has(menuSubfolders)) chosenPath = "none";

    // Used when the list had to be pushed back over the anchor point: it goes wholly to the left,
    // ending 2 pixels before where.x.
    if (placeLeft && listRect.left < where.x) listRect.offset(where.x - 2 - listRect.right, 0);

    listControl->KxControl::setViewSize(listRect);
    frame->addView(listControl);
    listControl->showModal(kModalCloseOutside);
    if (extraCallBack != nullptr) extraCallBack->onMenuOpen(this);
}

void KxOptionMenu::closeSubmenu() {
    // The pointer is cleared before s->close() runs, so a nested call finds no submenu and
    // returns. s->close() in turn closes the submenu's own submenu, which takes down the whole
    // cascade below this menu.
    KxOptionMenu* s = openSubmenu;
    openSubmenu = nullptr;
    if (s == nullptr) return;
    s->close();
    if (frame != nullptr && s->getParentView() == frame) frame->removeView(s, true);
    setDirty(true);
}

void KxOptionMenu::close() {
    // Remembered up front so that onMenuClose is sent just for a menu that was really open;
    // calling close() on a closed menu is otherwise harmless to the listener.
    const bool wasOpen = isOpen;
    // Submenus go first: each hands the modal role back to the control that held it before, so
    // this menu's listControl is modal again when tested below.
    closeSubmenu();
    isOpen = false;
    hoverIndex = -1;
    if (frame != nullptr) {
        if (frame->modalControl == listControl) {
            // Gives the modal role back to its former holder. The test above leaves the frame
            // alone when some other control has become modal meanwhile.
            frame->modalControl = listControl->previousModal;
            listControl->previousModal = nullptr;
            frame->setDirty(true);
        }
        if (listControl->getParentView() == frame) frame->removeView(listControl, false);
        frame->invalid();
    }
    if (wasOpen && extraCallBack != nullptr) extraCallBack->onMenuClose(this);
}

// Losing focus at any depth closes the cascade from the root down, not just this level.
void KxOptionMenu::looseFocus() { root()->close(); }

void KxOptionMenu::showModal(KxModalMode, CPoint* where, long id, CRect* area, bool placeLeft) {
    additionalId = id;
    setVisible(true);
    // Without a point the list opens at the control's own top left corner.
    CPoint at = where != nullptr ? CPoint(where->x + 1, where->y + 1) : CPoint(size.left, size.top);
    open(nullptr, at, area, placeLeft);
}

bool KxOptionMenu::checkUpdate(const CRect& r) const {
    return meets(r, size) || (isOpen && !updateArea.isEmpty() && meets(r, updateArea));
}

void KxOptionMenu::setViewSize(CRect rect) {
    CBitmap* back = getBackground();
    // An open skinned menu takes its size from the background and is then kept 5 pixels clear of
    // the frame's right edge. With a frame of 800, left 700 and a background 150 wide, the
    // rectangle 700 to 850 becomes 645 to 795.
    if (isOpen && has(menuSkinned) && back != nullptr && frame != nullptr) {
        rect.right = rect.left + back->getWidth();
        rect.bottom = rect.top + back->getHeight();
        const CCoord limit = frame->getWidth() - 5;
        if (rect.right > limit) rect.offset(limit - rect.right, 0);
    }
    KxControl::setViewSize(rect);
}

// ---- per tick ----

void KxOptionMenu::openSubmenuAt(int row, const CPoint& pointer) {
    KxOptionMenu* s = entries[row].submenu;
    // Comes before the checks, so moving to a row whose submenu is empty still closes the previous
    // one.
    if (openSubmenu != nullptr) closeSubmenu();
    if (s == nullptr || s->entryCount == 0 || frame == nullptr) return;
    openSubmenu = s;
    openSubmenuIndex = row;
    // Lets the submenu pass presses outside its list to the root and close the whole cascade after
    // a choice.
    s->rootMenu = root();
    const CRect r(listRect.right + 2, pointer.y, listRect.right + 20, pointer.y + 5);
    s->KxControl::setViewSize(r);
    s->setMouseableArea(r);
    // The extra reference pairs with the removeView(s, true) in closeSubmenu, so the submenu can
    // be opened again later.
    if (frame->addView(s)) s->remember();
    // Last pixel line of the row as scrolled. With list top 100, paddingTop 4, rows of 16, row 5
    // and first visible row 2, this is 100 + 4 + 64 - 1 = 167.
    const long rowBottom =
        static_cast<long>(listRect.top) + paddingTop + (row - firstVisibleRow() + 1) * rowHeight() - 1;
    CPoint at(listRect.right + submenuOffsetX + 2, rowBottom - paddingTop);
    s->open(nullptr, at, nullptr, false);
}

void KxOptionMenu::trackPointer() {
    CPoint p;
    const bool known = frame->getCurrentMouseLocation(p);
    if (known && isOpen && !scrollDragging) {
        CRect area = listRect;
        // Leaves the bar out of the hover area, so moving onto it does not change the hovered row
        // or close a submenu.
        if (has(menuSubfolders) && scrollBar->visible) area.right -= scrollBarWidth + 3;
        if (area.pointInside(p)) {
            const int row = rowAt(p.y);
            // Work is done just when the row changes; otherwise each tick would rebuild the
            // submenu under a resting pointer.
            if (row != hoverIndex) {
                KxOptionMenu* s = row >= 0 ? entries[row].submenu : nullptr;
                if (s == nullptr || s == openSubmenu) {
                    closeSubmenu();
                    setDirty(true);
                } else {
                    openSubmenuAt(row, p);
                }
                hoverIndex = row;
                listControl->setDirty(true);
            }
            return;
        }
    }
    // The pointer is outside this list, so the open submenu gets the tick and tracks it in the
    // same way, level by level.
    if (openSubmenu != nullptr) {
        openSubmenu->update(nullptr);
    } else if (has(menuOpenOnHover) && known) {
        if (!isOpen && mouseableArea.pointInside(p)) {
            if (hoverTicks-- == 0) hoverOpen(p);
            hoverTicks = 0;
        }
    }
}

void KxOptionMenu::hoverOpen(CPoint p) {
    // Something is already modal. It is replaced if it belongs to another hover menu; any other
    // modal control keeps its place and nothing opens. A modal list is a KxMenuHelper, so its menu
    // has to be looked up first.
    if (KxControl* modal = frame->modalControl) {
        auto* menu = dynamic_cast<KxOptionMenu*>(modal);
        if (menu == nullptr && modal->controlType == kKxMenuHelper) menu = static_cast<KxMenuHelper*>(modal)->menu;
        if (menu == nullptr || !(menu->flags & menuOpenOnHover)) return;
        modal->looseFocus();
    }
    open(nullptr, p, nullptr, false);
}

void KxOptionMenu::update(CDrawContext* context) {
    // Held off during a press or a listener call, as polling the bound value then could overwrite
    // a choice that is still being reported.
    if (!isVisible() || inMouseDown || notifying) return;
    if (boundValue != nullptr) {
        // The bound value wins over the menu's own. A change from that side does not tell the
        // listener here, and it drops the mark, which belonged to the earlier choice.
        const int bound = kxTruncInt(kxPollBound(boundValue));
        if (bound != current) {
            setValue(static_cast<float>(bound));
            markedIndex = -1;
        }
    }
    if (watchPrepareData && prepareUserData != nullptr) {
        // The owner's record: three 32-bit fields, then the refill request byte.
        auto* request = static_cast<unsigned char*>(prepareUserData) + 12;
        if (*request != 0) {
            *request = 0;
            // The request byte is already cleared at this point, so a request made during the
            // callback is kept for the next tick.
            if (prepareCallback != nullptr) prepareCallback(this, prepareUserData);
        }
    }
    KxControl::update(context);
    if (frame == nullptr) return;
    trackPointer();
    CPoint p;
    const bool over = frame->getCurrentMouseLocation(p) && mouseableArea.pointInside(p);
    const bool highlight = !(closedHoverColor == kKxInvalidColor) && over && !isOpen;
    // Repaints just on a change, as this runs at each tick.
    if (highlight != hoverHighlight) {
        hoverHighlight = highlight;
        setDirty(true);
    }
}

// ---- mouse ----

CMouseEventResult KxOptionMenu::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (!isVisible()) return kMouseEventNotHandled;
    // Clears inMouseDown on every way out of this method, including the early returns. Left set,
    // it would stop update() and onMouseMoved() for good.
    struct Pressing {
        bool& flag;
        explicit Pressing(bool& f) : flag(f) { flag = true; }
        ~Pressing() { flag = false; }
    } pressing(inMouseDown);
    openSubmenuIndex = -1;
    scrollDragging = false;
    if (!isOpen) {
        if (!mouseableArea.pointInsideInclusive(where)) return kMouseEventNotHandled;
        // A right click opens the linked menu at the pointer, with its size kept, and passes this
        // menu's tag as the id to report under.
        if ((buttons & kRButton) && linkedMenu != nullptr) {
            const CRect r = linkedMenu->getViewSize();
            linkedMenu->setViewSize(CRect(where.x, where.y, where.x + r.width(), where.y + r.height()));
            CPoint at = where;
            linkedMenu->showModal(kModalCloseOutside, &at, tag, nullptr, false);
            linkedMenu->setAdditionalID(tag);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        CPoint at(size.left, size.top);
        open(nullptr, at, nullptr, false);
        hideInfo();
        return kMouseEventHandled;
    }
    // Tested before the rows because the bar lies inside listRect; a press on it would otherwise
    // choose the row at that height.
    if (scrollBar->visible && scrollRect.pointInside(where)) {
        scrollBar->onMouseDown(where, buttons, pointerIndex);
        scrollDragging = true;
        return kMouseEventHandled;
    }
    if (listRect.pointInside(where)) {
        const int row = rowAt(where.y);
        // Headings ignore the press. Disabled and keepOpen rows become current but are not
        // reported here; keepOpen rows are reported on release, in onMouseUp.
        if (row >= 0 && !entries[row].heading) {
            current = row;
            CControl::setValue(static_cast<float>(row));
            if (entries[row].enabled && !entries[row].keepOpen) {
                chosen = true;
                if (has(menuMarkPreset)) markedIndex = row;
                valueChanged(this);
                // Closing comes after valueChanged, which still needs the state of the open menu.
                root()->close();
            }
        }
        return kMouseEventHandled;
    }
    // A press outside a submenu's list is offered to the root, which may find it in its own list
    // or, failing that, closes the cascade.
    if (rootMenu != nullptr) return rootMenu->onMouseDown(where, buttons, pointerIndex);
    looseFocus();
    return kMouseEventHandled;
}

void KxOptionMenu::stepValue(bool forward, bool wrapToHeadEntries) {
    int v = kxTruncInt(getValue()) + (forward ? 1 : -1);
    // Going forward past the end restarts after the head entries if asked. With 10 entries and 2
    // head entries, stepping on from 9 lands on 2, or on 0 without the flag. Going back from 0
    // lands on 9 either way.
    if (v >= entryCount) v = wrapToHeadEntries ? saveAndLoadEntries() : 0;
    if (v < 0) v = entryCount - 1;
    setValue(static_cast<float>(v));
    tellListener(this);
}

CMouseEventResult KxOptionMenu::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (swallowRelease) {
        swallowRelease = false;
        return kMouseEventHandled;
    }
    if (scrollDragging) {
        scrollDragging = false;
        scrollBar->onMouseUp(where, buttons, pointerIndex);
        return kMouseEventHandled;
    }
    if (isOpen && listRect.pointInside(where)) {
        if (chosen) return kMouseEventHandled;
        int row = rowAt(where.y);
        // rowAt() gives -1 in the top padding. If the first entry is a keepOpen one, a release
        // there still counts as row 0: with list top 100 and paddingTop 4, y = 102 does.
        if (row < 0 && entryCount > 0 && entries[0].keepOpen &&
            where.y <= listRect.top + paddingTop + rowHeight() - 1)
            row = 0;
        if (row < 0) return kMouseEventHandled;
        current = row;
        CControl::setValue(static_cast<float>(row));
        const KxOptionMenuEntryInfo& e = entries[row];
        if (e.heading || e.submenu != nullptr || !e.enabled) return kMouseEventHandled;
        // Copied before valueChanged, since a listener that rebuilds the entries would leave `e`
        // dangling.
        const bool keep = e.keepOpen;
        valueChanged(this);
        chosen = !keep;
        if (!keep) root()->close();
        return kMouseEventHandled;
    }
    // Reached by a release outside an open list or on a closed menu. Stepping back takes
    // precedence if both options are set.
    if (stepBackOnClick) stepValue(false, false);
    else if (stepOnClick) stepValue(true, false);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult KxOptionMenu::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (inMouseDown) return kMouseEventHandled;
    if (rootMenu != nullptr) return rootMenu->onMouseMoved(where, buttons, pointerIndex);
    if (scrollDragging && (buttons & kAnyButton)) {
        const float before = scrollPosition;
        scrollBar->onMouseMoved(where, buttons, pointerIndex);
        if (before != scrollPosition) listControl->invalid();
    }
    // Ends the drag even if the release itself was not delivered here.
    if (!(buttons & kAnyButton)) scrollDragging = false;
    return kMouseEventHandled;
}

void KxOptionMenu::onMouseCancelled(unsigned) {
    scrollDragging = false;
    looseFocus();
    setDirty(true);
}

void KxOptionMenu::nextEntry(CDrawContext*) {
    int v = kxTruncInt(getValue()) + 1;
    if (v >= entryCount) v = 0;
    setValue(static_cast<float>(v));
    // Calls the listener directly, so unlike tellListener() it does not set `notifying` and
    // update() is not held off meanwhile.
    if (listener != nullptr) listener->valueChanged(this);
}

void KxOptionMenu::prevEntry(CDrawContext*) {
    int v = kxTruncInt(getValue()) - 1;
    if (v < 0) v = entryCount - 1;
    setValue(static_cast<float>(v));
    if (listener != nullptr) listener->valueChanged(this);
}

// ---- wheel ----

bool KxOptionMenu::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (isOpen) {
        if (listRect.pointInside(where) && scrollBar->visible) {
            const int hidden = entryCount - visibleRows();
            // With no hidden rows there is nothing to scroll, and the next step would divide by
            // zero.
            if (hidden != 0) {
                const float h = static_cast<float>(hidden);
                // Multiplying by the hidden rows turns the position into rows, so each wheel unit
                // moves 0.4 of a row. With 20 hidden rows, position 0.5 and distance 1 the result
                // is (10 - 0.4) / 20 = 0.48.
                scrollPosition = kxHoldIn((scrollPosition * h - 0.4f * distance) / h, 0.0f, 1.0f);
                listControl->invalid();
                if (frame != nullptr) frame->setDirty(true);
            }
            return true;
        }
        return rootMenu != nullptr && rootMenu->onWheel(where, distance, buttons);
    }
    const std::int64_t now = static_cast<std::int64_t>(getCurrentMilliSecond());
    if (has(menuPresetStepping)) {
        if (!has(menuSubfolders) || distance == 0.0f) return false;
        if (now - wheelStampStepping < kWheelStepMilliseconds) return false;
        wheelStampStepping = now;
        // Here a negative distance means the next preset, whereas in the plain mode below a
        // positive one raises the value.
        changePreset(distance < 0.0f);
        return true;
    }
    if (now - wheelStampPlain < kWheelStepMilliseconds) return false;
    wheelStampPlain = now;
    int v = kxTruncInt(getValue()) + (distance > 0.0f ? 1 : -1);
    // Wraps to the first row after the head entries, as the step buttons do.
    if (v >= entryCount) v = saveAndLoadEntries();
    if (v < 0) v = entryCount - 1;
    setValue(static_cast<float>(v));
    if (listener != nullptr) listener->valueChanged(this);
    setDirty(true);
    return true;
}

// ---- reporting ----

void KxOptionMenu::tellListener(CControl* sender) {
    if (listener == nullptr) return;
    // While this is set update() returns at once, so a tick caused by the listener cannot change
    // the value it is reading.
    notifying = true;
    listener->valueChanged(sender);
    notifying = false;
}

// Meeting point for several senders: the scroll bar, buttons told apart by tag, a submenu, and
// this menu itself. A submenu must carry the same tag as this menu, or it is handled as a button.
void KxOptionMenu::valueChanged(CControl* sender) {
    if (sender == nullptr) return;
    if (frame != nullptr) infoHideTime = frame->clock + frame->infoExitDelay;
    if (sender == scrollBar) {
        listControl->setDirty(true);
        return;
    }
    const long senderTag = sender->getTag();
    if (senderTag != tag) {
        const float senderValue = sender->getValue();
        switch (senderTag) {
        case kTagNext:
        case kTagPrevious:
            // The buttons act when their value returns to 0, so one press makes one step.
            if (senderValue != 0.0f) return;
            if (boundValue != nullptr) {
                // Takes over the bound value first, so the step starts from the real position and
                // not from a stale one.
                const int bound = kxTruncInt(kxPollBound(boundValue));
                if (current != bound) setValue(static_cast<float>(bound));
            }
            if (has(menuPresetStepping)) {
                changePreset(senderTag == kTagNext);
                return;
            }
            stepValue(senderTag == kTagNext, true);
            return;
        case kTagStepA:
        case kTagRandom:
            if (senderValue == 0.0f) {
                // A report code, not a position: current stays where it is.
                CControl::setValue(static_cast<float>(senderTag));
                tellListener(this);
            } else if (senderTag == kTagRandom && senderValue == 1.0f) {
                changePresetRandom(-1, false);
            }
            return;
        case 0:
            listControl->setDirty(true);
            return;
        default:
            KxMSGBOX("%s", "unknown value in KxOptionMenu::valueChanged : val:");
            return;
        }
    }
    auto* submenu = sender != this ? dynamic_cast<KxOptionMenu*>(sender) : nullptr;
    if (sender == this) {
        if (has(menuFolder) && has(menuSubfolders)) {
            // Rows up to the head entries are reported, later ones just cause a redraw. With 2
            // head entries, values 0 to 2 reach the listener and 3 does not.
            if (getValue() < static_cast<float>(1 + saveAndLoadEntries())) tellListener(this);
            setDirty(true);
            return;
        }
        if (has(menuSelectFolderEntry)) {
            tellListener(this);
            setDirty(true);
            return;
        }
    }
    if (has(menuSubfolders)) {
        // The path comes from the menu in which the choice was made; chosenPath and chosenName are
        // kept here, in the menu that reports. If getFilePath fails, both keep their earlier
        // contents.
        KxOptionMenu* from = submenu != nullptr ? submenu : this;
        char path[kPathCapacity];
        if ((from->flags & menuFiles) && from->getValue() > 0.0f) {
            if (from->getFilePath(path, "")) {
                chosenPath = path;
                chosenName = getFileNameWithoutExtension(chosenPath);
            }
            // From here on the value is a report code, not a row, and is set through CControl for
            // that reason: 1 or 2 for a file, one more than the head entries for the other case.
            CControl::setValue(has(menuSelectFolderEntry) ? 2.0f : 1.0f);
        } else {
            if (from->getFilePath(path, extension.c_str())) {
                chosenPath = path;
                chosenName = getFileNameWithoutExtension(chosenPath);
            }
            CControl::setValue(static_cast<float>(1 + saveAndLoadEntries()));
            if (from->flags & menuFiles) from->CControl::setValue(kReportFolderRequest);
        }
        if (has(menuMarkPreset)) {
            // Keeps one mark across the cascade: the other submenus lose theirs, then the row
            // whose submenu was opened gets it.
            for (int i = 0; i < entryCount; ++i)
                if (entries[i].submenu != nullptr && entries[i].submenu != submenu) entries[i].submenu->markedIndex = -1;
            markedIndex = openSubmenuIndex;
        }
    } else if (has(menuAbsoluteValue)) {
        if (submenu != nullptr) {
            CControl::setValue(submenu->getValue() + static_cast<float>(getAbsoluteIndex(submenu)));
        } else {
            // Counts entries as if all submenus were unfolded in place. With a plain row, a
            // submenu of 5 and another plain row, choosing the last gives 1 + 5 = 6.
            int before = 0;
            for (int i = 0; i < current && i < entryCount; ++i)
                before += entries[i].submenu != nullptr ? entries[i].submenu->entryCount : 1;
            CControl::setValue(static_cast<float>(before));
        }
    }
    // Submenus with files or with menuReportSubmenu are passed on as the sender themselves; for
    // others the listener sees this menu, with the value set above.
    const bool reportSender =
        submenu != nullptr && (submenu->flags & (menuFiles | menuReportSubmenu)) != 0;
    tellListener(reportSender ? sender : this);
    setDirty(true);
}

// ---- drag and drop ----

namespace {
bool droppedFile(CDragContainer* drag, std::string& path) {
    if (drag == nullptr) return false;
    long bytes = 0, type = 0;
    // Takes the first file in the container and ignores the rest; an empty path counts as no file.
    for (void* item = drag->first(bytes, type); item != nullptr; item = drag->next(bytes, type))
        if (type == CDragContainer::kFile) {
            path = static_cast<const char*>(item);
            return !path.empty();
        }
    return false;
}
} // namespace

void KxOptionMenu::onDragEnter(CDragContainer* drag, const CPoint&) {
    std::string path;
    if (has(menuAcceptsDrop) && droppedFile(drag, path)) drag->setAccepted(true);
}

bool KxOptionMenu::onDrop(CDragContainer* drag, const CPoint&) {
    std::string path;
    if (!has(menuAcceptsDrop) || !droppedFile(drag, path)) return false;
    // droppedPath is filled just for the length of the listener call, so a listener that needs it
    // later must copy it.
    droppedPath = path;
    CControl::setValue(kReportDropped);
    tellListener(this);
    droppedPath.clear();
    return true;
}
