// The product's editor. It exists for the whole life of the plug-in object, window open or
// not: the plug-in's parameter entry rewrites its 128-bit visible-key mask (which pages and
// control groups are shown) and asks it to redraw. The window itself is built only when the
// host opens the view: open builds a 770 x 525 frame with every control of the layout
// tables, bound to the plug-in object's floats; close tears it down again; idle derives the
// play cursor and the cut-off in hertz from the engine and lets every control follow its
// float. It is the library's editor (KxEditorBase): one plug-in pointer serves both, typed
// here as the product's object (client()). Scaling stays off at the design size; when the
// plug-in base reports host vendor code 2, its first draw checks the host window's width.
#pragma once

#include "CControl.h"
#include "KxEditorBase.h"
#include "KxGuiTimer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

class AudioEffect;
class CBitmap;
class CFontDesc;
class KxControl;
class KxControlMover;
class KxOptionMenu;
class KxPictureFont;
class KxUniClient;
class KxViewContainer;

class KxUniClientEditor : public KxEditorBase, public CControlListener, public KxTimerReceiver
{
public:
    static constexpr int kKeyCount = 128;
    static constexpr int kWidth = 770;
    static constexpr int kHeight = 525;
    static constexpr int kPictureFonts = 36;
    static constexpr int kSnapLayers = 15;
    static constexpr int kTimerMs = 25;

    // [main thread] Becomes the effect's editor (the effect deletes it). Key 0 starts set,
    // every other key clear. The timer runs only when ownTimer or the library asks for it.
    KxUniClientEditor(AudioEffect* effect, bool ownTimer);
    // [main thread] Neither closes the window nor touches the picture table: the plug-in
    // object closes an open editor before deleting it.
    ~KxUniClientEditor() override;

    // [any thread] The plug-in object this editor belongs to (null without one).
    KxUniClient* client() const;

    // [main thread] Builds the window into the host's view (parent may be null: headless).
    // Always true; a second open while open changes nothing.
    bool open(void* parent, void* windowController) override;
    // [main thread] Destroys the window; releases the pictures only when this editor holds
    // them (a close without open releases nothing).
    void close() override;
    // [main thread] Cursor countdown, play cursor, cut-off in hertz and pending redraws, then
    // the frame's idle. Touches the plug-in object only while it is running.
    void idle() override;
    // [main thread] The timer's callback: idle.
    void onTimer() override { idle(); }
    // [any thread] While the window is open, marks it for a whole redraw at the next idle.
    // Only an atomic is written here; idle hands it to the frame. Never allocates or locks.
    void update();
    // [any thread] The shared picture of id 1000..1188; null for every other id.
    CBitmap* getBmp(int id) const;
    // [main thread] The plug-in object's per-instance context.
    KxSystemInfo* getSystemInfo() override;
    // [main thread] The 36 picture-font slots (all empty in this product).
    KxPictureFont** getKxPictureFontArray() { return pictureFonts.data(); }

    // [main thread] A control changed by the user, carried out as its routing row says
    // (KxEditorRouting); the learn context menu's choices arm or clear MIDI learn.
    void valueChanged(CControl* control) override;
    // [main thread] Shows the about screen (mode 3) while the window is open; nothing else.
    void openAbout();

    // [main thread] Content scale of the window (hosts with their own display scaling).
    void forceDpi(float s) override { contentScale = s; }
    // [main thread] Opens the manual.
    void openHelp();

    // [main thread] A control of the open window by tag; null when closed or not built.
    KxControl* control(int tag) const;
    // [main thread] The controls that receive the MIDI-learn context menu.
    const std::vector<KxControl*>& learnableControls() const { return learnables; }

    // True while a redraw of the open frame is pending.
    bool redrawPending() const { return frameDirty.load(std::memory_order_relaxed); }

    bool ownTimer;
    KxViewContainer* aboutView = nullptr; // built with the window, null while closed
    float contentScale = 1.0f;
    // The offline export sets it to 3: so many idles put the arrow cursor back.
    int cursorResetCountdown = 0;
    int exportParameter = -1;
    CFontDesc* editorFont = nullptr;
    std::array<KxPictureFont*, kPictureFonts> pictureFonts{};
    KxOptionMenu* learnContextMenu = nullptr;
    KxOptionMenu* learnMenu = nullptr;
    std::array<std::vector<KxOptionMenu*>, kSnapLayers> presetMenus;
    std::vector<KxControlMover*> controlMovers; // not owned
    KxGuiTimer guiTimer;

private:
    void buildWindow(void* parent, void* windowController);
    void contentNotice();

    std::map<int, KxControl*> handles;
    std::vector<KxControl*> learnables;
    // This editor holds one reference on the shared pictures from open to close.
    bool holdsPictures = false;
    std::atomic<bool> frameDirty{false};
};
