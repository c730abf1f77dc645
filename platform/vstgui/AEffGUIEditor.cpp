#include "AEffGUIEditor.h"

#include "AudioEffect.h"

AEffGUIEditor::AEffGUIEditor(void* effect) : AEffEditor(static_cast<AudioEffect*>(effect)) {
    if (this->effect != nullptr) this->effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;
