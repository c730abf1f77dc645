/*
 * Keeps the host's parent view as the only mark of an open editor, even though the base open
 * answers false.
 */
#include "AEffEditor.h"

AEffEditor::AEffEditor(AudioEffect* effect) : effect(effect) {}

AEffEditor::~AEffEditor() = default;

bool AEffEditor::getRect(ERect** rect) {
    if (rect) *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* parent, void*) {
    systemWindow = parent;
    return false;
}

void AEffEditor::close() { systemWindow = nullptr; }

bool AEffEditor::isOpen() { return systemWindow != nullptr; }
