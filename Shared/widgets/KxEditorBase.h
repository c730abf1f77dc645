// What the widget library needs of the editor that owns a frame: the hooks the
// frame calls before it routes a press or a move, the key-grab flag of text
// fields and save dialogs, the plug-in object's context and the visible-key
// mask every control of the editor is bound to. The product's editor derives
// from it; the library reaches the plug-in only through the plug-in base.
#pragma once

#include "AEffGUIEditor.h"

#include <atomic>
#include <cstdint>

class KxFrame;
class KxPluginBase;
class KxSystemInfo;

class KxEditorBase : public AEffGUIEditor {
public:
    // [main thread] plugin may be null (an editor without an object, in tests). The
    // editor's scale is kept in the application's preference domain.
    explicit KxEditorBase(KxPluginBase* plugin);
    ~KxEditorBase() override;

    // [main thread] Called by the frame before it routes a press / a move.
    virtual void preMouseDown() {}
    virtual void preMouseMove() {}
    // [main thread] While on, typed keys go to the open text field.
    void grabAllKeys(bool on) override { grabAllKeysFlag = on; }
    // [main thread] The plug-in object's per-instance context; null without one.
    virtual KxSystemInfo* getSystemInfo();
    // [any thread] The plug-in object's program-loader flag (null without one).
    const std::atomic<std::int32_t>* programLoaderFlag() const override;

    // [any thread] Key k is bit (k mod 32) of word (k div 32); keys outside
    // 0..127 read as clear and change nothing. Relaxed: a control reads a
    // whole word at its next idle.
    bool testKey(int key) const;
    void setKey(int key, bool on);
    std::uint32_t maskWord(int word) const;
    void setMaskWord(int word, std::uint32_t value);

    // [any thread] Makes key bit equal to on / clears it; a change is reported to the
    // host (opcode 51, index = key, value 1 or 0). Keys outside 0..127 change nothing
    // and are not reported.
    virtual void setBit(int bit, bool on);
    virtual void unsetbit(int bit);
    // [any thread] The key's bit; false outside 0..127.
    virtual bool getVisibleKeyMaskBit(int bit) { return testKey(bit); }

    // [any thread] From the start of open until close.
    bool isOpen() override { return openFlag.load(std::memory_order_relaxed); }

    KxPluginBase* plugin;
    std::atomic<bool> openFlag{false};
    KxFrame* kxFrame = nullptr; // the open window's frame (the kit's frame pointer too)
    float scale = 1.0f;
    bool ownTimerSwitch = false; // the library's needs-own-timer switch at construction
    bool grabAllKeysFlag = false;
    // The visible-key mask controls hold a pointer to (KxControl::visibleKeyMask).
    std::uint32_t visibleKeyMask[4] = {1, 0, 0, 0};
};
