#include "AEffGUIEditor.h"

#include "AudioEffectX.h"

AEffGUIEditor::AEffGUIEditor(void* effect) : AEffEditor(static_cast<AudioEffect*>(effect)) {
    if (this->effect != nullptr) this->effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;

void AEffGUIEditor::beginEdit(long index) {
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect)) fx->beginEdit(static_cast<VstInt32>(index));
}

void AEffGUIEditor::endEdit(long index) {
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect)) fx->endEdit(static_cast<VstInt32>(index));
}

void AEffGUIEditor::idle() {
    if (frame != nullptr) frame->idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) { return frame != nullptr && frame->onKeyDown(keyCode) != -1; }

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) { return frame != nullptr && frame->onKeyUp(keyCode) != -1; }
