// The preset browser: one container over a preset database holding the result
// list with its scroll bar, the tag cloud with its scroll bar, the description
// screen and the program-change list on one place, a "CLOSE" and a "PrgList"
// button and the drag display. It is the listener of all of them and turns
// their reports into filtering, sorting, loading, saving and filling of the
// MIDI program list, and closing; a chosen preset goes on to its own
// listener. The smart list and the column, program-list, cloud, list-mode and
// reset buttons are added by whoever builds the browser, under the tags below.
// Everything here runs on the main (editor) thread.
#pragma once

#include "CControl.h"
#include "KxViewContainer.h"

#include <cstdint>
#include <string>

class CFontDesc;
class KxDisplay;
class KxPresetDescriptionScreen;
class KxPresetResultList;
class KxPresetStorage;
class KxPresetTagCloud;
class KxPrgChangeList;
class KxScrollbarX;
class KxSmartListView;
class KxUndoManager;

class KxPresetBrowserView : public KxViewContainer, public CControlListener {
public:
    // The children's tags.
    enum Tag : int {
        kTagScreen = 0,
        kTagResultList = 1,
        kTagResultBar = 2,
        kTagSortName = 3,
        kTagSortAuthor = 4,
        kTagSortRating = 5,
        kTagPrgChangeList = 6,
        kTagPrgList = 8,
        kTagLoadList = 9,
        kTagSaveList = 10,
        kTagFillList = 12,
        kTagSmartList = 13,
        kTagCloud = 14,
        kTagCloudBar = 15,
        kTagShowCloud = 16,
        kTagShowTags = 17,
        kTagShowAuthors = 18,
        kTagShowFolders = 19,
        kTagReset = 20,
        kTagDragDisplay = 22,
        kTagClose = 23,
    };

    // [main thread] With build the browser fills its background and builds its
    // children; without it the builder attaches them.
    KxPresetBrowserView(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxPresetStorage* database,
                        bool build = false);
    ~KxPresetBrowserView() override;

    // [main thread] Back and Delete empty the program list's selected slot
    // (one undo step, the host told to re-read its program names); 0 for any
    // other key or when there is nothing to empty.
    long onKeyDown(VstKeyCode& key) override;
    // [main thread] 1.
    long onKeyUp(VstKeyCode& key) override;
    // [main thread] Shows the dragged preset or slot beside the pointer and
    // marks the program-list row it would drop on.
    void update(CDrawContext* context) override;

    // [main thread] Routes by the reporting child's tag; every report ends with
    // the result list and the browser marked dirty.
    void valueChanged(CControl* control) override;
    virtual void setFont_Col_Sizes(CFontDesc* font, CColor colour, int s0, int s1, int s2, int s3, int s4);
    // [main thread] Rebuilds the cloud's words and refilters the shown filter
    // view, after the database's tags changed.
    virtual void rebuild();
    virtual void doSetup() {}

    // [main thread] Clears every tag and author selection and shows all presets.
    void resetFilter();
    // [main thread] Writes the MIDI program list to path; a failed save keeps
    // the previous file and the list's name, and tells the user.
    bool saveCallback(std::string path);
    // [main thread] The program-list actions of the buttons with tags 9, 10 and 12.
    void loadProgramList();
    void saveProgramList();
    void fillProgramList();

    // [main thread] The lists' row pitch: the browser's row height (at least 1),
    // 14 without a browser.
    static long rowHeightOf(const KxPresetBrowserView* browser);

    KxPresetStorage* database;
    KxPresetResultList* resultList = nullptr;      // owned as a child
    KxPresetTagCloud* tagCloud = nullptr;          // owned as a child
    KxPresetDescriptionScreen* descriptionScreen = nullptr; // owned as a child
    KxSmartListView* smartList = nullptr;          // added by the builder
    KxPrgChangeList* prgChangeList = nullptr;      // owned as a child
    KxUndoManager* undoManager = nullptr;          // not owned; none: edits open no steps
    KxDisplay* dragDisplay = nullptr;              // owned as a child
    KxScrollbarX* resultScrollbar = nullptr;       // owned as a child
    std::int32_t lastAction = 0;                   // 1 the screen reported, 2 a preset was chosen
    std::int32_t chosenIndex = -1;                 // the result list's value when a preset was chosen
    std::int32_t sortColumn = 0;                   // 0 name, 1 author, 2 rating
    std::int64_t rowHeight = 14;                   // the lists' row pitch
    std::int32_t textOffset = 0;                   // vertical text offset of the smart list's cells
    std::int32_t layoutVariant = 0;
    bool showUpdate = true;       // the screen shows its update controls after an edit
    bool dragDisplayFlag = false; // the drag display follows a dragged entry

private:
    void build();
    void sortBy(int column);
    void showCloud();
    void showSmartList(int reportingTag);
    // The program list and the description screen take turns on their place.
    void swapProgramListAndScreen();
    void close(CControl* button);
    // Shows what is dragged and marks the drop row; true while something is dragged.
    bool followDrag();
    void setValueOfTag(int tag, float value);
};
