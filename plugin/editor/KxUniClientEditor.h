// editor/: the editor - its object, builders and layouts, routing, menus, bitmaps,
// exports.
//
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
#include <string>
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

    // ---- keyboard shortcuts (KxUniClientEditorKeys.cpp) ----
    // [main thread] F2 randomises the host parameters (even while a text field has the keys);
    // the arrows answer true and act on release; other keys go to the frame.
    bool onKeyDown(VstKeyCode& key) override;
    // [main thread] LEFT/UP and RIGHT/DOWN step the program with an undo step; INSERT and
    // PAGEDOWN start the preset maintenance tools when "resaveallpresets" is set. False for
    // every key while a text field has the keys.
    bool onKeyUp(VstKeyCode& key) override;
    // [main thread] Whether a text field has the keys (the plug-in object's host hook).
    bool grabsAllKeys() const { return grabAllKeysFlag; }

    // ---- host hooks and control movers (KxUniClientEditorHooks.cpp) ----
    // [main thread] One undo / redo step of the plug-in object's history.
    void hostUndo();
    void hostRedo();
    // [main thread] Opens the "Manual" folder of the folder in "installpath" when it exists:
    // the folder goes to the workspace as one argument, never through a shell.
    void openHelp();
    // [main thread] Hooks a sibling editor may fill; nothing to do in this product.
    void checkForUpdates();
    void rescanSnapShare();
    void saveAudioRecorderFile();
    // [main thread] Rebuilds every preset menu of the layer (0..14) from its own folder;
    // other layers, and a closed window, change nothing.
    void rescanSnapLayer(unsigned layer, const char* extension);
    // [main thread] Movers are listed once and never owned; null is refused.
    void addCtrlManagerIfNotThere(KxControlMover* mover);
    // [main thread] Empties every listed mover's control list (the controls die with the frame).
    void clearCtrlManager();
    // [main thread] Applies every listed mover's offset and visibility again.
    void forceUpdateCtrlManager();

    // ---- offline export (KxUniClientEditorExport.cpp) ----
    // [main thread, window open] Takes the engine from the host, renders four beats at the
    // current tempo into "D:\audiofile.wav" in the user's Documents folder, runs about one
    // more second unrecorded and gives the engine back. False, with nothing done, while the
    // window is closed or when the host's block does not leave the engine in time.
    bool doAudioExport();
    // [main thread, window open] Takes the engine, empties its MIDI queue and gives it back.
    bool doMidiExport();
    // Polls of a millisecond the exports wait for a host block to leave the engine.
    int exportWaitPolls = 2000;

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
    // The names of what each layer last loaded, as the preset menus show them: copied from
    // the plug-in object at idle, because the program loader thread rewrites its names.
    std::array<std::string, kSnapLayers> shownPresetNames;
    std::vector<KxControlMover*> controlMovers; // not owned
    KxGuiTimer guiTimer;

private:
    // Raises the export flag once no host block is inside the engine; the cursor waits.
    bool takeEngineForExport();
    void giveEngineBack();
    void buildWindow(void* parent, void* windowController);
    // [main thread] Copies the plug-in object's layer names unless a load holds them now
    // (then the next idle does); a changed name redraws its menus.
    void followPresetNames();
    // [main thread] A lane switched off draws its zones from the second group of its
    // zone pictures, a running lane from the first.
    void followLaneSwitches();
    void contentNotice();

    std::map<int, KxControl*> handles;
    std::vector<KxControl*> learnables;
    // This editor holds one reference on the shared pictures from open to close.
    bool holdsPictures = false;
    std::atomic<bool> frameDirty{false};
};
