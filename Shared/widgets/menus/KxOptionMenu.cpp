/*
 * Builds and edits the entries of a menu together with its selection, and lets a second control
 * stand in for the open list. Entries sit in one raw array that grows in steps; the menu owns the
 * submenus and user data attached to them and deletes both on removal. Inserting and removing text
 * entries shifts the array and moves current with it, and lookups by text return indexes into that
 * same array. KxMenuHelper keeps just a pointer to its menu: its drawing goes to drawOpen() and
 * its input to the menu's own handlers, so the closed control and the open list share one state.
 */
#include "KxOptionMenu.h"

#include "CFontDesc.h"
#include "KxBoundValue.h"
#include "KxFrame.h"
#include "KxPaths.h"
#include "KxScrollbarY.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// The frame deletes the controls it registered; a menu's scroll bar, list
// control and submenus belong to the menu, which deletes each exactly once,
// whatever order they were built in.
void leaveFrameRegistry(KxControl* c) {
    if (c == nullptr || c->frame == nullptr) return;
    auto& registered = c->frame->controls;
    registered.erase(std::remove(registered.begin(), registered.end(), c), registered.end());
}
} // namespace

// The title is copied, so the caller may free text afterwards. The folder buffer is made only with
// menuFolder and starts zeroed, which reads as an empty path. The scroll bar starts hidden and has
// this menu as its listener.
KxOptionMenu::KxOptionMenu(CRect r, CControlListener* l, long t, KxFrame* f, const char* text,
                           unsigned long long menuFlags)
    : KxControl(r, l, t, f), flags(menuFlags), listBackColor(kDarkOrange), hoverBarColor(kWhiteCColor),
      hoverTextColor(kBlackCColor), frameColor(kBlackCColor), scrollBackColor(kBlackCColor),
      closedHoverColor(kKxInvalidColor), closedTextColor(kKxInvalidColor),
      seedRandom([](unsigned seed) { std::srand(seed); }), random([] { return std::rand(); }) {
    controlType = kKxOptionMenu;
    fontColor = kWhiteCColor;
    if (text != nullptr) {
        title = new char[std::strlen(text) + 1];
        std::strcpy(title, text);
    }
    if (has(menuFolder)) folderPath = new char[kPathCapacity]();
    scrollBar = new KxScrollbarY(CRect(r.right - 13, r.top + 19, r.right - 2, r.bottom - 18), this, 0, f,
                                 scrollVisibleFraction, scrollPosition);
    scrollBar->backColor = kBlackCColor;
    scrollBar->thumbColor = kWhiteCColor;
    scrollBar->zoomEnabled = false;
    scrollBar->setVisible(false);
    listControl = new KxMenuHelper(this, f);
    leaveFrameRegistry(scrollBar);
    leaveFrameRegistry(listControl);
}

KxOptionMenu::~KxOptionMenu() {
    // A list still on screen leaves the frame first, so that nothing routes
    // to it or draws it once the menu is gone.
    if (isOpen) close();
    // This deletes the submenus too, and each of them runs this same destructor for its own
    // entries.
    removeAllEntry();
    delete listControl;
    delete[] title;
    delete[] folderPath;
    delete scrollBar;
}

bool KxOptionMenu::isTypeOf(const char* type) const {
    return (type != nullptr && std::strcmp(type, "KxOptionMenu") == 0) || KxControl::isTypeOf(type);
}

// Neither of these two tests checks i, so callers pass an index below entryCount. A separator is
// exactly "-", while a title is any text that begins with "-T".
bool KxOptionMenu::isSeparator(int i) const { return entries[i].text == "-"; }
bool KxOptionMenu::isTitle(int i) const { return entries[i].text.rfind("-T", 0) == 0; }

// Growing moves the records to a new array, so a pointer taken from getEntry() does not survive
// it.
bool KxOptionMenu::doAllocate(int more) {
    if (more < 1) return true;
    auto* grown = new KxOptionMenuEntryInfo[static_cast<std::size_t>(capacity + more)];
    for (int i = 0; i < entryCount; ++i) grown[i] = std::move(entries[i]);
    delete[] entries;
    entries = grown;
    capacity += more;
    return true;
}

