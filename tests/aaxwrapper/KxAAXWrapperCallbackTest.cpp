/*
 * Runs a wrapper in a simulated host and checks the traffic in both directions. Host parameter
 * changes go in through the instance and are read back from the plug-in object. Queries, edits and
 * MIDI from the object go out through the static callback, which finds the wrapper by its effect
 * record. Time information and outgoing MIDI are then read from the wrapper's own members.
 */
#include "KxAAXWrapperRig.h"
#include "KxUniClient.h"

#include <cmath>
#include <cstring>

namespace {

using kxtest::KxAAXWrapperTest;

// The host callback as the plug-in object calls it.
long long ask(KxAAXWrapperParameters& wrapper, int opcode, int index = 0, long long value = 0, void* ptr = nullptr,
              float opt = 0.0f) {
    // Passes the wrapper's own effect record, because the callback is static and has only that
    // record to tell which instance is asking.
    return KxAAXWrapperParameters::UniClientCallback(wrapper.effect, opcode, index, value, ptr, opt);
}

} // namespace

TEST_F(KxAAXWrapperTest, HostAutomationReachesThePluginObjectsParameterEntry) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxUniClient* object = kxtest::wrapperOf(*instance)->plugin;
    const struct {
        const char* id;
        int index;
        double value;
    } cases[] = {{"1", 1, 0.25}, {"67", 67, 0.125}, {"116", 116, 0.75}, {"0", 0, 0.5}};
    // The cases include both ends of the index range, 0 and 116. All the values are exact in
    // binary, so the conversion to float loses nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(instance->SetParameter(c.id, c.value), AAX_SUCCESS);
        EXPECT_FLOAT_EQ(object->getParameter(c.index), static_cast<float>(c.value));
        EXPECT_NEAR(*instance->ParameterValue(c.id), c.value, 1e-6);
    }
}

TEST_F(KxAAXWrapperTest, AutomationOutsideTheRangeIsHeldToItAndNoNumberIsDropped) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxUniClient* object = kxtest::wrapperOf(*instance)->plugin;
    const struct {
        double sent;
        float held;
    } cases[] = {{1.5, 1.0f}, {-0.25, 0.0f}, {0.5, 0.5f}, {std::nan(""), 0.5f}, {1e300, 1.0f}};
    // The order matters: NaN follows 0.5 and must leave that 0.5 in place. 1e300 is beyond the
    // range of a float, so it has to be limited while it is still a double.
    for (const auto& c : cases) {
        instance->SetParameter("67", c.sent);
        EXPECT_EQ(object->getParameter(67), c.held) << c.sent;
    }
}

TEST_F(KxAAXWrapperTest, TheMasterBypassSwitchesThePluginObjectsBypassAboveZero) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxUniClient* object = kxtest::wrapperOf(*instance)->plugin;
    const std::string bypass = instance->BypassID();
    const struct {
        double value;
        bool bypassed;
    } cases[] = {{1.0, true}, {0.0, false}, {0.001, true}, {-0.5, false}};
    // The values alternate between on and off, so each case after the first has to change the
    // state. 0.001 shows that the switch point is zero and not one half.
    for (const auto& c : cases) {
        EXPECT_EQ(instance->SetParameter(bypass, c.value), AAX_SUCCESS);
        EXPECT_EQ(object->hostBypass.load(), c.bypassed) << c.value;
    }
}

TEST_F(KxAAXWrapperTest, OnlyWholeIdentifiersOfPluginParametersReachThePluginObject) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxUniClient* object = kxtest::wrapperOf(*instance)->plugin;
    const float before0 = object->getParameter(0);
    const float before7 = object->getParameter(7);
    // A lenient number parser would read "abc" and the empty text as 0, and "7x" and "007" as 7,
    // which is why parameters 0 and 7 are compared afterwards. 117 is one past the last index, and
    // the longest text overflows 64 bits.
    for (const char* id : {"abc", "", "7x", "007", "-1", "117", "99999999999999999999"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(instance->SetParameter(id, 0.9), AAX_ERROR_INVALID_PARAMETER_ID);
    }
    EXPECT_EQ(object->getParameter(0), before0);
    EXPECT_EQ(object->getParameter(7), before7);
}

TEST_F(KxAAXWrapperTest, ThePluginObjectsOwnEditsReachTheHostAsSetTouchAndRelease) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxUniClient* object = kxtest::wrapperOf(*instance)->plugin;
    // Leaves only the entries made by the three calls below, whatever was logged while the
    // instance was created.
    instance->Controller().ClearAutomationLog();
    object->beginEdit(5);
    object->setParameterAutomated(5, 0.5f);
    object->endEdit(5);
    // The order counts: the touch has to come before the value and the release after it.
    EXPECT_EQ(instance->Controller().AutomationTexts(),
              (std::vector<std::string>{"touch 5", "set 5 0.5", "release 5"}));
    // The host answers the request with an update, which reaches the entry again.
    object->setParameter(5, 0.0f);
    // The direct write of 0.0 wiped the object's own 0.5, so the 0.5 read next can only have come
    // back with the host's update.
    instance->Idle();
    EXPECT_FLOAT_EQ(object->getParameter(5), 0.5f);
}

