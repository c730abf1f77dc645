// A small panel for saving a preset with a description: a name field and a
// "save" button over a description of its own. Its author and tag menus, when
// an owner adds them, fill their fields as the description screen's do. A
// save is reported once, on release, to the browser it is given, whose tag
// cloud is then rebuilt. Everything here runs on the main (editor) thread.
#pragma once

#include "CControl.h"
#include "KxPresetDescription.h"
#include "KxViewContainer.h"

class KxPresetBrowserView;
class KxPresetStorage;

class KxPresetDesriptionSaveDialog : public KxViewContainer, public CControlListener {
public:
    enum Tag : int { kTagName = 0, kTagSave = 24 };

    // [main thread] database is not owned.
    KxPresetDesriptionSaveDialog(CRect size, CControlListener* listener, int tag, KxFrame* frame,
                                 KxPresetStorage* database);
    ~KxPresetDesriptionSaveDialog() override;

    // [main thread] Fills with the kit's blue and builds the button and the field.
    virtual void doSetup();
    void valueChanged(CControl* control) override;
    // [main thread] As the description screen's, for the menus the dialog holds.
    void updateMenuEntries();
    // [main thread] The browser the dialog reports to (not owned; none: no report).
    void setBrowser(KxPresetBrowserView* b) { browser = b; }

    KxPresetDescription description;
    KxPresetStorage* database;
    KxPresetBrowserView* browser = nullptr;
};
