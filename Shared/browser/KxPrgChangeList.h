// The 128 MIDI program slots of the preset database as a scrollable list of
// rows "1" to "128", each with the name of the preset it holds. A preset
// dragged out of the result list and dropped on a row is loaded into that
// slot; a row dragged onto another exchanges the two slots; a click reports the
// slot (the control's value) to the listener. Every change of a slot opens an
// undo step first and asks the host to refresh its program names after.
// Main (editor) thread only.
#pragma once

#include "KxBrowserRows.h"
#include "KxControl.h"
#include "KxPresetResultList.h"

#include <cstdint>

class KxPresetBrowserView;
class KxPresetStorage;
class KxUndoManager;

class KxPrgChangeList : public KxControl {
public:
    static constexpr int kSlots = 128;

    // [main thread] database and browser are not owned; browser may be null
    // (rows of 14 pixels, nothing dragged in, no undo).
    KxPrgChangeList(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxPresetStorage* database,
                    KxPresetBrowserView* browser);
    ~KxPrgChangeList() override;

    // [main thread] "drop": loads the preset dragged out of the result list into
    // the slot under the pointer. Answers 1 to every message.
    CMessageResult notify(CBaseObject* sender, const char* message) override;
    int ypixtoindex(int y) const;
    unsigned relToAbs(float value) const;
    float absToRel(int row) const;
    long getVirtualHeight() override;
    virtual void doSetup() {}

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointer) override;
    void onMouseCancelled(unsigned pointer) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    // [main thread] While a preset or a slot is dragged over the list, scrolls
    // it a row per tick when the pointer holds on its first or last row.
    void update(CDrawContext* context) override;

    long rowHeight() const;
    int visibleRows() const;
    int firstVisibleRow() const;

    KxRowPainter rowPainter = nullptr;
    void* userData = nullptr;
    std::int32_t pressedRow = 0;
    std::int32_t dragState = 0; // 0 after a press, 2 once the pointer moved
    KxPresetStorage* database;
    KxPresetBrowserView* browser;
    std::int32_t draggedSlot = -1;
    std::int32_t pressedSlot = -1;
    CPoint mouseDownPoint;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* selectionLeft = nullptr;
    CBitmap* selectionMiddle = nullptr;
    CBitmap* selectionRight = nullptr;
    KxPictureFont* numberFont = nullptr; // the slot numbers; names use pictureFont
    float scrollValue = 0.0f;
    std::int32_t selectedRow = -1; // a slot, drawn with the selection bar
    std::int32_t dropRow = -1;     // a slot, framed in red while a preset is dragged over it
    bool mouseActive = false;

private:
    kxrows::RowScroll scrollRows() const;
    // The slot under a frame point, or -1 when no slot's row holds it.
    int slotAt(const CPoint& where) const;
    // The browser's undo manager; none without browser.
    KxUndoManager* browserUndo() const;
    void openUndoStep();
    void refreshHost();
    void drawRow(CDrawContext* context, int slot, const CRect& rect);
};
