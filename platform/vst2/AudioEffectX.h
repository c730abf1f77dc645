// The extended VST 2 effect base: parameter and pin descriptions, events,
// identity texts, and the calls through which a plug-in asks its host for
// time, texts, edits, display updates, window sizes and MIDI output.
#pragma once

#include "AudioEffect.h"
#include "VstEvents.h"
#include "VstParameterProperties.h"
#include "VstTimeInfo.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override;

    // [any thread] adds the events opcode to the base's.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // [any thread] descriptions the host asks for; the base knows none.
    virtual bool getParameterProperties(VstInt32 /*index*/, VstParameterProperties* /*properties*/) {
        return false;
    }
    // [main thread] tell the host a user gesture on a parameter starts or
    // ends; true when the host answers non-zero, false without a host.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) {
        return false;
    }
    virtual bool getInputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) {
        return false;
    }
    virtual bool getOutputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) {
        return false;
    }
    // [audio thread] events for the next block.
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 /*index*/, VstIntPtr /*value*/, void* /*ptr*/,
                                     float /*opt*/) {
        return 0;
    }
    // 1 yes, -1 no, 0 unknown.
    virtual VstInt32 canDo(const char* /*text*/) { return 0; }
    // [main thread] the host's bypass switch; the base does not bypass.
    virtual bool setBypass(bool /*onOff*/) { return false; }

    // Calls into the host. Without a host callback each answers 0 / false /
    // null and leaves its text buffer untouched.
    // [any thread] asks the host to re-read parameters and programs.
    virtual bool updateDisplay();
    // [audio thread] the host's time record, or null.
    virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
    // [main thread] the host writes at most 64 characters and a zero.
    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual VstInt32 canHostDo(const char* text);
    virtual bool sizeWindow(VstInt32 width, VstInt32 height);
    // [audio thread] MIDI out.
    virtual bool sendVstEventsToHost(VstEvents* events);
};
