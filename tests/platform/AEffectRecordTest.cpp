/*
 * Checks the AEffect record an effect offers its host, first as plain memory and then as a set of
 * function pointers. An entry point gets the record as its first argument, finds the C++ object
 * through the record's object field and calls the matching virtual method on it. HookedEffect
 * overrides those methods and notes what arrived, while PlainEffect leaves nearly all of them to
 * the base, so the two show overridden and default answers. The tests mostly call through the
 * record, as a host would, which makes a wrongly filled slot visible.
 */
#include "AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records which virtual operation the record's entry points reached.
class HookedEffect : public AudioEffectX {
public:
    // No host callback, 3 programs and 5 parameters: unequal numbers, so swapping the two would
    // show in the record.
    HookedEffect() : AudioEffectX(nullptr, 3, 5) {}

    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override {
        // Doubling lets the test tell that this override ran and wrote to the caller's output.
        outputs[0][0] = inputs[0][0] * 2.0f;
        lastFrames = frames;
    }
    void hostUndo() override { reached.push_back("hostUndo"); }
    void hostRedo() override { reached.push_back("hostRedo"); }
    void openAbout() override { reached.push_back("openAbout"); }
    void openHelp() override { reached.push_back("openHelp"); }
    void checkForUpdates() override { reached.push_back("checkForUpdates"); }
    bool grabsAllKeys() override { return grab; }
    bool getVisibleKeyMaskBit(int bit) override { return bit == 40; }
    void setParameter(VstInt32 index, float value) override {
        lastIndex = index;
        lastValue = value;
    }
    // Depends on the index, so a wrong index gives a wrong answer: 3 gives 0.75.
    float getParameter(VstInt32 index) override { return index * 0.25f; }
    // Hands out a pointer to a member instead of a copy, so the data is valid only while the
    // effect lives. The 12 returned is the size of that array.
    VstInt32 getChunk(void** data, bool isPreset) override {
        *data = chunk;
        presetFlag = isPreset;
        return 12;
    }
    // Keeps only the pointer and size it was given, so the test can compare them with what it
    // sent.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override {
        setData = data;
        setSize = byteSize;
        presetFlag = isPreset;
        return 1;
    }
    VstInt32 processEvents(VstEvents* events) override {
        lastEvents = events;
        return 1;
    }

    std::vector<std::string> reached;
    bool grab = true;
    // The starting values here and below are ones the tests do not send, so a call that never
    // arrives is noticed.
    VstInt32 lastIndex = -1;
    float lastValue = -1.0f;
    VstInt32 lastFrames = 0;
    char chunk[12] = {};
    void* setData = nullptr;
    VstInt32 setSize = 0;
    bool presetFlag = false;
    VstEvents* lastEvents = nullptr;
};

// Overrides only processReplacing, so parameters, chunks and hooks run the base's versions.
class PlainEffect : public AudioEffectX {
public:
    PlainEffect() : AudioEffectX(nullptr, 128, 117) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

} // namespace