// On false the submenu still belongs to the caller; on true the menu owns it and deletes it with
// its entry.
bool KxOptionMenu::addEntry(KxOptionMenu* submenu, const char* text, bool inAdditionalFolder) {
    if (submenu == nullptr || text == nullptr) return false;
    leaveFrameRegistry(submenu);
    if (entryCount >= capacity) doAllocate(kGrowStep);
    KxOptionMenuEntryInfo& e = entries[entryCount];
    e = KxOptionMenuEntryInfo();
    e.submenu = submenu;
    e.text = text;
    e.inAdditionalFolder = inAdditionalFolder;
    ++entryCount;
    return true;
}

// A position outside the present entries, such as -1, appends. At kMaxTextEntries nothing changes
// and outIndex is not written.
bool KxOptionMenu::addEntry(const char* text, int position, bool heading, int* outIndex, bool inAdditionalFolder) {
    if (entryCount >= kMaxTextEntries) return false;
    if (entryCount >= capacity) doAllocate(kGrowStep);
    const int oldCount = entryCount;
    int at = entryCount;
    if (position >= 0 && position < entryCount) {
        // The shift runs from the end down, so that no entry is overwritten before it has moved.
        for (int i = entryCount; i > position; --i) entries[i] = std::move(entries[i - 1]);
        at = position;
        // The selection follows its entry: with current 1, an insertion at 0 or 1 makes it 2.
        if (current >= position) ++current;
    }
    KxOptionMenuEntryInfo& e = entries[at];
    // Starting from a fresh record leaves nothing of the entry that was shifted out of this slot.
    e = KxOptionMenuEntryInfo();
    e.text = text != nullptr ? text : "";
    e.heading = heading;
    e.inAdditionalFolder = inAdditionalFolder;
    if (outIndex != nullptr) *outIndex = at;
    ++entryCount;
    // Without a current entry, as in an empty menu, the first one becomes current.
    if (current < 0 || current > oldCount) current = 0;
    return true;
}

bool KxOptionMenu::addEntryData(const char* text, int position, int data) {
    int at = -1;
    const bool added = addEntry(text, position, false, &at, false);
    if (added) entries[at].userEntry = new KxOptionMenuUserEntryLong(data);
    return added;
}

bool KxOptionMenu::addUserEntryData(char* text, int position, KxOptionMenuUserEntry* data) {
    int at = -1;
    const bool added = addEntry(text, position, false, &at, false);
    if (added) entries[at].userEntry = data;
    else delete data; // the menu took it over either way
    return added;
}

bool KxOptionMenu::addEntries(std::vector<std::string> names) {
    for (const std::string& name : names) addEntry(name.c_str(), -1, false, nullptr, false);
    return true;
}

void KxOptionMenu::fillByVector(std::vector<std::string>& names) {
    removeAllEntry();
    // The position i is never below the present count, so each name is appended and the order of
    // names is kept.
    for (std::size_t i = 0; i < names.size(); ++i) addEntry(names[i].c_str(), static_cast<int>(i), false, nullptr, false);
}

// The buffer out needs room for kPathCapacity characters. It receives "Empty" when there is no
// entry array, and stays untouched when there is an array but current is not a valid index.
int KxOptionMenu::getCurrent(char* out, bool absolute) {
    if (entries == nullptr) {
        if (out != nullptr) std::strcpy(out, "Empty");
        current = -1;
        return -1;
    }
    if (current < 0) return -1;
    const bool inRange = current < entryCount;
    if (out != nullptr && inRange) limitedStrCpy(out, entries[current].text.c_str(), kPathCapacity);
    if (absolute) return current;
    // The relative index leaves out separators and titles: in "A", "-", "B" with current 2 it is
    // 1.
    int counted = 0;
    for (int i = 0; i < current && i < entryCount; ++i)
        if (!isSeparator(i) && !isTitle(i)) ++counted;
    return counted;
}

