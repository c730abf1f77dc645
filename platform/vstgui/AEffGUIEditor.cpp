#include "AEffGUIEditor.h"

#include "AudioEffectX.h"
#include "KxCocoaGlue.h"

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

bool AEffGUIEditor::getRect(ERect** r) {
    if (r == nullptr) return false;
    *r = &rect;
    return true;
}

void AEffGUIEditor::setScaleFactor(float factor, bool force) {
    VSTGUI::KxResizeHelper& rh = resizeHelper;
    if (rh.unscaledWidth == 0 || effect == nullptr) return;
    if (factor != 1.0f && !rh.fitsOnScreen(rh.defaultScaleFactor * factor) && !force) return;
    auto unscaled = [&rh] { return rh.scaledWidth == rh.unscaledWidth; };
    // Only a scaled view sits in a magnifying scroll view: crossing rebuilds it.
    auto applyFactor = [&](float f) {
        const bool before = unscaled();
        rh.setScaleFactor(f);
        if (before != unscaled() && frame != nullptr) frame->recreateNSView();
    };
    applyFactor(factor);
    auto* fx = dynamic_cast<AudioEffectX*>(effect);
    if (fx != nullptr && fx->canHostDo("sizeWindow") != 0) {
        rect.right = static_cast<VstInt16>(rh.scaledWidth);
        rect.bottom = static_cast<VstInt16>(rh.scaledHeight);
        if (!fx->sizeWindow(rh.scaledWidth, rh.scaledHeight)) {
            applyFactor(1.0f);
            rect.right = static_cast<VstInt16>(rh.scaledWidth);
            rect.bottom = static_cast<VstInt16>(rh.scaledHeight);
        }
        if (frame != nullptr) zoomNSView(frame->getPlatformView(), rh.scaleFactor, 0, 0);
        return;
    }
    const int oldRight = rect.right, oldBottom = rect.bottom;
    rect.right = static_cast<VstInt16>(rh.scaledWidth);
    rect.bottom = static_cast<VstInt16>(rh.scaledHeight);
    if (frame != nullptr)
        zoomNSView(frame->getPlatformView(), rh.scaleFactor, rh.scaledWidth - oldRight, rh.scaledHeight - oldBottom);
}
