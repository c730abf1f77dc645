/*
 * Builds and runs the preset browser: a result list on the left, and on the right a description
 * screen or program list above a tag cloud that a smart list can replace. Controls report to
 * valueChanged by tag, which sorts, switches panels, starts the list actions or passes a chosen
 * preset on to the browser's own listener. Tag and author selections and the program slots live in
 * the database that the child views also receive. Each update also looks at both lists for a
 * running drag and moves a floating label with the pointer.
 */
#include "KxPresetBrowserView.h"

#include "CBitmap.h"
#include "KxBrowserRows.h"
#include "KxButton.h"
#include "KxDisplay.h"
#include "KxFrame.h"
#include "KxPluginBase.h"
#include "KxPresetDescriptionScreen.h"
#include "KxPresetResultList.h"
#include "KxPresetStorage.h"
#include "KxPresetTagCloud.h"
#include "KxPrgChangeList.h"
#include "KxScrollbarX.h"
#include "KxSmartListView.h"
#include "KxUndoManager.h"
#include "VstKeyCode.h"

#include <algorithm>

KxPresetBrowserView::KxPresetBrowserView(CRect size, CControlListener* listener, int tag, KxFrame* frame,
                                         KxPresetStorage* database_, bool buildChildren)
    : KxViewContainer(size, listener, tag, frame), database(database_) {
    // Without buildChildren none of the child controls are created here, which is why the other
    // methods test each child pointer before using it.
    if (buildChildren) build();
}

KxPresetBrowserView::~KxPresetBrowserView() { kxdesc::deleteChildrenQuietly(*this); }

void KxPresetBrowserView::build() {
    drawFlags = kKxDrawBackColor;
    const int w = static_cast<int>(size.getWidth());
    const int h = static_cast<int>(size.getHeight());
    // All positions come from quarters of the width. At 800 by 520, q is 200 and half is 250: the
    // result list is 380 wide with its scrollbar at x 380, the right side starts at x 400, and the
    // tag cloud begins at y 260, below the 240 high description screen.
    const int q = w / 4;
    const int half = (h - 20) / 2;

    resultList = new KxPresetResultList(CRect(0, 0, 2 * q - 20, h - 20), this, kTagResultList, frame, database, this);
    addControl(resultList, 0, 20);
    resultList->setResult(nullptr);
    resultList->doSetup();

    // The list has to exist first, because the scrollbar is given its scrollValue and then points
    // back to it through scrolledView.
    resultScrollbar = new KxScrollbarX(CRect(0, 0, 20, h - 20), this, kTagResultBar, frame, resultList->scrollValue,
                                       resultList->scrollValue);
    resultScrollbar->scrolledView = resultList;
    addControl(resultScrollbar, 2 * q - 20, 20);

    tagCloud = new KxPresetTagCloud(CRect(0, 0, 2 * q - 5, half), this, kTagCloud, frame, database, this);
    addControl(tagCloud, 2 * q, half + 10);
    tagCloud->initalSetup();
    tagCloud->applyFilter();

    auto* cloudBar =
        new KxScrollbarX(CRect(0, 0, 20, half), this, kTagCloudBar, frame, tagCloud->scrollValue, tagCloud->scrollValue);
    cloudBar->scrolledView = tagCloud;
    addControl(cloudBar, 4 * q - 20, half + 10);

    dragDisplayFlag = false;

    descriptionScreen = new KxPresetDescriptionScreen(CRect(0, 0, 2 * q - 5, half - 10), this, kTagScreen, frame,
                                                      this, database);
    descriptionScreen->doSetup();
    addControl(descriptionScreen, 2 * q, 20);

    // The program list takes the same rectangle as the description screen;
    // swapProgramListAndScreen switches between the two.
    prgChangeList = new KxPrgChangeList(CRect(0, 0, 2 * q - 5, half - 10), this, kTagPrgChangeList, frame, database,
                                        this);
    addControl(prgChangeList, 2 * q, 20);

    addControl(new KxButton(CRect(0, 0, 70, 15), this, kTagClose, frame, "CLOSE", false, 0), 2 * q, 0);
    addControl(new KxButton(CRect(0, 0, 70, 15), this, kTagPrgList, frame, "PrgList", false, 1), 2 * q + 80, 0);

    dragDisplay = new KxDisplay(CRect(0, 0, 120, 20), this, kTagDragDisplay, frame);
    addControl(dragDisplay, 0, 0);
    dragDisplay->setVisible(false);
    dragDisplay->fontColor = kGreenCColor;
    dragDisplay->setstr("hallo");
    // The label travels with the pointer, so it must not take the mouse events meant for the lists
    // beneath it.
    dragDisplay->setMouseEnabled(false);
}

