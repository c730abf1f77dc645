// The VST 2 effect base: keeps the host callback and the effect record that a
// host talks to, routes the record's entry points to virtual operations, and
// owns the editor. The maker's extension adds eleven host hooks: the record
// carries a pointer for each, reaching the virtual operations of the same name.
#pragma once

#include "AEffEditor.h"
#include "AEffect.h"

#include <string>
#include <vector>

class AudioEffect {
public:
    // Fills the effect record: 1 input, 2 outputs, replacing processing,
    // identifier 'NoEf', the first seven host hooks set, the other four null.
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    // Closes the editor when it is open, then deletes it.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // [any thread] the record's dispatcher lands here; opcodes this system
    // does not use answer 0.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);

    // [main thread] lifecycle.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }

    // [audio thread] must not allocate or lock.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/,
                                        VstInt32 /*sampleFrames*/) {}

    // [main thread] host hooks of the extended record; the base does nothing.
    virtual void hostUndo() {}
    virtual void hostRedo() {}
    virtual void openAbout() {}
    virtual void openHelp() {}
    virtual void checkForUpdates() {}
    virtual bool grabsAllKeys() { return false; }
    virtual bool getVisibleKeyMaskBit(int /*bit*/) { return false; }
    virtual VstInt32 getSubPresetNames(unsigned /*which*/, std::vector<std::string>& /*names*/) {
        return 0;
    }
    virtual VstInt32 setSubPreset(unsigned /*which*/, unsigned /*preset*/) { return 0; }
    virtual VstInt32 setCustomVariableInt(unsigned /*which*/, int /*value*/) { return 0; }
    virtual VstInt32 setCustomVariableFloat(unsigned /*which*/, float /*value*/) { return 0; }

    // [any thread] parameters.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    virtual float getParameter(VstInt32 /*index*/) { return 0.0f; }
    // [main thread] sets the parameter, then tells the host (automate).
    virtual void setParameterAutomated(VstInt32 index, float value);

    // [main thread] programs and state.
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(VstInt32 index, char* label);
    virtual void getParameterDisplay(VstInt32 index, char* text);
    virtual void getParameterName(VstInt32 index, char* text);
    // Answers the byte count and points *data at the bytes; 0 when none.
    virtual VstInt32 getChunk(void** data, bool isPreset = false);
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/ = false) {
        return 0;
    }

    // [main thread] what the record tells the host.
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void canProcessReplacing(bool state = true);
    void programsAreChunks(bool state = true);
    // Takes the editor (deleted by this object's destructor) and sets or
    // clears the record's has-editor flag.
    void setEditor(AEffEditor* newEditor);

    // [any thread]
    AEffEditor* getEditor() const { return editor; }
    AEffect* getAeffect() { return &cEffect; }
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }
    audioMasterCallback getAudioMaster() const { return audioMaster; }

    // Trampolines of the host hooks: each takes the record's object as the
    // effect and calls the virtual operation of the same meaning.
    static void hostUndoClass(AEffect* e);
    static void hostRedoClass(AEffect* e);
    static void openClassAbout(AEffect* e);
    static void openClassHelp(AEffect* e);
    static void checkForUpdatesClass(AEffect* e);
    static bool grabsAllKeysClass(AEffect* e);
    static bool getVisibleKeyMaskBitClass(AEffect* e, int bit);
    static VstInt32 getSubPresetNames(AEffect* e, unsigned which, std::vector<std::string>& names);
    static VstInt32 setSubPreset(AEffect* e, unsigned which, unsigned preset);
    static VstInt32 setCustomVariableInt(AEffect* e, unsigned which, int value);
    static VstInt32 setCustomVariableFloat(AEffect* e, unsigned which, float value);

protected:
    // Calls the host callback when there is one; 0 otherwise.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    AEffect cEffect;

private:
    void setFlag(VstInt32 flag, bool on);
    static AudioEffect* effectOf(AEffect* e);
    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt);
    static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static float getParameterClass(AEffect* e, VstInt32 index);
    static void processClassReplacing(AEffect* e, float** inputs, float** outputs,
                                      VstInt32 sampleFrames);
    static void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs,
                                            VstInt32 sampleFrames);
};
