// The kit's editor binding: the VST 2 editor that a plug-in's GUI derives from.
// It registers itself as its effect's editor. Subclasses override grabAllKeys
// to let typed keys reach an open text field (file dialogs and text edits
// switch it on and off).
#pragma once

#include "AEffEditor.h"

class AEffGUIEditor : public AEffEditor {
public:
    // [main thread] Becomes the effect's editor (the effect deletes it).
    explicit AEffGUIEditor(void* effect);
    ~AEffGUIEditor() override;

    // [main thread] Empty here; the product's editor keeps the flag.
    virtual void grabAllKeys(bool on) { (void)on; }
};