long KxPresetBrowserView::rowHeightOf(const KxPresetBrowserView* browser) {
    constexpr long kDefaultRowHeight = 14;
    // The result is at least 1 even for a rowHeight of 0 or less, because update divides by it.
    return browser != nullptr ? std::max(static_cast<long>(browser->rowHeight), 1L) : kDefaultRowHeight;
}

void KxPresetBrowserView::setValueOfTag(int tag, float value) {
    // A tag without a control is passed over, so callers can run through a whole group of buttons
    // even where build has created none of them.
    if (KxControl* c = getControlByTag(tag)) {
        c->setValue(value);
        c->setDirty();
    }
}

void KxPresetBrowserView::valueChanged(CControl* control) {
    const long tag = control != nullptr ? control->getTag() : -1;
    // The load, save, fill and close buttons act when their value has gone back to 0, so a press
    // that sets another value does not start the action.
    const bool released = control != nullptr && control->getValue() == 0.0f;
    switch (tag) {
    case kTagScreen: lastAction = 1; break;
    case kTagResultList:
        lastAction = 2;
        // The result list sends the chosen index as its control value. It is stored before the
        // listener is called, so that the listener finds the new choice in chosenIndex.
        chosenIndex = static_cast<std::int32_t>(control->getValue());
        if (getListener() != nullptr) getListener()->valueChanged(this);
        break;
    case kTagSortName:
    case kTagSortAuthor:
    // The sort tags must stay consecutive, since the distance from kTagSortName is the column
    // number: 0 for the name.
    case kTagSortRating: sortBy(static_cast<int>(tag - kTagSortName)); break;
    case kTagPrgList:
        sortBy(0);
        swapProgramListAndScreen();
        break;
    case kTagLoadList:
        if (released) loadProgramList();
        break;
    case kTagSaveList:
        if (released) saveProgramList();
        break;
    case kTagFillList:
        if (released) fillProgramList();
        break;
    case kTagShowCloud: showCloud(); break;
    case kTagShowTags:
    case kTagShowAuthors:
    case kTagShowFolders: showSmartList(static_cast<int>(tag)); break;
    case kTagReset: resetFilter(); break;
    case kTagClose:
        if (released) close(control);
        break;
    default: break;
    }
    if (resultList != nullptr) resultList->setDirty();
    setDirty();
}

void KxPresetBrowserView::sortBy(int column) {
    if (resultList == nullptr) return;
    // Choosing the current column again turns the direction round; another column takes over the
    // direction in use. The comparison therefore has to come before sortColumn is set.
    if (column == sortColumn) resultList->sortDirection = !resultList->sortDirection;
    for (int t = kTagSortName; t <= kTagSortRating; ++t) setValueOfTag(t, t - kTagSortName == column ? 1.0f : 0.0f);
    sortColumn = column;
    resultList->sortList(resultList->sortDirection, true);
}

void KxPresetBrowserView::swapProgramListAndScreen() {
    if (prgChangeList == nullptr || descriptionScreen == nullptr || database == nullptr) return;
    if (prgChangeList->isVisible()) {
        prgChangeList->setVisible(false);
        // The current preset may have changed while the program list was showing, so the screen is
        // given it anew.
        descriptionScreen->setCurrentPresetID(database->current);
    } else {
        descriptionScreen->setVisible(false);
        prgChangeList->setVisible(true);
    }
    invalid();
}

void KxPresetBrowserView::showCloud() {
    setValueOfTag(kTagShowCloud, 1.0f);
    for (int t = kTagShowTags; t <= kTagShowFolders; ++t) setValueOfTag(t, 0.0f);
    if (tagCloud != nullptr) {
        tagCloud->setVisible(true);
        tagCloud->applyFilter();
        tagCloud->updateCloud();
    }
    if (smartList != nullptr) smartList->setVisible(false);
}

