// The editor's keyboard shortcuts. The host hands key presses and releases of the window
// over as VST 2 key codes; the editor keeps a few for itself and gives the rest to the frame
// (whose own handling includes the zoom keys).

#include "KxUniClientEditor.h"

#include "KxMessageBox.h"
#include "KxRegistry.h"
#include "KxUniClient.h"

namespace
{
// Program stepping acts on release, so a held arrow steps once.
bool isArrow(unsigned char virt)
{
    return virt == VKEY_LEFT || virt == VKEY_UP || virt == VKEY_RIGHT || virt == VKEY_DOWN;
}

// The preset maintenance tools are for the maker's own machines: they act only where the
// preference is set to something other than 0, and only after the user said OK.
bool maintenanceConfirmed(const char* question)
{
    int enabled = 0;
    if (getkeyvalue("resaveallpresets", &enabled) == 0 || enabled == 0)
        return false;
    return KxMSGBOXOKAY("%s", question);
}
} // namespace

bool KxUniClientEditor::onKeyDown(VstKeyCode& key)
{
    KxUniClient* fx = client();
    // Randomising is wanted even while a text field has the keys.
    if (key.virt == VKEY_F2) {
        if (fx != nullptr)
            fx->randomize();
        return true;
    }
    if (grabAllKeysFlag)
        return false;
    if (isArrow(key.virt))
        return true;
    return AEffGUIEditor::onKeyDown(key);
}

bool KxUniClientEditor::onKeyUp(VstKeyCode& key)
{
    if (grabAllKeysFlag)
        return false;
    KxUniClient* fx = client();
    if (isArrow(key.virt)) {
        if (fx == nullptr)
            return true;
        const VstInt32 step = key.virt == VKEY_LEFT || key.virt == VKEY_UP ? -1 : 1;
        // One undo step before the change, so that undo returns to the program left.
        fx->undoManager.createUndo();
        fx->setProgram(fx->getProgram() + step);
        fx->updateDisplay();
        return true;
    }
    if (fx != nullptr) {
        if (key.virt == VKEY_INSERT && maintenanceConfirmed("resaving all presets ?"))
            fx->__KxChunk2KxChunk();
        else if (key.virt == VKEY_PAGEDOWN && maintenanceConfirmed("check layer 1 kxde"))
            fx->__KxChunk2KxChunkLayer1();
    }
    // A tool's dialogs may have handed the keys to a text field meanwhile.
    if (grabAllKeysFlag)
        return false;
    return AEffGUIEditor::onKeyUp(key);
}
