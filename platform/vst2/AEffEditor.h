// The editor side of a VST 2 plug-in: the object a host asks for the window
// rectangle, opens in its window, idles and closes. The effect base owns it and
// deletes it; the kit's editor binding derives from it.
#pragma once

#include "AEffect.h"
#include "VstKeyCode.h"

class AudioEffect;

// Editor rectangle, 16-bit values as the host reads them.
struct ERect {
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr);
    virtual ~AEffEditor();
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // [main thread] all of these.
    virtual AudioEffect* getEffect() { return effect; }
    // Hands out the editor rectangle; false when there is none.
    virtual bool getRect(ERect** rect);
    // Opens the editor inside the host's native view.
    virtual bool open(void* parent, void* windowController);
    virtual void close();
    virtual bool isOpen();
    virtual void idle() {}
    virtual void draw(ERect* /*rect*/) {}
    virtual VstInt32 mouse(VstInt32 /*x*/, VstInt32 /*y*/) { return 0; }
    virtual VstInt32 key(VstInt32 /*keyCode*/) { return 0; }
    // True when the editor used the key.
    virtual bool onKeyDown(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    virtual bool setKnobMode(VstInt32 /*mode*/) { return false; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
