/*
 * Builds the editor window from layout tables, keeps it in step with the plug-in object and takes
 * it down again. One builder run creates the controls, a hook adds the menus at their place in the
 * stacking order, and the tag map filled afterwards serves later lookups. User changes leave
 * through the routing table; changes from the plug-in come back as flags and floats that idle
 * picks up. Data the program loader rewrites is read under its mutex, which is tried without
 * waiting, so a load delays drawing but does not block the main thread. Pointers to views are
 * valid only between buildWindow and close.
 */
#include "KxUniClientEditor.h"

#include "CBitmap.h"
#include "CFontDesc.h"
#include "KxBitmapFactory.h"
#include "KxCocoaGlue.h"
#include "KxEditorBuilder.h"
#include "KxEditorRouting.h"
#include "KxEffectPagesLayout.h"
#include "KxFrame.h"
#include "KxHeaderLayout.h"
#include "KxLaneBlockLayout.h"
#include "KxPageFrameLayout.h"
#include "KxLIB.h"
#include "KxLearnMenus.h"
#include "KxMessageBox.h"
#include "KxOptionMenu.h"
#include "KxPictureFont.h"
#include "KxPresetMenus.h"
#include "KxPresetSide.h"
#include "KxRegistry.h"
#include "KxRelaxed.h"
#include "KxUniClient.h"
#include "KxViewContainer.h"

#include <cstdio>
#include <mutex>

using kxr::get;
using kxr::put;

namespace
{
constexpr int kBackgroundBitmap = 1000;
constexpr int kPageId = 470;
constexpr int kPatternOctaveId = 480;
constexpr float kStepWidth = 18.0f;
} // namespace

// The dynamic cast gives a null plug-in pointer when the effect is not a KxPluginBase, hence the
// null tests on plugin and client() further down.
KxUniClientEditor::KxUniClientEditor(AudioEffect* effect, bool ownTimerRequest)
    : KxEditorBase(dynamic_cast<KxPluginBase*>(effect)), ownTimer(ownTimerRequest), guiTimer(nullptr, 100)
{
    guiTimer.setReceiverAndTime(this, kTimerMs);
    resizeHelper.zoomEnabled = false;
    resizeHelper.setOriginalWidthHeight(kWidth, kHeight);
    rect.right = static_cast<VstInt16>(resizeHelper.scaledWidth);
    rect.bottom = static_cast<VstInt16>(resizeHelper.scaledHeight);
    if (plugin != nullptr && plugin->hostVendor == 2)
        resizeHelper.checkWindowWidth = true;
    editorFont = new CFontDesc("Arial", 12, 0);
    // Four words of 32 bits hold the 128 keys; bit 0 of word 0 is key 0.
    setMaskWord(0, 1u);
    setMaskWord(1, 0u);
    setMaskWord(2, 0u);
    setMaskWord(3, 0u);
    if (ownTimer || ownTimerSwitch)
        guiTimer.start();
}

KxUniClientEditor::~KxUniClientEditor()
{
    editorFont->forget();
    for (KxPictureFont*& f : pictureFonts) {
        delete f;
        f = nullptr;
    }
    guiTimer.stop();
}

// The cast is unchecked, so this editor must be constructed with the product's own plug-in object.
// A null pointer stays null.
KxUniClient* KxUniClientEditor::client() const { return static_cast<KxUniClient*>(plugin); }

KxSystemInfo* KxUniClientEditor::getSystemInfo() { return KxEditorBase::getSystemInfo(); }

CBitmap* KxUniClientEditor::getBmp(int id) const { return KxBitmapFactory::getBmp(id); }

KxControl* KxUniClientEditor::control(int tag) const
{
    const auto it = handles.find(tag);
    return it != handles.end() ? it->second : nullptr;
}

// The buffer starts zeroed, so a missing registry entry reads as an empty path and shows no
// message. The notice does not stop the window from opening.
void KxUniClientEditor::contentNotice()
{
    char folder[1024] = {};
    KxRegistry(KxLIB::getApplicationName()).getkeyvalue("contentpath", folder, sizeof folder);
    if (folder[0] != 0 && needsDownloadFromiCloud(folder))
        KxMSGBOX("Please download the content of %s in your Documents / iCloud folder and restart the plug-in.",
                 KxUniClient::kProductName);
}

bool KxUniClientEditor::open(void* parent, void* windowController)
{
    if (isOpen())
        return true;
    contentNotice();
    // The pictures must be referenced before buildWindow, which hands their table to the frame and
    // fetches bitmaps from it.
    KxBitmapFactory::addRef();
    holdsPictures = true;
    openFlag.store(true, std::memory_order_relaxed);
    AEffGUIEditor::open(parent, windowController);
    buildWindow(parent, windowController);
    return true;
}

