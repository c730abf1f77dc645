// The preset browser's plain list beside the tag cloud: a grid of cells, one
// per tag (mode 0), author (1) or folder (2) of the database, each showing its
// name and a count. In tag mode cells select tags and the result list shows
// the presets carrying all of them; in author and folder mode one cell is
// chosen (the control's value) and the result list shows its presets.
// Main (editor) thread only.
#pragma once

#include "KxControl.h"
#include "KxTagInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class CBitmap;
class KxPresetBrowserView;
class KxPresetStorage;

class KxSmartListView : public KxControl {
public:
    // [main thread] database and browser are not owned; browser may be null
    // (rows of 14 pixels, text offset 0, layout variant 0, no result list).
    KxSmartListView(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxPresetStorage* database,
                    KxPresetBrowserView* browser);
    ~KxSmartListView() override;

    // [main thread] The entries of the current mode.
    void setupTagMap();
    // [main thread] Mode 0: the tag selection, counted and handed to the
    // result list; modes 1 and 2: setResult(nullptr).
    void applyFilter();
    // [main thread] Hands the current choice to the result list; a list given
    // only marks this list and the result list dirty.
    void setResult(std::vector<std::string>* list);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointer) override;

    // Cell geometry: rows per column (0 when the control is lower than a row),
    // columns and the cell of entry i.
    long rowHeight() const;
    int rowsPerColumn() const;
    int columns() const;
    CRect cellOf(int i) const;

    KxPresetStorage* database;
    KxPresetBrowserView* browser;
    std::vector<KxTagInfo> entries;
    std::string selectedName; // the author or folder chosen in modes 1 and 2
    std::int32_t mode = 0;    // 0 tags, 1 authors, 2 folders
    // Set by the browser's builder; not owned.
    CBitmap* stripeBitmap = nullptr;
    CBitmap* separatorBitmap = nullptr;
    CBitmap* highlightLeft = nullptr;
    CBitmap* highlightMiddle = nullptr;
    CBitmap* highlightRight = nullptr;

private:
    bool highlighted(int i) const;
    void markDirty();
};

// True when a's name sorts before b's (bytewise).
bool MyTagDataSortalpha(const KxTagInfo& a, const KxTagInfo& b);
// Adds one to the count of every entry named t1, t2, t3 or t4 (once per entry).
void raiseCount(std::vector<KxTagInfo>& entries, std::string& t1, std::string& t2, std::string& t3, std::string& t4);
