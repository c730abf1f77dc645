// The kit's editor binding: the VST 2 editor that a plug-in's GUI derives from.
// It registers itself as its effect's editor and is the editor interface of
// its frame: a control's begin and end edit reach the effect (AudioEffectX
// beginEdit/endEdit, host opcodes 43 and 44). Subclasses override grabAllKeys
// to let typed keys reach an open text field (file dialogs and text edits
// switch it on and off).
#pragma once

#include "AEffEditor.h"
#include "CFrame.h"

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
public:
    // [main thread] Becomes the effect's editor (the effect deletes it).
    explicit AEffGUIEditor(void* effect);
    ~AEffGUIEditor() override;

    // [main thread] all of these.
    void beginEdit(long index) override;
    void endEdit(long index) override;
    // Empty here; the product's editor keeps the flag.
    virtual void grabAllKeys(bool on) { (void)on; }
    // The frame's idle.
    void idle() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
};
