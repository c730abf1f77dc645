// The pop-up menu control of the widget library. Closed, it shows a text (its
// current entry, a title, or a bound preset name); clicked, it opens a list of
// entries over the editor, with cascading submenus and a scroll bar when the
// list does not fit. Folder menus list the files of a folder (one submenu per
// sub-folder) behind up to four head entries and step through preset files.
// Every choice is reported through the kit value and the listener.
//
// The class is split by concern: the entry model (KxOptionMenu.cpp), the open
// list and its mouse, wheel and reporting (KxOptionMenuList.cpp), folder menus
// and preset stepping (KxOptionMenuFolders.cpp) and drawing
// (KxOptionMenuDraw.cpp). Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"
#include "KxOptionMenuEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBitmap;
class KxMenuHelper;
class KxOptionMenu;
class KxPictureFont;
class KxResizableBackground;
class KxScrollbarY;

// Behaviour bits of a menu (the constructor's last argument).
inline constexpr unsigned long long menuHidden = 0x1ull;
inline constexpr unsigned long long menuShowsCurrent = 0x2ull;
inline constexpr unsigned long long menuFolder = 0x8ull;
inline constexpr unsigned long long menuSelectFolderEntry = 0x10ull;
inline constexpr unsigned long long menuSubfolders = 0x20ull;
inline constexpr unsigned long long menuPresetStepping = 0x40ull;
inline constexpr unsigned long long menuSaveEntry = 0x80ull;
inline constexpr unsigned long long menuHeadingEntry = 0x100ull;
inline constexpr unsigned long long menuRecentList = 0x200ull;
inline constexpr unsigned long long menuOpenOnHover = 0x400ull;
inline constexpr unsigned long long menuLoadEntry = 0x800ull;
inline constexpr unsigned long long menuGenerated = 0x1000ull;
inline constexpr unsigned long long menuNumbered = 0x2000ull;
inline constexpr unsigned long long menuAlignLeft = 0x4000ull;
inline constexpr unsigned long long menuArrowLeft = 0x8000ull;
inline constexpr unsigned long long menuAcceptsDrop = 0x40000ull;
inline constexpr unsigned long long menuAbsoluteValue = 0x80000ull;
inline constexpr unsigned long long menuAlignRight = 0x100000ull;
inline constexpr unsigned long long menuNoHoverBar = 0x200000ull;
inline constexpr unsigned long long menuBracketed = 0x400000ull;
inline constexpr unsigned long long menuSkinned = 0x800000ull;
inline constexpr unsigned long long menuFiles = 0x2000000ull;
inline constexpr unsigned long long menuCurrentColor = 0x4000000ull;
inline constexpr unsigned long long menuReportSubmenu = 0x8000000ull;
inline constexpr unsigned long long menuMarkPreset = 0x10000000ull;
inline constexpr unsigned long long menuAlignMode3 = 0x20000000ull;
inline constexpr unsigned long long menuFitWidth = 0x40000000ull;
inline constexpr unsigned long long menuHideExtensions = 0x80000000ull;

// Told when a menu's list opens and closes (a button lights meanwhile).
class KxOptionMenuExtraCallBack {
public:
    virtual ~KxOptionMenuExtraCallBack() = default;
    virtual void onMenuOpen(KxOptionMenu* menu) = 0;
    virtual void onMenuClose(KxOptionMenu* menu) = 0;
};

class KxOptionMenu : public KxControl, public CControlListener {
public:
    static constexpr int kMaxTextEntries = 1024;
    static constexpr int kGrowStep = 32;
    static constexpr std::size_t kPathCapacity = 1024; // caller buffers of file paths
    // Tags of the step buttons a menu listens to, and their report values.
    static constexpr long kTagNext = 10051, kTagPrevious = 10052, kTagStepA = 10053, kTagRandom = 10054;
    static constexpr float kReportDropped = 5.0f, kReportFolderRequest = 100.0f;
    // Wheel steps of closed menus closer than this are refused.
    static constexpr std::int64_t kWheelStepMilliseconds = 330;

    KxOptionMenu(CRect size, CControlListener* listener, long tag, KxFrame* frame, const char* text,
                 unsigned long long flags);
    ~KxOptionMenu() override;

