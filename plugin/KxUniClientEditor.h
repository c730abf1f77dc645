// The product's editor. It exists for the whole life of the plug-in object, window open or
// not: the plug-in's parameter entry rewrites its 128-bit visible-key mask (which pages and
// control groups are shown) and asks it to redraw. The window itself is built only when the
// host opens the view. It is the library's editor (KxEditorBase): one plug-in pointer serves
// both, typed here as the product's object (client()). The editor keeps scaling switched off
// at its 770 x 525 design size; when the plug-in base reports host vendor code 2, its first
// draw checks the host window's width.
#pragma once

#include "KxEditorBase.h"

#include <atomic>
#include <cstdint>

class AudioEffect;
class KxUniClient;
class KxViewContainer;

class KxUniClientEditor : public KxEditorBase
{
public:
    static constexpr int kKeyCount = 128;
    static constexpr int kWidth = 770;
    static constexpr int kHeight = 525;

    // [main thread] Becomes the effect's editor (the effect deletes it). Key 0 starts set,
    // every other key clear.
    KxUniClientEditor(AudioEffect* effect, bool ownTimer);
    ~KxUniClientEditor() override;

    // [any thread] The plug-in object this editor belongs to (null without one).
    KxUniClient* client() const;

    // [any thread] While the window is open, marks the frame for a redraw at the next idle.
    void update();
    // [main thread] Redraws what update() or the engine asked for; only while the plug-in
    // object is alive and running.
    void idle() override;

    // [main thread] Content scale of the window (hosts with their own display scaling).
    void forceDpi(float scale) override { contentScale = scale; }
    // [main thread] Opens the manual.
    void openHelp();

    // True while a redraw of the open frame is pending.
    bool redrawPending() const { return frameDirty.load(std::memory_order_relaxed); }

    bool ownTimer;
    KxViewContainer* aboutView = nullptr; // built with the window
    float* aboutState = nullptr;
    float contentScale = 1.0f;

private:
    std::atomic<bool> frameDirty{false};
};
