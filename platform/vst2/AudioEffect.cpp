/*
 * Joins the plain record a host calls to a C++ object. The constructor fills the record with
 * static functions and the object's own address; when the host calls one, the address is turned
 * back into the object and the matching virtual operation runs, except for accumulating
 * processing, which does nothing. Calls the other way, from effect to host, pass the same record
 * along. Derived classes adjust the record's flags and supply the real operations.
 */
#include "AudioEffect.h"

#include <cstring>

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
    // Has to come before the assignments: it is what leaves the reserved fields zero and the
    // unassigned hooks null.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    // Starts at 16 (1 << 4); programsAreChunks then makes it 48, and an editor on top of that 49.
    cEffect.flags = effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    // Stored as an AudioEffect pointer, the exact type effectOf casts back to, so the round trip
    // through void* also holds for derived classes with several bases.
    cEffect.object = this;
    cEffect.uniqueID = kVstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processClassReplacing;
    cEffect.processDoubleReplacing = processClassDoubleReplacing;

    // Only the hooks with a meaning for the maker's host are offered; the
    // sub-preset and custom-variable hooks stay null (absent).
    cEffect.hostUndo = hostUndoClass;
    cEffect.hostRedo = hostRedoClass;
    cEffect.openAbout = openClassAbout;
    cEffect.openHelp = openClassHelp;
    cEffect.checkForUpdates = checkForUpdatesClass;
    cEffect.grabsAllKeys = grabsAllKeysClass;
    cEffect.getVisibleKeyMaskBit = getVisibleKeyMaskBitClass;
}

AudioEffect::~AudioEffect() {
    // The derived effect's part is already destroyed here, so an editor's isOpen, close and
    // destructor must not rely on it.
    if (editor) {
        if (editor->isOpen()) editor->close();
        delete editor;
        editor = nullptr;
    }
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    switch (opcode) {
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effGetChunk:
        // With nowhere to put the data pointer, getChunk is not called at all. A non-zero index
        // asks for a single preset.
        if (!ptr) return 0;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    // effProcessEvents ends here too: an effect that takes events has to override dispatcher and
    // pass the other opcodes on to this one.
    default:
        return 0;
    }
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    // Set first, so that a host reading the parameter back during the automate call finds the new
    // value.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

namespace {
void clearText(char* text) {
    if (text) *text = 0;
}
} // namespace

void AudioEffect::getProgramName(char* name) { clearText(name); }

void AudioEffect::getParameterLabel(VstInt32, char* label) { clearText(label); }

void AudioEffect::getParameterDisplay(VstInt32, char* text) { clearText(text); }

void AudioEffect::getParameterName(VstInt32, char* text) { clearText(text); }

VstInt32 AudioEffect::getChunk(void** data, bool) {
    // Cleared along with the zero count, so that a caller is not left holding an old pointer.
    if (data) *data = nullptr;
    return 0;
}

// Touches only the given bit: with flags at 48, clearing 16 leaves 32.
void AudioEffect::setFlag(VstInt32 flag, bool on) {
    if (on)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }

void AudioEffect::programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
    // An effect built without a host callback still works: setParameterAutomated then sets the
    // value and tells nobody.
    if (!audioMaster) return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

// A host may hand back a record whose object is gone or was never set; such a
// call reaches nothing and answers `none`.
AudioEffect* AudioEffect::effectOf(AEffect* e) {
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

namespace {
// Result comes from the type of `none` unless spelled out, and the call's answer is converted to
// it.
template <typename Result, typename Call>
Result onEffect(AudioEffect* effect, Result none, Call call) {
    return effect ? call(*effect) : none;
}
} // namespace

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
                                           VstIntPtr value, void* ptr, float opt) {
    // VstIntPtr is named because a bare 0 would make Result an int and cut a pointer-sized answer
    // to 32 bits.
    return onEffect<VstIntPtr>(effectOf(e), 0, [&](AudioEffect& x) {
        return x.dispatcher(opcode, index, value, ptr, opt);
    });
}

// Accumulating processing is not offered; hosts use the replacing entry.
void AudioEffect::processClass(AEffect*, float**, float**, VstInt32) {}

// A change made by the host goes straight to setParameter, so it is not reported back through
// audioMasterAutomate.
void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value) {
    if (AudioEffect* effect = effectOf(e)) effect->setParameter(index, value);
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index) {
    return onEffect(effectOf(e), 0.0f, [&](AudioEffect& x) { return x.getParameter(index); });
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs,
                                        VstInt32 sampleFrames) {
    if (AudioEffect* effect = effectOf(e)) effect->processReplacing(inputs, outputs, sampleFrames);
}

// The record carries this entry for every effect, but the base operation is empty: outputs stay
// untouched unless a derived class overrides it.
void AudioEffect::processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 sampleFrames) {
    if (AudioEffect* effect = effectOf(e))
        effect->processDoubleReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::hostUndoClass(AEffect* e) {
    if (AudioEffect* effect = effectOf(e)) effect->hostUndo();
}

void AudioEffect::hostRedoClass(AEffect* e) {
    if (AudioEffect* effect = effectOf(e)) effect->hostRedo();
}

void AudioEffect::openClassAbout(AEffect* e) {
    if (AudioEffect* effect = effectOf(e)) effect->openAbout();
}

void AudioEffect::openClassHelp(AEffect* e) {
    if (AudioEffect* effect = effectOf(e)) effect->openHelp();
}

void AudioEffect::checkForUpdatesClass(AEffect* e) {
    if (AudioEffect* effect = effectOf(e)) effect->checkForUpdates();
}

bool AudioEffect::grabsAllKeysClass(AEffect* e) {
    return onEffect(effectOf(e), false, [](AudioEffect& x) { return x.grabsAllKeys(); });
}

// The bit number is passed on unchecked, so an override has to cope with any int.
bool AudioEffect::getVisibleKeyMaskBitClass(AEffect* e, int bit) {
    return onEffect(effectOf(e), false, [&](AudioEffect& x) { return x.getVisibleKeyMaskBit(bit); });
}

// The constructor does not put this one in the record. Inside, the call without a record argument
// picks the virtual overload, so it does not call itself.
VstInt32 AudioEffect::getSubPresetNames(AEffect* e, unsigned which, std::vector<std::string>& names) {
    return onEffect(effectOf(e), 0, [&](AudioEffect& x) { return x.getSubPresetNames(which, names); });
}

VstInt32 AudioEffect::setSubPreset(AEffect* e, unsigned which, unsigned preset) {
    return onEffect(effectOf(e), 0, [&](AudioEffect& x) { return x.setSubPreset(which, preset); });
}

VstInt32 AudioEffect::setCustomVariableInt(AEffect* e, unsigned which, int value) {
    return onEffect(effectOf(e), 0, [&](AudioEffect& x) { return x.setCustomVariableInt(which, value); });
}

// The 0 is a VstInt32 answer, not a float value, so Result stays an integer here.
VstInt32 AudioEffect::setCustomVariableFloat(AEffect* e, unsigned which, float value) {
    return onEffect(effectOf(e), 0,
                    [&](AudioEffect& x) { return x.setCustomVariableFloat(which, value); });
}
