// The product's editor. It exists for the whole life of the plug-in object, window open or
// not: the plug-in's parameter entry rewrites its 128-bit visible-key mask (which pages and
// control groups are shown) and asks it to redraw. The window itself is built only when the
// host opens the view.
#pragma once

#include "AEffGUIEditor.h"

#include <array>
#include <atomic>
#include <cstdint>

class AudioEffect;
class KxUniClient;
class KxViewContainer;

class KxUniClientEditor : public AEffGUIEditor
{
public:
    static constexpr int kKeyCount = 128;

    // [main thread] Becomes the effect's editor (the effect deletes it). Key 0 starts set,
    // every other key clear.
    KxUniClientEditor(AudioEffect* effect, bool ownTimer);
    ~KxUniClientEditor() override;

    // [any thread] Key k is bit (k mod 32) of word (k div 32). Keys outside 0..127 read as
    // clear and change nothing. The words are written from the main, loader and audio
    // threads, so every change is one atomic or/and.
    bool testKey(int key) const;
    void setKey(int key, bool on);
    std::uint32_t maskWord(int word) const;
    void setMaskWord(int word, std::uint32_t value);

    // [any thread] While the window is open, marks the frame for a redraw at the next idle.
    void update();
    // [main thread] Redraws what update() or the engine asked for; only while the plug-in
    // object is alive and running.
    void idle() override;

    // [main thread] Content scale of the window (hosts with their own display scaling).
    void forceDpi(float scale) { contentScale = scale; }
    // [main thread] Opens the manual.
    void openHelp();

    // True while a redraw of the open frame is pending.
    bool redrawPending() const { return frameDirty.load(std::memory_order_relaxed); }

    KxUniClient* plugin;
    bool ownTimer;
    bool grabAllKeysFlag = false;
    KxViewContainer* aboutView = nullptr; // built with the window
    float* aboutState = nullptr;
    float contentScale = 1.0f;

private:
    std::array<std::atomic<std::uint32_t>, 4> visibleKeys{};
    std::atomic<bool> frameDirty{false};
};
