/*
 * Draws a folder path read from the settings once, at construction, and lets a click replace it.
 * Both controls hold their own KxFolderSetting, whose constructor does the reading, and draw its
 * path over the background. The selector's press runs the folder dialog, then updates its own
 * copy, the settings and the listener in that order.
 */
#include "KxFolderSettingControls.h"

#include "CBitmap.h"
#include "KxFileChooser.h"
#include "KxFrame.h"
#include "KxLIB.h"
#include "KxPictureFont.h"
#include "KxPluginBase.h"
#include "KxRegistry.h"
#include "KxTextLayout.h"

#include <algorithm>
#include <cstring>

namespace {

// The background image, then the context's font set up for the text.
void beginText(KxControl& control, CDrawContext* context) {
    if (CBitmap* background = control.getBackground())
        background->draw(context, control.getViewSize(), CPoint(0, 0));
    context->setFont(control.font, control.fontSize, -1);
    context->setFontColor(control.fontColor);
}

} // namespace

KxFolderSetting::KxFolderSetting(const char* k) : key(k != nullptr ? k : "none"), path("not set") {
    KxRegistry settings(KxLIB::getApplicationName());
    char stored[KxRegistry::kTextCapacity];
    // Any answer but 1 leaves the path at "not set" from the initializer, and the uninitialized
    // buffer is then not read.
    if (settings.getkeyvalue(key.c_str(), stored, sizeof stored) == 1) path = stored;
}

KxRegPathVisualizer::KxRegPathVisualizer(CRect r, CControlListener* l, int t, KxFrame* f, const char* k)
    : KxControl(r, l, t, f), setting(k) {}

void KxRegPathVisualizer::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) return;
    if (pictureFont != nullptr) {
        if (CBitmap* background = getBackground()) background->draw(context, size, CPoint(0, 0));
        // The shortening makes a copy for display; setting.path stays whole.
        const std::string shown = cutStringReverseFolder(setting.path.c_str(), pictureFont, size);
        pictureFont->draw(context, size, shown.c_str(), 0, false, 0);
    } else {
        beginText(*this, context);
        const std::string shown = cutStringReverseFolder(setting.path.c_str(), context, size);
        context->drawString(shown.c_str(), size, false, kLeftText);
    }
    setDirty(false);
}

KxFolderSelector::KxFolderSelector(CRect r, CControlListener* l, int t, KxFrame* f, const char* k)
    : KxControl(r, l, t, f), setting(k) {}

void KxFolderSelector::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) return;
    beginText(*this, context);
    context->drawString(setting.path.c_str(), size, false, kLeftText);
    setDirty(false);
}

CMouseEventResult KxFolderSelector::onMouseDown(CPoint& where, const long&, unsigned) {
    // A press that is not taken gives the same answer as a handled one, so no move or release is
    // asked for either way.
    if (!size.pointInsideInclusive(where) || !isVisible()) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    KxFileChooser chooser(frame != nullptr ? frame->effect : nullptr, nullptr, nullptr);
    // Zero-filled, so a path too long to copy leaves an empty string; the strict size test keeps
    // room for the terminator.
    char chosen[KxFileChooser::kPathCapacity] = {0};
    // The dialog starts from the current folder; one that does not fit starts nowhere.
    if (setting.path.size() < sizeof chosen) std::memcpy(chosen, setting.path.c_str(), setting.path.size() + 1);
    if (chooser.dir(chosen, "choose directory")) {
        // The path is replaced before the listener is called, so that it can read the new folder
        // from setting.path.
        setting.path = chosen;
        KxRegistry settings(KxLIB::getApplicationName());
        settings.setkeyvalue(setting.key.c_str(), setting.path.c_str());
        if (listener != nullptr) listener->valueChanged(this);
        setDirty(true);
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