void KxPresetBrowserView::showSmartList(int reportingTag) {
    // Lights just the reporting button. This needs the cloud, tags, authors and folders tags to
    // follow one another without other tags between them.
    for (int t = kTagShowCloud; t <= kTagShowFolders; ++t) setValueOfTag(t, t == reportingTag ? 1.0f : 0.0f);
    if (tagCloud != nullptr) tagCloud->setVisible(false);
    if (smartList == nullptr) return;
    smartList->setValue(-1.0f);
    // The mode is the distance from kTagShowTags, so that button gives 0. It is set before
    // setupTagMap so that the map is built for the new mode.
    smartList->mode = reportingTag - kTagShowTags;
    smartList->setupTagMap();
    smartList->setResult(nullptr);
    smartList->setVisible(true);
}

void KxPresetBrowserView::close(CControl* button) {
    looseFocus();
    setVisible(false);
    // The button disappears from under the pointer, so its hover state is cleared here and it does
    // not still count as hovered when the browser is shown again.
    if (auto* b = dynamic_cast<KxButton*>(button)) b->hover = false;
}

void KxPresetBrowserView::setFont_Col_Sizes(CFontDesc* font, CColor colour, int s0, int s1, int s2, int s3,
                                            int s4) {
    if (tagCloud != nullptr) tagCloud->setFont_Col_Sizes(font, colour, s0, s1, s2, s3, s4);
}

namespace {

void ready(CBitmap* bitmap) {
    if (bitmap != nullptr) bitmap->checkInitialization();
}

} // namespace

void KxPresetBrowserView::rebuild() {
    if (tagCloud != nullptr) {
        tagCloud->initalSetup();
        // Only the panel in use is filtered again. The hidden one can wait, because showCloud and
        // showSmartList refresh theirs when they bring it up.
        if (tagCloud->isVisible()) {
            tagCloud->applyFilter();
            tagCloud->updateCloud();
        } else if (smartList != nullptr) {
            smartList->setupTagMap();
            smartList->applyFilter();
        }
        for (CBitmap* b : {tagCloud->capLeftLarge, tagCloud->capRightLarge, tagCloud->capLeft, tagCloud->capRight})
            ready(b);
    }
    if (smartList != nullptr)
        for (CBitmap* b : {smartList->stripeBitmap, smartList->separatorBitmap, smartList->highlightLeft,
                           smartList->highlightMiddle, smartList->highlightRight})
            ready(b);
    if (prgChangeList != nullptr)
        for (CBitmap* b : {prgChangeList->stripeBitmap, prgChangeList->selectionLeft, prgChangeList->selectionMiddle,
                           prgChangeList->selectionRight})
            ready(b);
    if (resultList != nullptr)
        for (CBitmap* b : {resultList->stripeBitmap, resultList->selectionLeft, resultList->selectionMiddle,
                           resultList->selectionRight, resultList->ratingBitmap})
            ready(b);
}

void KxPresetBrowserView::resetFilter() {
    if (tagCloud != nullptr)
        for (const auto& entry : tagCloud->drawList)
            if (entry.tag >= 0 && static_cast<size_t>(entry.tag) < tagCloud->tagList.size())
                tagCloud->tagList[static_cast<size_t>(entry.tag)].visible = true;
    if (database != nullptr) {
        // The selections are cleared before the applyFilter calls below, so that neither panel
        // filters by the old choice.
        for (unsigned i = 0; i < database->tagCount; ++i) database->tagList[i].selected = false;
        for (unsigned i = 0; i < database->authorCount; ++i) database->authorList[i].selected = false;
    }
    if (smartList != nullptr) {
        smartList->applyFilter();
        smartList->setValue(-1.0f);
    }
    if (tagCloud != nullptr) {
        tagCloud->applyFilter();
        tagCloud->updateCloud();
    }
    if (frame != nullptr) frame->invalidRect(size);
}

