/*
 * Shows one preset's description in child controls and carries edits made there back into the
 * database. A table describes the children; their reports arrive in valueChanged, which routes by
 * tag number and first copies a menu's choice into the field beside it, so the edit methods read
 * their text from the fields. An author or tag edit takes the preset out of the index under its
 * old name, changes the description, writes the file, enters the new name and then refreshes the
 * smart list and, for tags, the cloud. The kxdesc helpers work on any container holding children
 * with the same tag numbers, so the save dialog uses them too.
 */
#include "KxPresetDescriptionScreen.h"

#include "CKitGlobals.h"
#include "KxBrowserRows.h"
#include "KxButton.h"
#include "KxDisplay.h"
#include "KxEditorBase.h"
#include "KxFrame.h"
#include "KxMessageBox.h"
#include "KxOptionMenu.h"
#include "KxPresetBrowserView.h"
#include "KxPresetStorage.h"
#include "KxPresetTagCloud.h"
#include "KxSmartListView.h"
#include "KxStrings.h"
#include "KxTextEdit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// ratingMenu differs from menu in two ways: it shows its current entry instead of a fixed label,
// and its entries are added once, in makeChild.
enum class Kind { display, field, menu, ratingMenu, button };

// text is the label of a display, button or plain menu and null for the other kinds; x and y are
// the place inside the screen.
struct ChildSpec {
    int tag;
    Kind kind;
    const char* text;
    int width, x, y;
};

// In the order the screen builds them; every child is 15 pixels high.
constexpr ChildSpec kChildren[] = {
    {1, Kind::display, "PresetName", 55, 0, 14},   {0, Kind::display, "Invalid", 100, 60, 14},
    {4, Kind::display, "Author", 55, 0, 40},       {3, Kind::field, nullptr, 100, 55, 40},
    {2, Kind::menu, "<<", 20, 155, 40},            {15, Kind::display, "Tag", 55, 0, 66},
    {11, Kind::field, nullptr, 100, 55, 66},       {7, Kind::menu, "<<", 20, 155, 66},
    {16, Kind::display, "Tag", 55, 0, 92},         {12, Kind::field, nullptr, 100, 55, 92},
    {8, Kind::menu, "<<", 20, 155, 92},            {17, Kind::display, "Tag", 55, 0, 118},
    {13, Kind::field, nullptr, 100, 55, 118},      {9, Kind::menu, "<<", 20, 155, 118},
    {18, Kind::display, "Tag", 55, 0, 144},        {14, Kind::field, nullptr, 100, 55, 144},
    {10, Kind::menu, "<<", 20, 155, 144},          {5, Kind::display, "Rating", 55, 0, 170},
    {6, Kind::ratingMenu, nullptr, 100, 55, 170},  {24, Kind::button, "UPDATE", 100, 55, 196},
    {100, Kind::display, "Folder", 165, 0, 222},
};

// The menu's value goes into the description's rating as it is, and back again, so reordering
// these entries would change what stored ratings show.
constexpr const char* kRatings[] = {"*", "**", "***", "****", "*****"};
// The show-update children of tags 1 to 4, when the owner adds them.
constexpr int kShowUpdateOfTag[] = {27, 28, 25, 26};
// These two are compared with the smart list's mode: an edit drops the list's selection only if
// the list is showing the kind of entry that was edited.
constexpr int kAuthorMode = 1;
constexpr int kTagMode = 0;

// The rectangle starts at 0, 0 because addControl is given the position. The caller hands the new
// control to the container, which deletes it later.
KxControl* makeChild(const ChildSpec& c, CControlListener* listener, KxFrame* frame) {
    const CRect r(0, 0, c.width, 15);
    switch (c.kind) {
    case Kind::display: {
        auto* d = new KxDisplay(r, listener, c.tag, frame, c.text, false);
        d->fontColor = kWhiteCColor;
        return d;
    }
    case Kind::field: return new KxTextEdit(r, listener, c.tag, frame, nullptr, 0);
    case Kind::button: return new KxButton(r, listener, c.tag, frame, c.text, false, 0);
    case Kind::menu:
    case Kind::ratingMenu: {
        const bool rating = c.kind == Kind::ratingMenu;
        auto* m = new KxOptionMenu(r, listener, c.tag, frame, c.text, rating ? menuShowsCurrent : 0);
        m->font = gSystemFont;
        m->fontSize = 16;
        m->fontColor = kWhiteCColor;
        m->fontSpace = 0.0f;
        if (rating)
            for (const char* stars : kRatings) m->addEntry(stars, -1, false, nullptr, false);
        return m;
    }
    }
    // Reached only by a Kind without a case above; a new kind needs one, or doSetup would add a
    // null control.
    return nullptr;
}

