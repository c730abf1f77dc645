// The maker's plug-in base between the VST 2 effect base and the product's
// plug-in object: the state the host binding, the program loader, the audio
// path and the editor share (editor pointer, host bypass, loader state, host
// vendor), the host-vendor check, default preference paths, a MIDI-out gate and
// the virtual operations every product of the maker overrides.
#pragma once

#include "AudioEffectX.h"
#include "KxThreadHelper.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class KxChunk;
class KxPresetDescription;
class KxSystemInfo;
class KxUniClientEditor;

enum Kx_Notify_Event : int {
    kKxNotifyStateRestored = 0, // a whole state was restored (undo, redo)
};

// Host vendor codes found by evaluateVendor. No text gives 3.
enum KxHostVendorCode : std::int32_t {
    kKxHostUnknown = 0,
    kKxHostQuintavelle = 1,
    kKxHostNativeInstruments = 2,
    kKxHostFxpansion = 4,
    kKxHostAtomix = 5,
    kKxHostSteinberg = 6,
    kKxHostPresonus = 7,
    kKxHostAbleton = 8,
    kKxHostAvid = 9,
};

// The maker's own host callback opcode: the plug-in's parameter names changed.
constexpr VstInt32 kKxHostParameterNamesChanged = 1234567;

// One default preference that prepareRegistry writes: a text, or an integer.
struct KxDefaultSetting {
    std::string key;
    std::string text;
    bool isInteger = false;
    int integer = 0;
};

class KxPluginBase : public AudioEffectX {
public:
    // [main thread] builds the effect base, gives the fields their start
    // values and then asks the host for its vendor (the only host call).
    // Constructions of two instances may run at the same time.
    KxPluginBase(audioMasterCallback audioMaster, int programs, int parameters, bool embeddedHost);
    ~KxPluginBase() override;

    // [main thread] sets hostVendor from the host's vendor text.
    void evaluateVendor();
    // [audio thread] forwards MIDI to the host while midiOutSuppression is 0.
    void Kx_sendVstEventsToHost(VstEvents* events);
    // [main thread] the product keeps no MIDI-out devices.
    void initMidiOutDeviceList() {}
    void recallMidiOutDev(KxChunk& /*chunk*/) {}

    // [main thread] stores the host's bypass switch and answers it.
    bool setBypass(bool bypass) override;
    // [main thread] Asks the host to refresh its program names and parameter
    // displays and answers what the host answered. The object counts as busy
    // for exactly that call, so the program loader does not load under the
    // host's refresh.
    bool updateDisplay() override {
        KxBusyScope busy(&guiBusy);
        return AudioEffectX::updateDisplay();
    }

    // The maker's additions, in slot order; the product overrides most.
    virtual std::string getCurrentPresetName();
    virtual void backupSnapIso() {}
    virtual void restoreSnapIso() {}
    virtual void rescanBankManager() {}
    virtual void load(KxChunk& /*chunk*/, int /*layer*/, bool /*recallAll*/, bool /*quiet*/,
                      bool /*noWait*/, bool /*locateFolders*/) {}
    virtual bool loadWithFadeInOut(KxChunk& /*chunk*/, int /*layer*/) { return false; }
    virtual void save(KxChunk& /*chunk*/, int /*layer*/, KxPresetDescription* /*description*/) {}
    virtual bool getCurrentFolderAndPath(int& /*bank*/, int& /*program*/) { return false; }
    virtual void getMidiPrograms(std::vector<std::string>& /*names*/) {}
    virtual void getMetaDependencies(int /*which*/, std::vector<int>& /*dependencies*/) {}
    // [main thread] asks the maker's own host to re-read the parameter names.
    virtual void updateParameterNames();
    // [main thread] writes the default paths of the product's preference domain.
    virtual void prepareRegistry(const char* product, bool familyFlag, bool unused);
    virtual int Kx_notify(Kx_Notify_Event /*event*/) { return 0; }
    virtual KxSystemInfo* getSysInfo() { return nullptr; }

    // The values prepareRegistry writes, in writing order. Without a home
    // folder the two path keys are left out.
    static std::vector<KxDefaultSetting> defaultPathSettings(const char* product, bool familyFlag);

    // Shared with the plug-in object, the host binding and the editor.
    KxUniClientEditor* productEditor = nullptr; // not owned: the effect base deletes the editor
    float* noteHoldValue = nullptr; // the context's held-note value
    float midiOutSuppression = 0.0f; // non-zero drops MIDI out
    std::vector<std::string> midiOutDeviceNames;
    bool embeddedHost; // runs inside the maker's own host
    std::atomic<std::int32_t> programLoaderRunning{0}; // 1 while a loader thread exists
    std::atomic<std::int32_t> requestedProgram{-1}; // program for the loader; -1 none
    std::atomic<std::int32_t> guiBusy{0}; // non-zero: the loader waits before its next load
    std::atomic<bool> hostBypass{false}; // written by the host's update, read by the audio thread
    std::int32_t hostVendor = kKxHostUnknown; // set once, during construction
};