bool KxOptionMenu::setCurrent(int index, bool absolute) {
    if (index < 0 || index >= entryCount) return false;
    if (absolute) {
        if (isSeparator(index)) return false;
        current = index;
    } else {
        // This reverses the count in getCurrent(): in "A", "-", "B" index 1 selects entry 2. When
        // too few selectable entries exist for the index, the last entry is taken.
        int seen = -1, chosenIndex = entryCount - 1;
        for (int i = 0; i < entryCount; ++i) {
            if (isSeparator(i) || isTitle(i)) continue;
            if (++seen == index) {
                chosenIndex = i;
                break;
            }
        }
        current = chosenIndex;
    }
    setDirty(true);
    return true;
}

bool KxOptionMenu::setCurrent(const char* text) {
    const int i = getIndex(text);
    if (i < 0) return false;
    current = i;
    // The base setter is enough because current is already known; the override would derive it
    // from the float again.
    CControl::setValue(static_cast<float>(i));
    setDirty(true);
    return true;
}

// The base receives v as given, while current is derived from it: with 3 entries, 7 gives 2 and
// NaN gives 0, and -1 leaves current as it was.
void KxOptionMenu::setValue(float v) {
    CControl::setValue(v);
    const float whole = std::isnan(v) ? 0.0f : v;
    const int n = kxTruncInt(whole);
    if (n < 0) return;
    // A bound float may hold anything: current never leaves the entries.
    current = entryCount > 0 ? (n < entryCount ? n : entryCount - 1) : 0;
    setDirty(true);
}

KxOptionMenuEntryInfo* KxOptionMenu::getEntry(int index) {
    return index >= 0 && index < entryCount ? &entries[index] : nullptr;
}

// A null out only tests that the index exists. A text that does not fit into kPathCapacity with
// its terminator is refused, not cut.
bool KxOptionMenu::getEntry(int index, char* out) {
    if (index < 0 || index >= entryCount) return false;
    if (out == nullptr) return true;
    if (entries[index].text.size() > kPathCapacity - 1) return false;
    std::memcpy(out, entries[index].text.c_str(), entries[index].text.size() + 1);
    return true;
}

bool KxOptionMenu::getEntry(int index, std::string& out) {
    if (index < 0 || index >= entryCount) return false;
    out = entries[index].text;
    return true;
}

bool KxOptionMenu::setEntry(int index, char* text) {
    if (index < 0 || index >= entryCount) return false;
    if (text != nullptr) entries[index].text = text;
    return true;
}

bool KxOptionMenu::removeEntry(int index) {
    if (index < 0 || index >= entryCount) return false;
    // Both pointers are dropped before the delete, since they would otherwise still refer to the
    // deleted submenu.
    if (entries[index].submenu == openSubmenu) openSubmenu = nullptr;
    if (entries[index].submenu == lastSteppedSubmenu) lastSteppedSubmenu = nullptr;
    delete entries[index].submenu;
    delete entries[index].userEntry;
    for (int i = index; i < entryCount - 1; ++i) entries[i] = std::move(entries[i + 1]);
    --entryCount;
    // The last slot was moved down by one; resetting it leaves a single holder for each submenu
    // and user data pointer.
    entries[entryCount] = KxOptionMenuEntryInfo();
    if (entryCount == 0) current = -1;
    else if (current >= index) --current;
    return true;
}

bool KxOptionMenu::removeAllEntry() {
    // The open submenu has to be closed while it still exists, because the loop below deletes it.
    if (openSubmenu != nullptr) closeSubmenu();
    for (int i = 0; i < entryCount; ++i) {
        delete entries[i].submenu;
        delete entries[i].userEntry;
    }
    delete[] entries;
    // The null array is what makes getCurrent() answer "Empty".
    entries = nullptr;
    entryCount = 0;
    capacity = 0;
    current = -1;
    openSubmenu = nullptr;
    lastSteppedSubmenu = nullptr;
    return true;
}

// The match is exact, including case, and the first of several equal texts wins.
int KxOptionMenu::getIndex(const char* text) {
    if (text == nullptr) return -1;
    for (int i = 0; i < entryCount; ++i)
        if (entries[i].text == text) return i;
    return -1;
}

