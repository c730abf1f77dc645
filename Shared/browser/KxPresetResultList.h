// The preset browser's result table: one row per listed preset with its name,
// author and rating, sorted by the browser's sort column. It keeps the selected
// preset in view, reports a chosen preset to its listener (its value is the
// chosen preset's index) and lets a preset be dragged out onto the
// program-change list. Main (editor) thread only.
#pragma once

#include "KxBrowserRows.h"
#include "KxControl.h"

#include <cstdint>
#include <vector>

class KxPresetBrowserView;
class KxPresetStorage;

// A row painter that replaces the list's own row drawing: the row rectangle,
// the text "empty", the row number, the row's flags and the owner's data.
using KxRowPainter = void (*)(CDrawContext* context, CRect* row, const char* text, int rowNumber, int* flags,
                              void* userData);

// Row flags handed to a row painter.
enum KxRowFlags : int {
    kKxRowFirst = 1,     // the first visible row
    kKxRowLast = 2,      // the last row, or a row that reaches below the view
    kKxRowExtra = 4,     // the extra row without preset
    kKxRowWithExtra = 16 // with kKxRowLast: the list has the extra row
};

class KxPresetResultList : public KxControl {
public:
    // [main thread] database and browser are not owned; browser may be null
    // (rows of 14 pixels, the name column, layout 0, no program-change list).
    KxPresetResultList(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxPresetStorage* database,
                       KxPresetBrowserView* browser);
    ~KxPresetResultList() override;

    // [main thread] Lists list (all presets when null), sorted by the browser's
    // column in the current direction, scrolled to the top; the selected preset
    // stays selected where it lands.
    void setResult(std::vector<unsigned>* list);
    // [main thread] Sorts the result by the browser's column; with
    // keepSelection the selected preset stays selected (and in view).
    void sortList(bool ascending, bool keepSelection);
    // [main thread] With 36 presets or more, scrolls the selection five rows
    // below the top (as far as the rows allow).
    void scrollselectedToMiddle();
    int ypixtoindex(int y) const;
    unsigned relToAbs(float value) const;
    float absToRel(int row) const;
    long getVirtualHeight() override;
    // The selection's row within the view, or -20000 for a selection not below
    // the result size.
    int getSelectedPresetPosition() const;
    virtual void doSetup() {}

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointer) override;
    void onMouseCancelled(unsigned pointer) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;

    // Geometry: the row height, rows in view, result size and first visible row.
    long rowHeight() const;
    int visibleRows() const;
    int resultSize() const;
    int firstVisibleRow() const;

    KxRowPainter rowPainter = nullptr;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* selectionLeft = nullptr;
    CBitmap* selectionMiddle = nullptr;
    CBitmap* selectionRight = nullptr;
    CBitmap* ratingBitmap = nullptr; // one image per rating, each one row high, stacked
    KxPresetStorage* database;
    KxPresetBrowserView* browser;
    void* userData = nullptr;
    CPoint mouseDownPoint;
    std::int32_t pressedRow = 0;
    std::int32_t dragState = 0;          // 0 after a press, 2 once a drag started
    std::int32_t draggedEntry = -1;      // the preset being dragged
    std::int32_t pressedPreset = -1;     // the preset under the press
    float scrollValue = 0.0f;            // the browser's scroll bar is bound to it
    bool sortDirection = true;           // ascending
    bool mouseActive = false;
    bool extraRow = false;               // one more row, without preset, after the result

private:
    int rowCount() const { return resultSize() + (extraRow ? 1 : 0); }
    // The result's rows in the view, as the scroll value measures them.
    kxrows::RowScroll scrollRows() const;
    // A release that is a click: chooses the preset of the row under where.
    void clickAt(const CPoint& where);
    void drawRow(CDrawContext* context, int row, const CRect& rect);
};

// Sort comparators over g_presetStorage's presets: true when a goes before b.
bool sortAlphaUp(unsigned a, unsigned b);
bool sortAlphaDown(unsigned a, unsigned b);
bool sortAuthorUp(unsigned a, unsigned b);
bool sortAuthorDown(unsigned a, unsigned b);
bool sortRatingUp(unsigned a, unsigned b);
bool sortRatingDown(unsigned a, unsigned b);