    // ---- the entry model ----
    void valueChanged(CControl* sender) override;
    virtual bool addEntries(std::vector<std::string> names, const char* extension, bool inAdditionalFolder);
    virtual bool addEntries(std::vector<std::string> names);
    virtual bool addEntry(KxOptionMenu* submenu, const char* text, bool inAdditionalFolder = false);
    virtual bool addEntry(const char* text, int position = -1, bool heading = false, int* outIndex = nullptr,
                          bool inAdditionalFolder = false);
    virtual bool addEntryData(const char* text, int position, int data);
    virtual int getCurrent(char* out = nullptr, bool absolute = true);
    virtual bool setCurrent(int index, bool absolute = true);
    virtual bool setCurrent(const char* text);
    virtual KxOptionMenuEntryInfo* getEntry(int index);
    virtual bool getEntry(int index, char* out);
    virtual bool getEntry(int index, std::string& out);
    virtual bool setEntry(int index, char* text);
    virtual bool removeEntry(int index);
    virtual bool removeAllEntry();
    virtual int getNbEntries() const { return entryCount; }
    virtual int getIndex(const char* text);
    virtual int getIndexNoExtension(const char* name);
    virtual bool checkEntry(int index, bool on);
    virtual bool enableEntry(int index, bool on);
    virtual bool checkEntryAlone(int index);
    virtual bool isCheckEntry(int index);
    virtual bool getFilePath(char* out, const char* extension);
    virtual void selectCallBack(int kind, int index, int subIndex, std::string path, std::string name);
    virtual void getFont(char* name, int* size, CColor* listColor, CColor* textColor);

    // NaN counts as 0; current follows a whole, non-negative value, held to the entries.
    void setValue(float v) override;
    void addMenu(KxControl* menu) override { linkedMenu = menu; }
    void setAdditionalID(long id) override { additionalId = id; }
    void setAdditionalIDOffset(long offset) override { additionalIdOffset = offset; }
    long getAdditionalID() override { return additionalId; }
    long getAdditionalIDOffset() override { return additionalIdOffset; }
    long getVirtualHeight() override;
    CRect getSizeDirect() const override;
    bool isTypeOf(const char* type) const override;

    KxOptionMenu* getSubMenu(int index);
    KxOptionMenuUserEntry* getUserEntry(int index);
    int getUserData(int index);
    bool addUserEntryData(char* text, int position, KxOptionMenuUserEntry* data);
    bool hasSubmenu() const;
    int getFirstValidIndex() const;
    int getAbsoluteIndex(KxOptionMenu* submenu);
    bool getSubmenuStack(KxOptionMenu* target, std::vector<int>& path);
    int searchEntry(const char* text);
    void fillByVector(std::vector<std::string>& names);
    void copyGuiSetinngs(KxOptionMenu* target);
    bool doAllocate(int more);

