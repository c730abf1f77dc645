/*
 * Lays out the name field and save button and turns the children's reports into the dialog's own
 * value: 0 after an edit, 1 for a save. The browser gets the dialog itself as the reporting
 * control. The menu and cloud work is done by the kxdesc helpers.
 */
#include "KxPresetDesriptionSaveDialog.h"

#include "KxButton.h"
#include "KxPresetBrowserView.h"
#include "KxPresetDescriptionScreen.h"
#include "KxPresetTagCloud.h"
#include "KxTextEdit.h"

KxPresetDesriptionSaveDialog::KxPresetDesriptionSaveDialog(CRect size, CControlListener* listener, int tag,
                                                           KxFrame* frame, KxPresetStorage* database_)
    : KxViewContainer(size, listener, tag, frame), database(database_) {}

KxPresetDesriptionSaveDialog::~KxPresetDesriptionSaveDialog() { kxdesc::deleteChildrenQuietly(*this); }

void KxPresetDesriptionSaveDialog::doSetup() {
    drawFlags = kKxDrawBackColor;
    backColor = kBlueCColor;
    const int w = static_cast<int>(size.getWidth());
    const int h = static_cast<int>(size.getHeight());
    // Centred, with 10 pixels below: 35 from the bottom less its height of 25. In a dialog 300
    // wide x is (300 - 120) / 2 = 90.
    addControl(new KxButton(CRect(0, 0, 120, 25), this, kTagSave, frame, "save", false, 0), (w - 120) / 2, h - 35);
    addControl(new KxTextEdit(CRect(0, 0, 120, 25), this, kTagName, frame, nullptr, 0), (w - 120) / 2, 25);
}

void KxPresetDesriptionSaveDialog::updateMenuEntries() { kxdesc::fillMenus(*this, database); }

void KxPresetDesriptionSaveDialog::valueChanged(CControl* control) {
    // A null control becomes -1 and ends in default, so the save case can use control unchecked.
    const long tag = control != nullptr ? control->getTag() : -1;
    switch (tag) {
    case 2: case 7: case 8: case 9: case 10:
        kxdesc::menuChoiceToField(*this, static_cast<int>(tag));
        setValue(0.0f);
        break;
    case 3: case 6: case 11: case 12: case 13: setValue(0.0f); break;
    case kTagSave:
        if (control->getValue() != 0.0f) break;
        updateMenuEntries();
        // Set before the browser is called, which would otherwise still find the 0 of the last
        // edit.
        setValue(1.0f);
        if (browser != nullptr) {
            browser->valueChanged(this);
            kxdesc::rebuildCloud(browser->tagCloud);
        }
        break;
    default: break;
    }
    kxdesc::releaseKeys(frame);
}
