// The preset browser as its lists see it: the container that holds the result
// list and the program-change list over one preset database, with the sort
// column, row height and layout variant they read, the undo manager their
// edits open steps in, and the drag display. Whoever builds the browser
// creates its children and sets these fields.
#pragma once

#include "CControl.h"
#include "KxViewContainer.h"

#include <cstdint>

class KxDisplay;
class KxPresetResultList;
class KxPresetStorage;
class KxPrgChangeList;
class KxUndoManager;

class KxPresetBrowserView : public KxViewContainer, public CControlListener {
public:
    // [main thread] The container part; the children are attached by the builder.
    KxPresetBrowserView(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxPresetStorage* database);
    ~KxPresetBrowserView() override;

    // [main thread] Every report of a child ends with the result list and the
    // browser marked dirty.
    void valueChanged(CControl* control) override;

    // [main thread] The lists' row pitch: the browser's row height (at least 1),
    // 14 without a browser.
    static long rowHeightOf(const KxPresetBrowserView* browser);

    KxPresetStorage* database;
    KxPresetResultList* resultList = nullptr; // owned as a child
    KxPrgChangeList* prgChangeList = nullptr; // owned as a child
    KxUndoManager* undoManager = nullptr;     // not owned; none: edits open no steps
    KxDisplay* dragDisplay = nullptr;         // owned as a child
    std::int32_t sortColumn = 0;              // 0 name, 1 author, 2 rating
    std::int64_t rowHeight = 14;              // the lists' row pitch
    std::int32_t textOffset = 0;              // vertical text offset of the smart list's cells
    std::int32_t layoutVariant = 0;
};