int KxOptionMenu::getIndexNoExtension(const char* name) {
    if (name == nullptr || entryCount == 0) return -1;
    // Only the entry loses its extension here, so name has to come without one.
    for (int i = 0; i < entryCount; ++i)
        if (getFileNameWithoutExtension(entries[i].text) == name) return i;
    return -1;
}

// The leading entries counted by getFirstValidIndex() are skipped, but the result is still an
// index into the whole list.
int KxOptionMenu::searchEntry(const char* text) {
    const int first = getFirstValidIndex();
    if (text == nullptr || entryCount <= first) return -1;
    for (int i = first; i < entryCount; ++i)
        if (entries[i].text == text) return i;
    return -1;
}

bool KxOptionMenu::checkEntry(int index, bool on) {
    if (index < 0 || index >= entryCount) return false;
    entries[index].checked = on;
    return true;
}

bool KxOptionMenu::enableEntry(int index, bool on) {
    if (index < 0 || index >= entryCount) return false;
    entries[index].enabled = on;
    return true;
}

bool KxOptionMenu::checkEntryAlone(int index) {
    // Tested before the loop, so that a bad index leaves the present check marks alone.
    if (index < 0 || index >= entryCount) return false;
    for (int i = 0; i < entryCount; ++i) entries[i].checked = false;
    entries[index].checked = true;
    return true;
}

bool KxOptionMenu::isCheckEntry(int index) { return index >= 0 && index < entryCount && entries[index].checked; }

void KxOptionMenu::getFont(char* name, int* size, CColor* listColor, CColor* textColor) {
    if (name != nullptr) std::strcpy(name, font != nullptr && font->getName() != nullptr ? font->getName() : "ArialMT");
    if (size != nullptr) *size = fontSize;
    if (listColor != nullptr) *listColor = listBackColor;
    if (textColor != nullptr) *textColor = fontColor;
}

long KxOptionMenu::getVirtualHeight() {
    return static_cast<long>(listRect.height()) - paddingTop - paddingBottom;
}

CRect KxOptionMenu::getSizeDirect() const {
    CRect r = size;
    // The call repeats down the chain of open submenus, so the result encloses the sizes of them
    // all.
    if (openSubmenu != nullptr) r.unite(openSubmenu->getSizeDirect());
    return r;
}

KxOptionMenu* KxOptionMenu::getSubMenu(int index) {
    return index >= 0 && index < entryCount ? entries[index].submenu : nullptr;
}

KxOptionMenuUserEntry* KxOptionMenu::getUserEntry(int index) {
    return index >= 0 && index < entryCount ? entries[index].userEntry : nullptr;
}

// A bad index, an entry without data and data of another kind all make the cast yield null and
// return 0, which looks the same as a stored 0.
int KxOptionMenu::getUserData(int index) {
    auto* data = dynamic_cast<KxOptionMenuUserEntryLong*>(getUserEntry(index));
    return data != nullptr ? data->value : 0;
}

bool KxOptionMenu::hasSubmenu() const {
    for (int i = 0; i < entryCount; ++i)
        if (entries[i].submenu != nullptr) return true;
    return false;
}

// Each of these flags stands for one entry at the front of the list: with menuSaveEntry and
// menuLoadEntry alone, the first ordinary index is 2.
int KxOptionMenu::getFirstValidIndex() const {
    return (has(menuSelectFolderEntry) ? 1 : 0) + (has(menuSaveEntry) ? 1 : 0) + (has(menuLoadEntry) ? 1 : 0) +
           (has(menuHeadingEntry) ? 1 : 0);
}

int KxOptionMenu::saveAndLoadEntries() const { return (has(menuSaveEntry) ? 1 : 0) + (has(menuLoadEntry) ? 1 : 0); }