TEST_F(KxAAXWrapperTest, TheCallbackAnswersTheFixedQueries) {
    // 48000 differs from the 44100 a wrapper uses when the host gives no rate, so the query below
    // must return the host's number.
    auto instance = kxtest::makeInstance(*plugin, kxtest::Channels::stereo, AAXHostSettings{48000.0});
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    char text[80];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ask(wrapper, audioMasterVersion), 2);
    EXPECT_EQ(ask(wrapper, audioMasterGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Avid");
    EXPECT_EQ(ask(wrapper, audioMasterGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Pro Tools");
    char sizeWindow[] = "sizeWindow";
    // The whole text has to match; a known text with something added is refused.
    char longer[] = "sizeWindowX";
    EXPECT_EQ(ask(wrapper, audioMasterCanDo, 0, 0, sizeWindow), 1);
    EXPECT_EQ(ask(wrapper, audioMasterCanDo, 0, 0, longer), 0);
    EXPECT_EQ(ask(wrapper, audioMasterGetSampleRate), 48000);
    EXPECT_EQ(ask(wrapper, 45), 0);
    EXPECT_EQ(ask(wrapper, audioMasterWantMidi), 0);
    // Without a view there is nothing to size.
    EXPECT_EQ(ask(wrapper, audioMasterSizeWindow, 800, 600), 0);
}

TEST_F(KxAAXWrapperTest, AnUnregisteredEffectRecordGetsZeroAndTheBufferIsLeftAlone) {
    AEffect stranger{};
    char text[16] = "untouched";
    // A registered record gets 1 for this query and 2 for the version, so even the fixed answers
    // depend on the record being known.
    EXPECT_EQ(KxAAXWrapperParameters::UniClientCallback(&stranger, audioMasterGetVendorString, 0, 0, text, 0.0f), 0);
    EXPECT_EQ(KxAAXWrapperParameters::UniClientCallback(&stranger, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(KxAAXWrapperParameters::UniClientCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
    EXPECT_STREQ(text, "untouched");
}

TEST_F(KxAAXWrapperTest, ThePluginObjectWasBuiltWithoutAnswersFromItsHost) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    // The callback would answer the vendor query by now, yet the object still holds the unknown
    // vendor: it does not pick the answer up later.
    EXPECT_EQ(kxtest::wrapperOf(*instance)->plugin->hostVendor, kKxHostUnknown);
}

TEST_F(KxAAXWrapperTest, TheTimeQueryFollowsTheHostTransport) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    AAXHostTransport& transport = instance->Transport();
    transport.tempo = 97.5;
    transport.numerator = 7;
    transport.denominator = 8;
    transport.playing = true;
    transport.looping = true;
    transport.loopStart = 0;
    transport.loopEnd = 3840000;
    transport.tickPosition = 960000.0;
    // The callback returns the address of the wrapper's own record as an integer. Later queries
    // rewrite that same record, so info stays valid and shows the new values.
    auto* info = reinterpret_cast<VstTimeInfo*>(ask(wrapper, audioMasterGetTime, 0, 0xFFFF));
    ASSERT_EQ(info, &wrapper.timeInfo);
    EXPECT_EQ(info->tempo, 97.5);
    EXPECT_EQ(info->timeSigNumerator, 7);
    EXPECT_EQ(info->timeSigDenominator, 8);
    EXPECT_EQ(info->ppqPos, 1.0);
    EXPECT_EQ(info->cycleStartPos, 0.0);
    EXPECT_EQ(info->cycleEndPos, 4.0);
    // 0x1006 is 0x1000 plus 0x0004 for looping and 0x0002 for playing; once both stop, 0x1000
    // remains.
    EXPECT_EQ(info->flags, 0x1006);
    EXPECT_EQ(info->sampleRate, 44100.0);
    transport.looping = false;
    transport.playing = false;
    transport.tickPosition = -5.0;
    // The result can be ignored because info already points to the refreshed record. The value
    // argument is 0 this time, and the fields are updated all the same.
    ask(wrapper, audioMasterGetTime);
    EXPECT_EQ(info->flags, 0x1000);
    EXPECT_EQ(info->ppqPos, 0.0);
}

TEST_F(KxAAXWrapperTest, WithoutHostAnswersTheInstanceRunsAtFortyFourPointOneAndOneHundredTwenty) {
    AAXHostSettings settings;
    settings.answersSampleRate = false;
    settings.hasTransport = false;
    auto instance = kxtest::makeInstance(*plugin, kxtest::Channels::stereo, settings);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    EXPECT_EQ(wrapper.timeInfo.sampleRate, 44100.0);
    EXPECT_EQ(wrapper.timeInfo.tempo, 120.0);
    EXPECT_EQ(wrapper.plugin->getSampleRate(), 44100.0f);
    // The wrapper runs at its fallback of 44100, but the query does not pass that number on: zero
    // tells the caller that the host gave no rate.
    EXPECT_EQ(ask(wrapper, audioMasterGetSampleRate), 0);
}

TEST_F(KxAAXWrapperTest, MidiTheObjectSendsIsKeptAndNeverResent) {
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    KxAAXWrapperParameters& wrapper = *kxtest::wrapperOf(*instance);
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof(VstMidiEvent);
    note.deltaFrames = 12;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    VstEvents list{};
    list.numEvents = 1;
    // The list holds only a pointer to the note, so the note has to outlive the call. Its type
    // field tells the receiver which kind of event lies behind the general pointer.
    list.events[0] = reinterpret_cast<VstEvent*>(&note);
    EXPECT_EQ(ask(wrapper, audioMasterProcessEvents, 0, 0, &list), 1);
    EXPECT_EQ(wrapper.midiOutBuffer.count, 1u);
    EXPECT_EQ(wrapper.midiOutBuffer.records[0].deltaFrames, 12);
    // The busy flag must be down again once the callback has returned.
    EXPECT_FALSE(wrapper.midiOutBusy.load());
    list.numEvents = 0;
    // An empty list returns 0, unlike the 1 for a list with a note.
    EXPECT_EQ(ask(wrapper, audioMasterProcessEvents, 0, 0, &list), 0);
}