// A missing database or current preset counts as the placeholder as well, so after a false result
// database->current can be dereferenced.
bool isPlaceholder(const KxPresetStorage* database) {
    return database == nullptr || database->current == nullptr || database->current == &database->placeholder;
}

// slot must be 0 to 3, as nothing checks it. The pointer leads into d itself, so writing through
// it changes the description.
std::string* tagSlot(KxPresetDescription& d, int slot) {
    std::string* slots[] = {&d.tag1, &d.tag2, &d.tag3, &d.tag4};
    return slots[slot];
}

} // namespace

namespace kxdesc {

// Menus are looked up by tag and skipped when absent, so a panel may hold some of them or none.
// The rating menu is not touched.
void fillMenus(KxViewContainer& panel, const KxPresetStorage* database) {
    if (database == nullptr) return;
    if (auto* authors = dynamic_cast<KxOptionMenu*>(panel.getControlByTag(KxPresetDescriptionScreen::kTagAuthorMenu))) {
        authors->removeAllEntry();
        for (unsigned i = 0; i < database->authorCount; ++i)
            authors->addEntry(database->authorList[i].name.c_str(), -1, false, nullptr, false);
    }
    // Pointers are sorted rather than the names, which leaves the database's tag list in its own
    // order; other code refers to its entries by position or name. They are valid only while that
    // list is unchanged, here until the menus are filled.
    std::vector<const std::string*> names;
    names.reserve(database->tagCount);
    for (unsigned i = 0; i < database->tagCount; ++i) names.push_back(&database->tagList[i].name);
    std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    for (int t = 0; t < 4; ++t) {
        auto* menu = dynamic_cast<KxOptionMenu*>(panel.getControlByTag(KxPresetDescriptionScreen::kTagFirstTagMenu + t));
        if (menu == nullptr) continue;
        menu->removeAllEntry();
        for (const std::string* name : names) menu->addEntry(name->c_str(), -1, false, nullptr, false);
    }
}

// Menus and fields are paired by their distance from the first tag: menu 8 gives 8 - 7 + 11 = 12,
// the second tag's field.
void menuChoiceToField(KxViewContainer& panel, int menuTag) {
    int fieldTag = -1;
    if (menuTag == KxPresetDescriptionScreen::kTagAuthorMenu) fieldTag = KxPresetDescriptionScreen::kTagAuthorField;
    else if (menuTag >= KxPresetDescriptionScreen::kTagFirstTagMenu && menuTag < KxPresetDescriptionScreen::kTagFirstTagMenu + 4)
        fieldTag = menuTag - KxPresetDescriptionScreen::kTagFirstTagMenu + KxPresetDescriptionScreen::kTagFirstTagField;
    auto* menu = dynamic_cast<KxOptionMenu*>(panel.getControlByTag(menuTag));
    auto* field = dynamic_cast<KxTextEdit*>(panel.getControlByTag(fieldTag));
    if (menu == nullptr || field == nullptr) return;
    char text[KxOptionMenu::kPathCapacity] = {0};
    // A negative result means no current entry, and the field then keeps its text.
    if (menu->getCurrent(text, true) < 0) return;
    field->setText(text);
}

void releaseKeys(KxFrame* frame) {
    if (frame != nullptr && frame->getKxEditor() != nullptr) frame->getKxEditor()->grabAllKeys(false);
}

void rebuildCloud(KxPresetTagCloud* cloud) {
    if (cloud == nullptr) return;
    cloud->initalSetup();
    cloud->applyFilter();
    cloud->updateCloud();
    cloud->setDirty();
}

void deleteChildrenQuietly(KxViewContainer& panel) {
    for (KxCtrlPos* child : panel.getChildren()) {
        if (child->control == nullptr) continue;
        child->control->setListener(nullptr);
        // The field wraps an inner text edit with a listener pointer of its own; clearing just the
        // outer one would leave the inner one able to report during deletion.
        if (auto* field = dynamic_cast<KxTextEdit*>(child->control)) field->textEdit.setListener(nullptr);
    }
    // Deletion starts after the loop has silenced the whole panel, so no child is deleted while a
    // sibling can still report.
    panel.removeAll();
}

} // namespace kxdesc