// Counts as if the submenus were unfolded by one level, a submenu counting as its entries and not
// as itself. After one plain entry and a submenu of 3, the next submenu starts at 1 + 3 = 4. A
// submenu that is not found directly in this menu gives the total.
int KxOptionMenu::getAbsoluteIndex(KxOptionMenu* submenu) {
    int sum = 0;
    for (int i = 0; i < entryCount; ++i) {
        if (entries[i].submenu != nullptr && entries[i].submenu == submenu) return sum;
        sum += entries[i].submenu != nullptr ? entries[i].submenu->entryCount : 1;
    }
    return sum;
}

// Searches depth first and adds indexes while returning, so the innermost comes first: a target at
// entry 2 of the submenu at entry 5 gives 2, 5. Read the path backwards to walk down from this
// menu. It is not cleared first, so pass it empty.
bool KxOptionMenu::getSubmenuStack(KxOptionMenu* target, std::vector<int>& path) {
    for (int i = 0; i < entryCount; ++i) {
        KxOptionMenu* s = entries[i].submenu;
        if (s == nullptr) continue;
        if (s == target || s->getSubmenuStack(target, path)) {
            path.push_back(i);
            return true;
        }
    }
    return false;
}

void KxOptionMenu::copyGuiSetinngs(KxOptionMenu* target) {
    if (target == nullptr) return;
    target->arrowBitmap = arrowBitmap;
    target->listBackColor = listBackColor;
    target->hoverBarColor = hoverBarColor;
    target->hoverTextColor = hoverTextColor;
    target->frameColor = frameColor;
    target->scrollBackColor = scrollBackColor;
    target->scrollThumbColor = scrollThumbColor;
    target->currentTextColor = currentTextColor;
    target->fontColor = fontColor;
    target->closedPictureFont = closedPictureFont;
    target->hoverPictureFont = hoverPictureFont;
    target->headingPictureFont = headingPictureFont;
    target->fontSize = fontSize;
    target->pictureFont = pictureFont;
    target->font = font;
    target->listBackground = listBackground;
    target->drawListFrame = drawListFrame;
    target->rowExtra = rowExtra;
    target->rowGap = rowGap;
    target->scrollBarGap = scrollBarGap;
    target->scrollBarWidth = scrollBarWidth;
    // Each menu deletes its own scroll bar, so the looks are copied field by field and the pointer
    // is not shared.
    target->scrollBar->thumbColor = scrollBar->thumbColor;
    target->scrollBar->backColor = scrollBar->backColor;
    target->scrollBar->thumbTopBitmap = scrollBar->thumbTopBitmap;
    target->scrollBar->thumbMiddleBitmap = scrollBar->thumbMiddleBitmap;
    target->scrollBar->thumbBottomBitmap = scrollBar->thumbBottomBitmap;
    target->scrollBar->pressedFrames = scrollBar->pressedFrames;
}

// ---- the list control ----

KxMenuHelper::KxMenuHelper(KxOptionMenu* m, KxFrame* f) : KxControl(CRect(0, 0, 0, 0), m, -1, f), menu(m) {
    controlType = kKxMenuHelper;
}

void KxMenuHelper::draw(CDrawContext* context) {
    if (menu != nullptr) menu->drawOpen(context);
    setDirty(false);
}

CMouseEventResult KxMenuHelper::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    // Without a menu the press is reported as not handled.
    return menu != nullptr ? menu->onMouseDown(where, buttons, pointerIndex) : kMouseEventNotHandled;
}

CMouseEventResult KxMenuHelper::onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) {
    return menu != nullptr ? menu->onMouseUp(where, buttons, pointerIndex) : kMouseEventNotHandled;
}

CMouseEventResult KxMenuHelper::onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) {
    return menu != nullptr ? menu->onMouseMoved(where, buttons, pointerIndex) : kMouseEventNotHandled;
}

void KxMenuHelper::onMouseCancelled(unsigned pointerIndex) {
    if (menu != nullptr) menu->onMouseCancelled(pointerIndex);
}

bool KxMenuHelper::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    return menu != nullptr && menu->onWheel(where, distance, buttons);
}

void KxMenuHelper::looseFocus() {
    // Focus lost by the open list counts as focus lost by the menu itself.
    if (menu != nullptr) menu->looseFocus();
}
