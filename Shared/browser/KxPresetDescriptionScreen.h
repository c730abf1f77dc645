// The browser's description panel: the name, author, four tags and rating of
// the database's current preset, with menus offering the authors and tags the
// database already knows. Every edit is written into the preset file at once,
// the database's tag and author indexes follow it, and the browser's tag cloud
// and smart list are refreshed. Built hidden; shown by setCurrentPresetID.
// Everything here runs on the main (editor) thread.
#pragma once

#include "CControl.h"
#include "KxViewContainer.h"

class KxPresetBrowserView;
class KxPresetDescription;
class KxPresetStorage;
class KxPresetTagCloud;

class KxPresetDescriptionScreen : public KxViewContainer, public CControlListener {
public:
    // The children's tags.
    enum Tag : int {
        kTagName = 0,
        kTagAuthorMenu = 2,
        kTagAuthorField = 3,
        kTagRatingMenu = 6,
        kTagFirstTagMenu = 7,  // 7 .. 10 for tags 1 .. 4
        kTagFirstTagField = 11, // 11 .. 14 for tags 1 .. 4
        kTagAuthorShortcut = 19,
        kTagUpdate = 24,
        kTagShowUpdateAuthor = 30,
        kTagFolder = 100,
    };

    // [main thread] browser and database are not owned.
    KxPresetDescriptionScreen(CRect size, CControlListener* listener, int tag, KxFrame* frame,
                              KxPresetBrowserView* browser, KxPresetStorage* database);
    ~KxPresetDescriptionScreen() override;

    void valueChanged(CControl* control) override;
    // [main thread] Builds the children, fills the menus and hides the screen.
    virtual void doSetup();

    // [main thread] The author menu lists the database's authors in their
    // order, the tag menus its tags sorted bytewise.
    void updateMenuEntries();
    // [main thread] Shows d (nothing for none); at the placeholder the fields
    // take no input and the menus are hidden.
    void setCurrentPresetID(KxPresetDescription* d);

    KxPresetBrowserView* browser;
    KxPresetStorage* database;

private:
    void editAuthor(KxPresetDescription& cur);
    void editTag(KxPresetDescription& cur, int slot);
    void editRating(KxPresetDescription& cur);
    void authorShortcut(float value);
    void authorForResult();
    // Writes cur's description into its file; a failure is told to the user.
    void rewrite(KxPresetDescription& cur);
    void showUpdateChild(int tag);
    const char* fieldText(int tag);
};

// What the description screen and the save dialog share.
namespace kxdesc {

// [main thread] Empties the author menu (tag 2) and the tag menus (7 to 10)
// that panel holds and fills them from database.
void fillMenus(KxViewContainer& panel, const KxPresetStorage* database);
// [main thread] The current entry of menu menuTag (2 or 7 to 10) into its
// field (3 or 11 to 14); nothing for another tag or no current entry.
void menuChoiceToField(KxViewContainer& panel, int menuTag);
// [main thread] The editor that owns frame stops grabbing all keys.
void releaseKeys(KxFrame* frame);
// [main thread] The cloud's words rebuilt and refiltered, laid out again in
// its list modes and redrawn.
void rebuildCloud(KxPresetTagCloud* cloud);
// [main thread] Deletes panel's children after taking itself away as their
// listener: a child still editing when it is deleted reports its last edit,
// and the panel's listener part is gone by the time the container part
// would delete them.
void deleteChildrenQuietly(KxViewContainer& panel);

} // namespace kxdesc
