/*
 * Sets up the editor's size and visible-key mask, and brings redraw requests to the window through
 * one atomic flag. Both update and idle raise frameDirty, and only while the window is open.
 */
#include "KxUniClientEditor.h"

#include "KxUniClient.h"

KxUniClientEditor::KxUniClientEditor(AudioEffect* effect, bool ownTimer)
    : KxEditorBase(dynamic_cast<KxPluginBase*>(effect)), ownTimer(ownTimer)
{
    resizeHelper.zoomEnabled = false;
    resizeHelper.setOriginalWidthHeight(kWidth, kHeight);
    rect.right = static_cast<VstInt16>(resizeHelper.scaledWidth);
    rect.bottom = static_cast<VstInt16>(resizeHelper.scaledHeight);
    // plugin is null when the effect is not a KxPluginBase.
    if (plugin != nullptr && plugin->hostVendor == 2)
        resizeHelper.checkWindowWidth = true;
    setMaskWord(0, 1u);
    setMaskWord(1, 0u);
    setMaskWord(2, 0u);
    setMaskWord(3, 0u);
}

KxUniClientEditor::~KxUniClientEditor() = default;

KxUniClient* KxUniClientEditor::client() const { return static_cast<KxUniClient*>(plugin); }

void KxUniClientEditor::update()
{
    if (isOpen())
        frameDirty.store(true, std::memory_order_relaxed);
}

void KxUniClientEditor::idle()
{
    KxUniClient* fx = client();
    if (!fx || fx->lifeState.load() != KxUniClient::kLifeRunning)
        return;
    // The exchange comes before isOpen, so a request made while the window is closed is used up,
    // not kept for the next opening.
    if (fx->systemInfo.redrawRequest.exchange(false) && isOpen())
        frameDirty.store(true, std::memory_order_relaxed);
}

void KxUniClientEditor::openHelp() {}