void KxUniClientEditor::buildWindow(void* parent, void* windowController)
{
    KxUniClient& fx = *client();
    auto* f = new KxFrame(CRect(0, 0, resizeHelper.unscaledWidth, resizeHelper.unscaledHeight), parent, this,
                          windowController, plugin, KxBitmapFactory::table());
    f->fontSize = 10;
    f->infoEnterDelay = 2;
    f->infoExitDelay = 5;
    f->useOffscreen(true);
    // The same frame is kept twice, typed for this class and as the library's pointer; close
    // clears both together.
    kxFrame = f;
    frame = f;

    if (CBitmap* background = getBmp(kBackgroundBitmap); background != nullptr && background->isLoaded())
        f->setBackground(background);
    else
        f->setTransparency(true);
    f->fontSize = 10;

    learnMenu = KxLearnMenus::buildLearnMenu(*f, *this);

    clearCtrlManager();
    f->font = editorFont;

    aboutView = new KxViewContainer(CRect(KxHeaderLayout::kAboutRect.left, KxHeaderLayout::kAboutRect.top,
                                          KxHeaderLayout::kAboutRect.right, KxHeaderLayout::kAboutRect.bottom),
                                    this, KxHeaderLayout::kAboutTag, f);
    aboutView->setBackground(getBmp(KxHeaderLayout::kAboutBitmap));
    aboutView->drawFlags = kKxDrawBitmap | kKxDrawShadow;
    aboutView->shadowWidth = 5;
    aboutView->shadowAlpha = 128;
    aboutView->shadowAlphaStep = -20;
    aboutView->forcedModalMode = kModalCloseInside;
    aboutView->setVisible(false);
    f->addView(aboutView);

    // Names are copied first because the preset menus are built on shownPresetNames. If a load
    // holds the mutex now, the older names stay until an idle catches up.
    followPresetNames();
    KxEditorBuilder builder(*f, *this, fx, visibleKeyMask, aboutView);
    std::vector<std::pair<int, KxControl*>> menus;
    // The hook captures locals by reference, so it may run only while this function does.
    builder.beforeRun = [&](KxBuildRun run) {
        // The learn context menu lies between the List menus and the switches, the preset
        // menus right below the version label.
        if (run == KxBuildRun::Switches) {
            learnContextMenu = KxLearnMenus::buildContextMenu(*f, *this, visibleKeyMask);
            menus.emplace_back(KxLearnMenus::kContextMenuTag, learnContextMenu);
        } else if (run == KxBuildRun::Label) {
            for (const KxPresetMenus::Spec& spec : KxPresetMenus::specs) {
                KxOptionMenu* m = KxPresetMenus::build(spec, *f, *this, shownPresetNames, visibleKeyMask);
                presetMenus[static_cast<std::size_t>(m->layer)].push_back(m);
                menus.emplace_back(spec.tag, m);
            }
        }
    };
    // The effect pages around the header as the window stacks them: X-Loop's after it.
    const auto& pages = KxEffectPagesLayout::buildOrder;
    // Order here is stacking order: lane block, page frame, all effect pages but the last, header,
    // about screen, then the last page.
    std::vector<std::span<const KxControlSpec>> layouts = {KxLaneBlockLayout::rows, KxPageFrameLayout::rows};
    layouts.insert(layouts.end(), pages.begin(), pages.end() - 1);
    layouts.insert(layouts.end(), {KxHeaderLayout::header, KxHeaderLayout::about, pages.back()});
    builder.build(layouts);

    // The plug-in rewrites the mask for its current page, sub-page and pattern keyboard.
    fx.setParameter(kPageId, get(fx.pageSelector.value));
    fx.setParameter(kPatternOctaveId, get(fx.switchBlockFor(kPatternOctaveId)->value));
    f->infoEnterDelay = 2;
    f->infoExitDelay = 5;

    builder.attachAboutChildren();
    builder.attachTopLayer();
    forceUpdateCtrlManager();
    // This assignment replaces the whole map, so the menus, which the hook created outside the
    // builder's tables, are entered after it.
    handles = builder.controls();
    for (const auto& [tag, menu] : menus)
        handles[tag] = menu;
    learnables = builder.learnables();
    if (learnContextMenu != nullptr)
        KxLearnMenus::wire(*learnContextMenu, learnables, *this);
    f->redrawAll = true;
}

