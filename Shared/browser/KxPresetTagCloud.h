// The preset browser's tag cloud: every tag of the database as a word, larger
// the more presets carry it. A click on a word selects or deselects its tag;
// the presets carrying every selected tag go to the result list and the cloud
// then shows only the tags among them, counted over them. After each layout
// the words glide from their old places to their new ones over 19 ticks, and
// the word under the pointer pulses. Main (editor) thread only.
#pragma once

#include "KxControl.h"
#include "KxTagInfo.h"

#include <cstdint>
#include <vector>

class CBitmap;
class CFontDesc;
class KxPictureFont;
class KxPresetBrowserView;
class KxPresetStorage;

class KxPresetTagCloud : public KxControl {
public:
    // One entry of the draw list.
    struct KxTagInfoToDraw {
        std::int32_t tag = 0;    // position of the word in the tag list
        std::uint64_t count = 0; // what the layouts sort by
        std::int32_t level = 0;  // size level, 4 the largest
    };
    using DrawList = std::vector<KxTagInfoToDraw>;

    static constexpr int kLevels = 5;
    static constexpr std::int32_t kMoveTicks = 19;

    // [main thread] database and browser are not owned; browser may be null
    // (no result list to fill, layout variant 0). The tag list stays empty
    // until initalSetup.
    KxPresetTagCloud(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxPresetStorage* database,
                     KxPresetBrowserView* browser);
    ~KxPresetTagCloud() override;

    // [main thread] One word per database tag, in database order; the draw
    // list, whose entries name words, is emptied with it.
    void initalSetup();
    // [main thread] Applies the tag selection to the words and the result list;
    // callers relayout afterwards.
    void applyFilter();
    // [main thread] These store what they are given and relayout in layout mode 0 or 1.
    void setCloudPicFont(KxPictureFont* f0, KxPictureFont* f1, KxPictureFont* f2, KxPictureFont* f3,
                         KxPictureFont* f4);
    void setFont_Col_Sizes(CFontDesc* font, CColor colour, int s0, int s1, int s2, int s3, int s4);
    void updateCloud();
    void updateTags() {}
    void setupFolderView() {}
    virtual void doSetup() {}

    // Layouts (KxPresetTagCloudLayouts.cpp) [main thread].
    // Rows by size level around one centred head word.
    void setupListView();
    // Fills row with the entries from it on that fit into width; it ends on
    // the last entry taken (one before the row when none fitted). Answers the
    // width left over.
    int collectTags(DrawList& row, DrawList::iterator& it, DrawList::iterator& end, int width, KxPictureFont* font);
    // Spreads the laid-out words toward the control's edges.
    void tryToExpand();
    // Rings of words around the head word; nothing in the browser selects it.
    void setupTextSpiral();

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointer) override;
    void onMouseCancelled(unsigned pointer) override;

    // Level heights: the cloud font's glyph height in picture-font mode (the
    // size when that font is missing), else the size.
    int levelHeight(int level) const;
    // A word's width: with font its measured width, else 15 pixels a character.
    static int wordWidth(const std::string& word, const KxPictureFont* font);

    KxPresetStorage* database;
    KxPresetBrowserView* browser;
    // Fonts and bitmaps belong to whoever builds the browser.
    KxPictureFont* cloudFonts[kLevels] = {};
    KxPictureFont* selectedFontLarge = nullptr; // a selected word at level 4
    KxPictureFont* selectedFont = nullptr;      // selected words at levels 0..3
    std::int32_t sizes[kLevels] = {};
    CBitmap* capLeftLarge = nullptr; // beside a selected word at level 4
    CBitmap* capRightLarge = nullptr;
    CBitmap* capLeft = nullptr; // beside selected words at the other levels
    CBitmap* capRight = nullptr;
    std::vector<KxTagInfo> tagList;
    DrawList drawList;
    std::int32_t selectedCount = 0;
    std::int32_t countdown = 0;
    std::int32_t layoutMode = 0;
    std::int32_t hoveredTag = -1;
    std::int32_t pulsePhase = 0;
    bool usePictureFonts = true;
    float scrollValue = 0.0f; // the browser's cloud scroll bar is bound to it

private:
    void relayout();
    // The first visible word, in tag-list order, whose rectangle holds p
    // (edges included); -1 for none.
    int wordAt(const CPoint& p) const;
    bool selected(const KxTagInfoToDraw& entry) const;
    // The word of a draw entry whose tag is a valid position.
    KxTagInfo& wordOf(const KxTagInfoToDraw& entry) { return tagList[static_cast<size_t>(entry.tag)]; }
    // Draw list ordered by count, selected tags first.
    void sortForLayout();
    // Places the entries first .. last side by side from x on, each as wide as
    // collectTags measured it, h high, at level.
    void placeRow(DrawList::iterator first, DrawList::iterator last, int x, int top, int h, int level);
    // relative is taken from the control's top-left corner.
    void place(KxTagInfoToDraw& entry, CRect relative, int level);
    void drawCaps(CDrawContext* context, const CRect& r, int level);
};

// The cloud whose tag list MyDataSortalpha reads; setupListView sets it.
extern KxPresetTagCloud* spThis;

// True when a's count is larger than b's.
bool MyDataSortPredicate(const KxPresetTagCloud::KxTagInfoToDraw& a, const KxPresetTagCloud::KxTagInfoToDraw& b);
// True when a's word in spThis's tag list sorts before b's (bytewise).
bool MyDataSortalpha(const KxPresetTagCloud::KxTagInfoToDraw& a, const KxPresetTagCloud::KxTagInfoToDraw& b);
