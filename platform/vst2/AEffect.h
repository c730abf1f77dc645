// The VST 2 effect record through which a host talks to a plug-in, extended by
// eleven host hooks after the published part, and the opcode numbers of the
// effect dispatcher and of the host callback that this system uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef std::int16_t VstInt16;
typedef int VstInt32;
typedef std::int64_t VstInt64;
// Pointer-sized integer of the record and of both calling conventions. It is
// `long long` so that a host callback written as
// `long long f(AEffect*, int, int, long long, void*, float)` has exactly the
// `audioMasterCallback` type.
typedef long long VstIntPtr;
static_assert(sizeof(VstIntPtr) == sizeof(void*), "VstIntPtr must hold a pointer");

// Four-character code, first character in the most significant byte ('VstP').
constexpr VstInt32 kVstFourCC(char a, char b, char c, char d) {
    return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

constexpr VstInt32 kEffectMagic = kVstFourCC('V', 's', 't', 'P');

struct AEffect;

typedef VstIntPtr (*audioMasterCallback)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                         VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (*AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                           VstIntPtr value, void* ptr, float opt);
typedef void (*AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                   VstInt32 sampleFrames);
typedef void (*AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                         VstInt32 sampleFrames);
typedef void (*AEffectSetParameterProc)(AEffect* effect, VstInt32 index, float parameter);
typedef float (*AEffectGetParameterProc)(AEffect* effect, VstInt32 index);

// The host hooks of the extended record.
typedef void (*AEffectHookProc)(AEffect* effect);
typedef bool (*AEffectGrabsAllKeysProc)(AEffect* effect);
typedef bool (*AEffectVisibleKeyMaskBitProc)(AEffect* effect, int bit);
typedef VstInt32 (*AEffectSubPresetNamesProc)(AEffect* effect, unsigned which,
                                              std::vector<std::string>& names);
typedef VstInt32 (*AEffectSetSubPresetProc)(AEffect* effect, unsigned which, unsigned preset);
typedef VstInt32 (*AEffectSetCustomIntProc)(AEffect* effect, unsigned which, int value);
typedef VstInt32 (*AEffectSetCustomFloatProc)(AEffect* effect, unsigned which, float value);

// 280 bytes: the published 192-byte layout, then the eleven hook pointers.
// A host must treat a null hook as absent.
struct AEffect {
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating processing, deprecated
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];

    AEffectHookProc hostUndo;
    AEffectHookProc hostRedo;
    AEffectHookProc openAbout;
    AEffectHookProc openHelp;
    AEffectHookProc checkForUpdates;
    AEffectGrabsAllKeysProc grabsAllKeys;
    AEffectVisibleKeyMaskBitProc getVisibleKeyMaskBit;
    AEffectSubPresetNamesProc getSubPresetNames;
    AEffectSetSubPresetProc setSubPreset;
    AEffectSetCustomIntProc setCustomVariableInt;
    AEffectSetCustomFloatProc setCustomVariableFloat;
};

static_assert(sizeof(AEffect) == 280, "extended effect record is 280 bytes");
static_assert(offsetof(AEffect, future) + 56 == 192, "published part is 192 bytes");
static_assert(offsetof(AEffect, hostUndo) == 192, "hooks follow the published part");

// Effect record flags.
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
};

// Effect dispatcher opcodes.
enum AEffectOpcodes : VstInt32 {
    effSetSampleRate = 10,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
};

// Host callback opcodes.
enum AudioMasterOpcodes : VstInt32 {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Longest text a host writes for the vendor and product queries, without the
// terminating zero.
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;