// Answers whether the label should follow the pointer, and shows or hides it on the way. A drag
// from the result list goes before one from the program list, and -1 stands for no drag. The text
// is set only when the label appears, so it stays the same for the whole drag.
bool KxPresetBrowserView::followDrag() {
    const int entry = resultList != nullptr ? resultList->draggedEntry : -1;
    const int slot = prgChangeList != nullptr ? prgChangeList->draggedSlot : -1;
    if (dragDisplay == nullptr) return false;
    if (entry >= 0 && dragDisplayFlag) {
        if (!dragDisplay->isVisible()) {
            dragDisplay->setVisible(true);
            if (database != nullptr && static_cast<unsigned>(entry) < database->presetCount)
                dragDisplay->setstr(database->presets[static_cast<size_t>(entry)].displayName.c_str());
        }
        return true;
    }
    if (slot < 0 || !dragDisplayFlag || database == nullptr) {
        // Reached when no drag is left to follow. The visibility test makes the hiding and the
        // redraw of the whole browser happen once, not on every update.
        if (dragDisplay->isVisible()) {
            dragDisplay->setVisible(false);
            if (frame != nullptr) frame->invalidRect(size);
        }
        return false;
    }
    if (!dragDisplay->isVisible()) {
        dragDisplay->setVisible(true);
        if (slot < KxMidiPrgList::kSlots)
            dragDisplay->setstr(database->midiPrgList.slots[static_cast<size_t>(slot)].name.c_str());
    }
    return true;
}

void KxPresetBrowserView::update(CDrawContext* context) {
    CPoint pointer;
    if (frame != nullptr) frame->getCurrentMouseLocation(pointer);
    if (followDrag()) {
        setControlPositionAbsolut(pointer, kTagDragDisplay);
        // Marking the view dirty during a drag asks for a further update, which lets the label
        // keep up with the pointer.
        setDirty();
    }
    if (dragDisplay != nullptr && dragDisplay->isVisible() && prgChangeList != nullptr) {
        const CRect& list = prgChangeList->getViewSize();
        // Only the horizontal position is tested here; a pointer above the list is caught by
        // rowAt, which then answers -1.
        if (pointer.x >= list.left && pointer.x <= list.right) {
            const long h = rowHeightOf(this);
            const int row = kxrows::rowAt(pointer.y, list.top, h);
            const int hidden = std::max(0, KxPrgChangeList::kSlots - static_cast<int>(list.getHeight() / h));
            if (row >= 0 && row < KxPrgChangeList::kSlots) {
                // The view row plus the rows scrolled away gives the slot: with h 14, a pointer 30
                // below the top is on row 2, and a scrollValue of 0.5 over 108 hidden rows adds
                // 54, so the drop row is 56. A result past the last slot leaves dropRow as it was.
                const int drop = row + static_cast<int>(prgChangeList->scrollValue * static_cast<float>(hidden));
                if (drop < KxPrgChangeList::kSlots) prgChangeList->dropRow = drop;
            }
        }
    }
    // The base class runs last, so it already works with the label's new position and the new drop
    // row.
    KxViewContainer::update(context);
}

long KxPresetBrowserView::onKeyDown(VstKeyCode& key) {
    if (key.virt != VKEY_BACK && key.virt != VKEY_DELETE) return 0;
    if (prgChangeList == nullptr || !prgChangeList->isVisible() || database == nullptr) return 0;
    // As an unsigned number a row of -1 becomes 4294967295, so the single test against 127 refuses
    // both no selection and rows past the end.
    const auto row = static_cast<unsigned>(prgChangeList->selectedRow);
    if (row > 127 || !database->midiPrgList.hasPrg(static_cast<int>(row))) return 0;
    // The snapshot has to be taken before the slot is emptied, or undo could not bring the preset
    // back. Coming after the hasPrg test, it adds no undo step for an empty slot.
    if (undoManager != nullptr) undoManager->createUndo(&database->midiPrgList);
    database->midiPrgList.clearEntry(static_cast<int>(row));
    setDirty();
    if (frame != nullptr && frame->effect != nullptr) frame->effect->updateDisplay();
    return 1;
}

long KxPresetBrowserView::onKeyUp(VstKeyCode& /*key*/) { return 1; }