void KxUniClientEditor::close()
{
    openFlag.store(false, std::memory_order_relaxed);
    clearCtrlManager();
    if (kxFrame != nullptr) {
        KxFrame* f = kxFrame;
        if (f->modalControl != nullptr) {
            f->modalControl->looseFocus();
            f->modalControl = nullptr;
        }
        // Everything that points into the frame is cleared before the frame is released, so code
        // reached during its destruction finds null or empty lists.
        handles.clear();
        learnables.clear();
        aboutView = nullptr;
        learnContextMenu = nullptr;
        learnMenu = nullptr;
        kxFrame = nullptr;
        frame = nullptr;
        f->forget();
    }
    AEffGUIEditor::close();
    if (holdsPictures) {
        holdsPictures = false;
        // The pictures go back only after the frame, whose views draw them, has been released.
        KxBitmapFactory::remRef();
    }
    // followPresetNames walks these lists without asking whether a window is open, so menus of a
    // destroyed window must not remain in them.
    for (auto& menus : presetMenus)
        menus.clear();
    // Drops a redraw request left over from this window.
    frameDirty.store(false, std::memory_order_relaxed);
}

void KxUniClientEditor::idle()
{
    KxFrame* f = kxFrame;
    if (f == nullptr)
        return;
    if (cursorResetCountdown > 0) {
        f->setCursor(kCursorDefault);
        --cursorResetCountdown;
    }
    KxUniClient* fx = client();
    if (fx == nullptr || fx->lifeState.load() != KxUniClient::kLifeRunning)
        return;
    // Step position 2.5 puts the cursor at 45 pixels.
    put(fx->playCursorOffset, get(fx->stepPosition) * kStepWidth);
    const float c = get(fx->filterCutoff);
    // The cubic curve gives low frequencies more knob travel: 0 gives 45 Hz, 0.5 about 2541 Hz and
    // 1 gives 20010 Hz.
    put(fx->filterCutoffHz, c * c * c * 19965.0f + 45.0f);
    // A program load on the loader thread rewrites the lanes' zones, the tables and the
    // names the window draws: while it runs the window is drawn at a later idle.
    std::unique_lock<std::recursive_mutex> loads(fx->presetSide->presetMutex, std::try_to_lock);
    // Returning before the flags below are read keeps a pending redraw for the next idle. The
    // mutex is recursive because followPresetNames locks it again on this thread.
    if (!loads.owns_lock())
        return;
    followPresetNames();
    followLaneSwitches();
    // Exchange reads and clears in one step, so a request raised by another thread in between is
    // not lost.
    if (fx->systemInfo.redrawRequest.exchange(false))
        frameDirty.store(true, std::memory_order_relaxed);
    if (frameDirty.exchange(false, std::memory_order_relaxed))
        f->redrawAll = true;
    AEffGUIEditor::idle();
}

void KxUniClientEditor::followLaneSwitches()
{
    KxUniClient* fx = client();
    if (fx == nullptr)
        return;
    for (const KxLaneRow& row : KxLaneTable::rows) {
        const auto i = static_cast<std::size_t>(row.lane);
        KxLaneZones* zones = fx->laneZones[i].get();
        const int group = get(fx->lanes[i].enable.stateF) != 0.0f ? 0 : 1;
        // Lanes without zones are skipped, and so are those already showing the right group;
        // otherwise every idle would mark them changed.
        if (zones == nullptr || zones->getStateOffset() == group)
            continue;
        zones->setStateOffset(group);
        // Raised after the offset is set, so whoever sees the flag finds the new group.
        zones->changed.store(true);
    }
}

void KxUniClientEditor::followPresetNames()
{
    KxUniClient* fx = client();
    if (fx == nullptr)
        return;
    // Called from buildWindow this is the only lock; called from idle it nests in the one already
    // held.
    std::unique_lock<std::recursive_mutex> names(fx->presetSide->presetMutex, std::try_to_lock);
    if (!names.owns_lock())
        return;
    for (std::size_t layer = 0; layer < shownPresetNames.size(); ++layer) {
        const std::string& now = fx->parameters.layerPresetNames[layer];
        if (shownPresetNames[layer] == now)
            continue;
        shownPresetNames[layer] = now;
        // While the window is being built the list is still empty, so only the name is copied.
        for (KxOptionMenu* m : presetMenus[layer])
            m->setDirty(true);
    }
}

void KxUniClientEditor::update()
{
    // Several calls between two idles merge into one redraw.
    if (isOpen())
        frameDirty.store(true, std::memory_order_relaxed);
}

void KxUniClientEditor::valueChanged(CControl* c) { KxEditorRouting::route(*this, c); }

void KxUniClientEditor::openAbout()
{
    if (isOpen() && aboutView != nullptr)
        aboutView->showModal(kModalCloseInside, nullptr, 0, nullptr, false);
}