KxPresetDescriptionScreen::KxPresetDescriptionScreen(CRect size, CControlListener* listener, int tag, KxFrame* frame,
                                                     KxPresetBrowserView* browser_, KxPresetStorage* database_)
    : KxViewContainer(size, listener, tag, frame), browser(browser_), database(database_) {}

KxPresetDescriptionScreen::~KxPresetDescriptionScreen() { kxdesc::deleteChildrenQuietly(*this); }

// To be called once: a second call would add a second set of children with the same tags.
void KxPresetDescriptionScreen::doSetup() {
    drawFlags = kKxDrawNoBackground;
    for (const ChildSpec& c : kChildren) addControl(makeChild(c, this, frame), c.x, c.y);
    // Has to follow the loop, since the menus are found by tag among the children just added.
    updateMenuEntries();
    setVisible(false);
}

void KxPresetDescriptionScreen::updateMenuEntries() { kxdesc::fillMenus(*this, database); }

// Whether input is allowed depends on database->current, not on d, so the database's current
// preset must be set before this call.
void KxPresetDescriptionScreen::setCurrentPresetID(KxPresetDescription* d) {
    if (d == nullptr) return;
    if (auto* name = dynamic_cast<KxDisplay*>(getControlByTag(kTagName)))
        name->setstr(kxrows::shownName(d->displayName).c_str());
    // texts and fields are paired by position: index 2 is tag2 and goes into field 12.
    const std::string* texts[] = {&d->author, &d->tag1, &d->tag2, &d->tag3, &d->tag4};
    const int fields[] = {kTagAuthorField, 11, 12, 13, 14};
    const bool placeholder = isPlaceholder(database);
    for (int i = 0; i < 5; ++i) {
        if (auto* field = dynamic_cast<KxTextEdit*>(getControlByTag(fields[i]))) {
            field->setText(texts[i]->c_str());
            field->setMouseEnabled(!placeholder);
        }
    }
    if (KxControl* rating = getControlByTag(kTagRatingMenu)) rating->setValue(static_cast<float>(d->rating));
    setVisible(true);
    // Runs after the screen itself is shown, so the menus' hidden state at the placeholder is the
    // one that stands.
    for (const int menu : {int{kTagAuthorMenu}, 7, 8, 9, 10, int{kTagRatingMenu}})
        if (KxControl* c = getControlByTag(menu)) c->setVisible(!placeholder);
    invalid();
}

// The pointer belongs to the field's text edit. Callers copy it into a string at once, before any
// refresh can change the field; a missing field reads as empty text.
const char* KxPresetDescriptionScreen::fieldText(int tag) {
    auto* field = dynamic_cast<KxTextEdit*>(getControlByTag(tag));
    return field != nullptr ? field->textEdit.getText() : "";
}

void KxPresetDescriptionScreen::showUpdateChild(int tag) {
    if (browser == nullptr || !browser->showUpdate) return;
    if (KxControl* c = getControlByTag(tag)) c->setVisible(true);
}

void KxPresetDescriptionScreen::rewrite(KxPresetDescription& cur) {
    // The indexes and menus follow the description in memory either way; the
    // user learns that the file still holds the old one.
    if (!database->updatePreset(&cur))
        KxMSGBOX("the description of %s could not be written to its file", cur.displayName.c_str());
}

// A menu choice takes the same path as typing: for menu 9 the text goes into field 13, then
// editTag runs with slot 2. The shortcut and the finished update return early and leave the key
// grab as it is, because the shortcut may just have opened the author field for typing.
void KxPresetDescriptionScreen::valueChanged(CControl* control) {
    if (isPlaceholder(database) || control == nullptr) return;
    KxPresetDescription& cur = *database->current;
    const int tag = static_cast<int>(control->getTag());
    switch (tag) {
    case kTagAuthorMenu: kxdesc::menuChoiceToField(*this, tag); [[fallthrough]];
    case kTagAuthorField: editAuthor(cur); break;
    case kTagRatingMenu: editRating(cur); break;
    case 7: case 8: case 9: case 10:
        kxdesc::menuChoiceToField(*this, tag);
        editTag(cur, tag - kTagFirstTagMenu);
        break;
    case 11: case 12: case 13: case 14: editTag(cur, tag - kTagFirstTagField); break;
    case kTagAuthorShortcut: authorShortcut(control->getValue()); return;
    case kTagUpdate:
        // The button acts when its value is back at 0; a report with another value only releases
        // the keys.
        if (control->getValue() != 0.0f) break;
        authorForResult();
        return;
    default: break;
    }
    kxdesc::releaseKeys(frame);
}