    // ---- the open list ----
    void open(CDrawContext* context, CPoint& where, CRect* area, bool placeLeft);
    void close();
    void showModal(KxModalMode mode, CPoint* where = nullptr, long id = 0, CRect* area = nullptr,
                   bool placeLeft = false) override;
    bool prepareMenu();
    void update(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;
    void looseFocus() override;
    void nextEntry(CDrawContext* context);
    void prevEntry(CDrawContext* context);
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    bool checkUpdate(const CRect& rect) const override;
    void setViewSize(CRect rect) override;
    using CView::setViewSize;

    // ---- folder menus and preset stepping ----
    void ScanFolder(const char* path, const char* extension, int layer, bool rebuild);
    void doPathCheck(const char* filePath, const char* extension);
    bool getFileName(char* out);
    void changePreset(bool next);
    void changePresetRandom(int folder, bool notify);

    // ---- drawing ----
    void drawOpen(CDrawContext* context);
    void drawList(CDrawContext* context, const CRect& textRect, int hover, bool unused);
    void draw(CDrawContext* context) override;

    // Row geometry of the list.
    int rowHeight() const;
    int listFontSize() const;
    int visibleRows() const;
    int firstVisibleRow() const;
    // The row under y (from the first visible row), or -1.
    int rowAt(CCoord y) const;
    // The text the closed control shows for current: an absolute current
    // counts the entries of submenus in their place; null past the last.
    const char* currentText() const;
    // The number of "Save Preset" and "Load Preset" head entries.
    int saveAndLoadEntries() const;

    unsigned long long flags;
    KxOptionMenuEntryInfo* entries = nullptr;
    int entryCount = 0;
    int capacity = 0;
    int current = 0;
    char* title = nullptr;
    char* folderPath = nullptr; // kPathCapacity bytes, only with menuFolder
    std::string additionalFolder;
    std::string extension;
    std::string droppedPath;
    std::string chosenPath = "none";
    std::string chosenName;
    std::string headerText;
    std::string headingText;
    std::string loadEntryText;
    int layer = -1;
    float* boundValue = nullptr;
    std::string* boundName = nullptr;
    std::string* boundFolderName = nullptr;
    int showFolderName = 0;
    float* randomFolderValue = nullptr;
    bool (*prepareCallback)(KxOptionMenu*, void*) = nullptr;
    void* prepareUserData = nullptr;
    void (*ownerDraw)(KxOptionMenu*, CDrawContext*, const CRect&, KxOptionMenuEntryInfo*, bool, int) = nullptr;
    KxOptionMenuExtraCallBack* extraCallBack = nullptr;
    KxControl* linkedMenu = nullptr;
    long additionalId = 0;
    long additionalIdOffset = 0;
    KxScrollbarY* scrollBar = nullptr;
    KxMenuHelper* listControl = nullptr;
    KxOptionMenu* openSubmenu = nullptr;
    KxOptionMenu* rootMenu = nullptr;
    KxOptionMenu* lastSteppedSubmenu = nullptr;
    int markedIndex = -1;
    int openSubmenuIndex = 0;
    int maxRecent = 0;
    int submenuOffsetX = 0;

    // Geometry, colours and skin.
    int paddingTop = 2, paddingBottom = 2, paddingLeft = 5, paddingRight = 0;
    int fontSizeReduction = 4, rowExtra = 0, rowGap = 0;
    int scrollBarWidth = 11, scrollBarGap = 2;
    int minWidth = 0, maxWidth = 0, maxHeight = 0, offsetX = 0, offsetY = 0;
    int bitmapAlpha = 245;
    float closedFontSpace = 0.0f;
    int closedTextOffset = 0;
    int stripCellHeight = 0;
    int hoverIndex = -1;
    float scrollPosition = 0.0f;
    float scrollVisibleFraction = 0.0f;
    CColor listBackColor;
    CColor hoverBarColor;
    CColor hoverTextColor;
    CColor frameColor;
    CColor scrollBackColor;
    CColor scrollThumbColor{0, 0, 0, 0};
    CColor currentTextColor{0, 0, 0, 0};
    CColor closedHoverColor;
    CColor closedTextColor;
    CBitmap* rowBitmap = nullptr;
    CBitmap* currentRowBitmap = nullptr;
    CBitmap* closedStrip = nullptr;
    CBitmap* headerBitmap = nullptr;
    CBitmap* arrowBitmap = nullptr;
    CBitmap* closedArrowBitmap = nullptr;
    KxResizableBackground* listBackground = nullptr; // not owned
    CFontDesc* closedFont = nullptr;
    KxPictureFont* closedPictureFont = nullptr;
    KxPictureFont* hoverPictureFont = nullptr;
    KxPictureFont* headingPictureFont = nullptr;
    bool isOpen = false;
    bool drawListFrame = false;
    bool refreshOnOpen = false;
    bool stepBackOnClick = false;
    bool stepOnClick = false;

    // List state.
    CRect listRect;
    CRect scrollRect;
    CRect updateArea; // set by the owner; redraws meeting it reach the open menu
    int listWidth = 0;
    int textWidth = 0;
    int arrowWidth = 0;
    bool inMouseDown = false;
    bool notifying = false;
    bool scrollDragging = false;
    bool chosen = false;
    bool swallowRelease = false;
    bool hoverHighlight = false;
    bool watchPrepareData = false;
    int hoverTicks = 0;

    // The random source of changePresetRandom: seeded with the time at every
    // draw over all folders (tests replace both).
    std::function<void(unsigned seed)> seedRandom;
    std::function<int()> random;

    // The wheel's two time stamps, shared by every menu of the process: one
    // for stepping through presets, one for plain menus.
    static std::int64_t wheelStampStepping;
    static std::int64_t wheelStampPlain;
    // [main thread] Forgets both stamps (tests start on a fresh clock).
    static void resetWheelThrottle();

private:
    bool has(unsigned long long bit) const { return (flags & bit) != 0; }
    bool isSeparator(int index) const;
    bool isTitle(int index) const;
    KxOptionMenu* root() { return rootMenu != nullptr ? rootMenu : this; }
    void tellListener(CControl* sender);
    void scheduleInfoHide();
    void measureWidth(int& width);
    void closeSubmenu();
    void openSubmenuAt(int row, const CPoint& pointer);
    void trackPointer();
    void hoverOpen(CPoint pointer);
    void stepValue(bool forward, bool wrapToHeadEntries);
    bool usableSubmenu(int index, int minimum) const;
    bool chooseInSubmenu(int index, int target, bool next);
    void reportFlatChoice(int index);
    void drawClosedText(CDrawContext* context, const char* text, CColor colour, unsigned align, const CRect& r);
    void addHeadEntries();
};

// The control that stands for an open list in the frame: drawing, mouse,
// wheel and focus go to its menu.
class KxMenuHelper : public KxControl {
public:
    KxMenuHelper(KxOptionMenu* menu, KxFrame* frame);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;
    void looseFocus() override;
    void addMenu(KxControl*) override {}
    void setAdditionalID(long) override {}
    void setAdditionalIDOffset(long) override {}

    KxOptionMenu* menu;
    bool unused = false;
};