// A host reads this record as raw memory, so a member moved by one byte breaks it without any
// compile error. The offsets hold for 8-byte pointers: flags ends at 60, and four bytes of padding
// bring resvd1 to 64. The 56 bytes of future run from 136 to 192, where the hooks begin; eleven
// pointers of 8 bytes then end at 280.
TEST(AEffectRecord, LayoutIsThePublishedPartFollowedByElevenHooks) {
    struct Field {
        const char* name;
        size_t offset;
        size_t expected;
    };
    const Field fields[] = {
        {"magic", offsetof(AEffect, magic), 0},
        {"dispatcher", offsetof(AEffect, dispatcher), 8},
        {"process", offsetof(AEffect, process), 16},
        {"setParameter", offsetof(AEffect, setParameter), 24},
        {"getParameter", offsetof(AEffect, getParameter), 32},
        {"numPrograms", offsetof(AEffect, numPrograms), 40},
        {"numParams", offsetof(AEffect, numParams), 44},
        {"numInputs", offsetof(AEffect, numInputs), 48},
        {"numOutputs", offsetof(AEffect, numOutputs), 52},
        {"flags", offsetof(AEffect, flags), 56},
        {"resvd1", offsetof(AEffect, resvd1), 64},
        {"resvd2", offsetof(AEffect, resvd2), 72},
        {"initialDelay", offsetof(AEffect, initialDelay), 80},
        {"realQualities", offsetof(AEffect, realQualities), 84},
        {"offQualities", offsetof(AEffect, offQualities), 88},
        {"ioRatio", offsetof(AEffect, ioRatio), 92},
        {"object", offsetof(AEffect, object), 96},
        {"user", offsetof(AEffect, user), 104},
        {"uniqueID", offsetof(AEffect, uniqueID), 112},
        {"version", offsetof(AEffect, version), 116},
        {"processReplacing", offsetof(AEffect, processReplacing), 120},
        {"processDoubleReplacing", offsetof(AEffect, processDoubleReplacing), 128},
        {"future", offsetof(AEffect, future), 136},
        {"hostUndo", offsetof(AEffect, hostUndo), 192},
        {"hostRedo", offsetof(AEffect, hostRedo), 200},
        {"openAbout", offsetof(AEffect, openAbout), 208},
        {"openHelp", offsetof(AEffect, openHelp), 216},
        {"checkForUpdates", offsetof(AEffect, checkForUpdates), 224},
        {"grabsAllKeys", offsetof(AEffect, grabsAllKeys), 232},
        {"getVisibleKeyMaskBit", offsetof(AEffect, getVisibleKeyMaskBit), 240},
        {"getSubPresetNames", offsetof(AEffect, getSubPresetNames), 248},
        {"setSubPreset", offsetof(AEffect, setSubPreset), 256},
        {"setCustomVariableInt", offsetof(AEffect, setCustomVariableInt), 264},
        {"setCustomVariableFloat", offsetof(AEffect, setCustomVariableFloat), 272},
    };
    for (const Field& f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
    // Catches a member added after the last one, which no offset above would reveal.
    EXPECT_EQ(sizeof(AEffect), 280u);
}

TEST(AEffectRecord, ConstructionFillsThePublishedPartAndPointsBackToTheObject) {
    HookedEffect effect;
    const AEffect* e = effect.getAeffect();
    EXPECT_EQ(e->magic, kVstFourCC('V', 's', 't', 'P'));
    // Pins the byte order of the code: 'V' is 0x56 and sits in the highest byte, followed by 0x73,
    // 0x74 and 0x50.
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    EXPECT_EQ(e->numPrograms, 3);
    EXPECT_EQ(e->numParams, 5);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    // A new effect starts with this one bit set, the one canProcessReplacing switches.
    EXPECT_EQ(e->flags, 0x10);
    EXPECT_EQ(e->resvd1, 0);
    EXPECT_EQ(e->resvd2, 0);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->realQualities, 0);
    EXPECT_EQ(e->offQualities, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    // The entry points use this field as an AudioEffect, so the address stored has to be that of
    // the AudioEffect base, whatever the derived type is.
    EXPECT_EQ(e->object, static_cast<AudioEffect*>(&effect));
    EXPECT_EQ(e->user, nullptr);
    EXPECT_EQ(e->uniqueID, kVstFourCC('N', 'o', 'E', 'f'));
    EXPECT_EQ(e->version, 1);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
    // As long as the whole reserved area, so each of its bytes is compared.
    const char zeros[56] = {};
    EXPECT_EQ(std::memcmp(e->future, zeros, sizeof zeros), 0);

    EXPECT_EQ(effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
    EXPECT_EQ(effect.getProgram(), 0);
    EXPECT_EQ(effect.getEditor(), nullptr);
    EXPECT_EQ(effect.getAudioMaster(), nullptr);
}

TEST(AEffectRecord, FirstSevenHooksReachTheObjectsOverrides) {
    HookedEffect effect;
    AEffect* e = effect.getAeffect();
    // The five calls each append a name, so the comparison below checks both the target of each
    // slot and that none runs twice.
    e->hostUndo(e);
    e->hostRedo(e);
    e->openAbout(e);
    e->openHelp(e);
    e->checkForUpdates(e);
    EXPECT_EQ(effect.reached,
              (std::vector<std::string>{"hostUndo", "hostRedo", "openAbout", "openHelp", "checkForUpdates"}));
    EXPECT_TRUE(e->grabsAllKeys(e));
    // Changing the member between two calls shows that the object is asked each time and the
    // answer is not kept.
    effect.grab = false;
    EXPECT_FALSE(e->grabsAllKeys(e));
    // The override says yes to bit 40 alone, so a yes for 40 and a no for 8 prove that the bit
    // number gets through.
    EXPECT_TRUE(e->getVisibleKeyMaskBit(e, 40));
    EXPECT_FALSE(e->getVisibleKeyMaskBit(e, 8));
}

TEST(AEffectRecord, LastFourHooksAreNullAndTheirTrampolinesReachTheBase) {
    PlainEffect effect;
    AEffect* e = effect.getAeffect();
    // These slots stay empty, so a caller has to test them before use. The static functions meant
    // for them exist all the same and are called by name below.
    EXPECT_EQ(e->getSubPresetNames, nullptr);
    EXPECT_EQ(e->setSubPreset, nullptr);
    EXPECT_EQ(e->setCustomVariableInt, nullptr);
    EXPECT_EQ(e->setCustomVariableFloat, nullptr);

    std::vector<std::string> names{"kept"};
    EXPECT_EQ(AudioEffect::getSubPresetNames(e, 1u, names), 0);
    // The base answers 0 and must leave the caller's list alone, neither clearing nor filling it.
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_EQ(AudioEffect::setSubPreset(e, 1u, 2u), 0);
    EXPECT_EQ(AudioEffect::setCustomVariableInt(e, 1u, 7), 0);
    EXPECT_EQ(AudioEffect::setCustomVariableFloat(e, 1u, 0.5f), 0);
    // The base's own hooks do nothing and answer false.
    EXPECT_FALSE(e->grabsAllKeys(e));
    EXPECT_FALSE(e->getVisibleKeyMaskBit(e, 0));
    // There is nothing to compare: the check is that the base's version returns.
    e->hostUndo(e);
}

TEST(AEffectRecord, EntryPointsReachParameterProcessingAndDispatcherOperations) {
    HookedEffect effect;
    AEffect* e = effect.getAeffect();

    // The index is handed on as given, even 7 in an effect that declares 5 parameters; what it
    // means is left to the override.
    e->setParameter(e, 7, 0.75f);
    EXPECT_EQ(effect.lastIndex, 7);
    EXPECT_EQ(effect.lastValue, 0.75f);
    EXPECT_EQ(e->getParameter(e, 3), 0.75f);

    float in = 0.5f, out = 0.0f;
    float* ins[] = {&in};
    float* outs[] = {&out};
    // One frame, in and out by way of channel pointer arrays: 0.5 doubled is 1.0.
    e->processReplacing(e, ins, outs, 1);
    EXPECT_EQ(out, 1.0f);
    EXPECT_EQ(effect.lastFrames, 1);

    // The rate travels in the last, float argument. The answer is 0 although the call took effect,
    // so it does not tell whether the opcode was handled.
    EXPECT_EQ(e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f), 0);
    EXPECT_EQ(effect.getSampleRate(), 48000.0f);

    // For this opcode the pointer argument is the address of a pointer, which the effect fills;
    // the return value is the size in bytes.
    void* data = nullptr;
    EXPECT_EQ(e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f), 12);
    EXPECT_EQ(data, effect.chunk);
    // The index argument carries the preset choice, and 0 arrives as false.
    EXPECT_FALSE(effect.presetFlag);

    char bytes[20] = {};
    // Setting goes the other way: the size travels in the value argument and the data pointer is
    // passed as it is.
    EXPECT_EQ(e->dispatcher(e, effSetChunk, 0, 20, bytes, 0.0f), 1);
    EXPECT_EQ(effect.setData, bytes);
    EXPECT_EQ(effect.setSize, 20);

    VstEvents events{};
    EXPECT_EQ(e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f), 1);
    EXPECT_EQ(effect.lastEvents, &events);

    // An opcode the dispatcher does not know answers 0.
    EXPECT_EQ(e->dispatcher(e, 99, 0, 0, nullptr, 0.0f), 0);
}

TEST(AEffectRecord, ARecordWithoutObjectOrNullPointersReachesNothing) {
    PlainEffect effect;
    // Copying the record copies its function pointers, so the real entry points run below, but
    // with no object behind them.
    AEffect copy = *effect.getAeffect();
    copy.object = nullptr;
    EXPECT_EQ(copy.dispatcher(&copy, effSetSampleRate, 0, 0, nullptr, 1.0f), 0);
    EXPECT_EQ(copy.getParameter(&copy, 0), 0.0f);
    EXPECT_FALSE(copy.grabsAllKeys(&copy));
    copy.hostUndo(&copy);
    // Had the rate of 1.0 got through to the effect, it would show here.
    EXPECT_EQ(effect.getSampleRate(), 44100.0f);

    AEffect* e = effect.getAeffect();
    // Now the object is present and only the data pointer is null; both opcodes must answer 0 and
    // not follow it.
    EXPECT_EQ(e->dispatcher(e, effGetChunk, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, effProcessEvents, 0, 0, nullptr, 0.0f), 0);
}