void KxPresetDescriptionScreen::editAuthor(KxPresetDescription& cur) {
    const std::string text = fieldText(kTagAuthorField);
    showUpdateChild(kTagShowUpdateAuthor);
    // Must come before the assignment below: the call gets nothing but the description, so the old
    // author has to be still in it.
    const bool removed = database->removeAuthorPreset(&cur);
    cur.author = text;
    rewrite(cur);
    const bool added = database->addTagToAuthorList(cur.index, text.c_str());
    KxSmartListView* smart = browser != nullptr ? browser->smartList : nullptr;
    if (smart != nullptr) {
        smart->setupTagMap();
        // The selected row may stand for another author, or none, once the map is rebuilt, so the
        // selection is dropped before the list is filtered again.
        if (removed && smart->mode == kAuthorMode) smart->setValue(-1.0f);
        smart->setResult(nullptr);
    }
    if (browser != nullptr) browser->setDirty();
    // Refilling the menus is left out when neither index call reported a change.
    if (added || removed) updateMenuEntries();
}

void KxPresetDescriptionScreen::editTag(KxPresetDescription& cur, int slot) {
    std::string text = fieldText(kTagFirstTagField + slot);
    showUpdateChild(kShowUpdateOfTag[slot]);
    // A reference into cur, not a copy: assigning to it below is what changes the description, so
    // the comparisons and the removal need to come first.
    std::string& old = *tagSlot(cur, slot);
    bool shared = false;
    for (int other = 0; other < 4; ++other)
        if (other != slot && *tagSlot(cur, other) == old) shared = true;
    // Another slot still holding the old name keeps the preset under it.
    const bool removed = !shared && database->removeTagPreset(&cur, old);
    // Folded before it is stored, so the description, the file and the index get the same
    // spelling: without keepCase "Warm" is stored and indexed as "WARM".
    if (!database->keepCase) text = kx_ToUpper(text);
    old = text;
    rewrite(cur);
    const bool added = database->addTagToList(cur.index, text.c_str(), false);
    KxSmartListView* smart = browser != nullptr ? browser->smartList : nullptr;
    if (smart != nullptr) {
        smart->setupTagMap();
        if (removed && smart->mode == kTagMode) smart->setValue(-1.0f);
        smart->setResult(nullptr);
    }
    if (browser != nullptr) {
        // The cloud is built from the tags, so it is rebuilt here but not after an author edit.
        kxdesc::rebuildCloud(browser->tagCloud);
        browser->setDirty();
    }
    if (added) updateMenuEntries();
}

void KxPresetDescriptionScreen::editRating(KxPresetDescription& cur) {
    KxControl* menu = getControlByTag(kTagRatingMenu);
    if (menu == nullptr) return;
    const int r = static_cast<int>(menu->getValue());
    // Choosing the rating the preset already has ends here and spares a file write.
    if (r == cur.rating) return;
    cur.rating = r;
    rewrite(cur);
    if (browser != nullptr) browser->setDirty();
}

// At value 0 the author menu opens at its own top left corner. With another value the menu closes
// and a left click is simulated on the corner of the author field, so the user can type a name
// instead.
void KxPresetDescriptionScreen::authorShortcut(float value) {
    auto* menu = dynamic_cast<KxOptionMenu*>(getControlByTag(kTagAuthorMenu));
    if (menu == nullptr) return;
    CPoint corner(menu->getViewSize().left, menu->getViewSize().top);
    if (value == 0.0f) {
        menu->open(nullptr, corner, nullptr, false);
        return;
    }
    menu->close();
    if (auto* field = dynamic_cast<KxTextEdit*>(getControlByTag(kTagAuthorField))) {
        CPoint where(field->getViewSize().left, field->getViewSize().top);
        field->onMouseDown(where, kLButton, 0);
    }
}

void KxPresetDescriptionScreen::authorForResult() {
    // Only the database in memory: no file is written and the author index is
    // left as it is.
    const std::string text = fieldText(kTagAuthorField);
    // The result may still hold indices from before the database was refilled; those beyond
    // presetCount are passed over.
    for (const unsigned p : database->result)
        if (p < database->presetCount) database->presets[p].author = text;
}
