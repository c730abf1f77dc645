// The kit's editor binding: the VST 2 editor that a plug-in's GUI derives from.
// It registers itself as its effect's editor and is the editor interface of
// its frame: a control's begin and end edit reach the effect (AudioEffectX
// beginEdit/endEdit, host opcodes 43 and 44). Subclasses override grabAllKeys
// to let typed keys reach an open text field (file dialogs and text edits
// switch it on and off).
//
// Scaling: the editor keeps its scale state (resizeHelper) and its rectangle
// (what getRect hands to the host). setScaleFactor applies a factor to the
// whole editor: refused when it does not fit on the main screen (unless
// forced); the frame's host view is rebuilt whenever the editor crosses
// between unscaled and scaled (only a scaled view sits in a magnifying scroll
// view); then the host sizes its window ("sizeWindow"; a refusal drops the
// editor back to 1.0) or, when it cannot, the view grows its window itself.
#pragma once

#include "AEffEditor.h"
#include "CFrame.h"
#include "KxResizeHelper.h"

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
public:
    // [main thread] Becomes the effect's editor (the effect deletes it).
    explicit AEffGUIEditor(void* effect);
    ~AEffGUIEditor() override;

    // [main thread] all of these.
    void beginEdit(long index) override;
    void endEdit(long index) override;
    // The frame's idle.
    void idle() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    // The editor rectangle (right and bottom follow the scale).
    bool getRect(ERect** rect) override;

    // Applies a factor relative to the default scale to the whole editor.
    virtual void setScaleFactor(float factor, bool force);
    virtual void forceDpi(float scale) { (void)scale; }
    // Empty here; the product's editor keeps the flag.
    virtual void grabAllKeys(bool on) { (void)on; }

    VSTGUI::KxResizeHelper resizeHelper;
    ERect rect{0, 0, 0, 0};
};
