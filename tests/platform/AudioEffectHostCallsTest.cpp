/*
 * Tests the calls an effect makes to its host through the callback given at construction, then the
 * setters that write its record and the ownership of its editor. FakeHost supplies the callback,
 * answers with values prepared per opcode and records the arguments of each call, which the tests
 * compare afterwards. Other tests pass a null callback to show what an effect does with no host at
 * all. TestEffect and LoggingEditor only note what was done to them.
 */
#include "AudioEffectX.h"
#include "KxFakeHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using kxtest::FakeHost;
using kxtest::HostCall;
using kxtest::isCall;

namespace {

class TestEffect : public AudioEffectX {
public:
    explicit TestEffect(audioMasterCallback master) : AudioEffectX(master, 128, 117) {}
    void processReplacing(float**, float**, VstInt32) override {}
    // Notes index and value, so a test can see that an automated change also went through the
    // virtual setter.
    void setParameter(VstInt32 index, float value) override {
        order.push_back(index);
        stored = value;
    }
    std::vector<VstInt32> order;
    float stored = -1.0f;
};

// Counts how it was closed and deleted.
struct EditorLog {
    int closes = 0;
    int deletes = 0;
};

// Counts into a log that lives outside the editor, so the numbers can still be read once the
// editor is deleted.
class LoggingEditor : public AEffEditor {
public:
    LoggingEditor(AudioEffect* effect, EditorLog& log) : AEffEditor(effect), log(log) {}
    ~LoggingEditor() override { ++log.deletes; }
    void close() override {
        ++log.closes;
        // The base's close still has to run, as this override only adds the count.
        AEffEditor::close();
    }
    EditorLog& log;
};

} // namespace

TEST(AudioEffectHostCalls, EachCallSendsItsOpcodeAndAnswersWhatTheHostSays) {
    struct Case {
        const char* name;
        // The second argument is a text buffer, used only by the two host string queries.
        std::function<VstIntPtr(TestEffect&, void*)> call;
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        // Only whether a pointer was passed is compared, not which one.
        bool passesPtr;
        float opt;
        // Kept apart from the expected result because yes/no calls reduce the host's number:
        // endEdit gets 5 and answers 1.
        VstIntPtr hostAnswer;
        VstIntPtr expected;
    };
    // Static, so the lambdas can use events without capturing it and the address of time can serve
    // as both the host's answer and the expected result.
    static VstTimeInfo time{};
    static VstEvents events{};
    // The arguments differ from each other to expose a swap: sizeWindow(847, 577) must send the
    // width as index and the height as value.
    const Case cases[] = {
        {"beginEdit", [](TestEffect& e, void*) { return VstIntPtr(e.beginEdit(12)); },
         audioMasterBeginEdit, 12, 0, false, 0.0f, 1, 1},
        {"beginEdit unanswered", [](TestEffect& e, void*) { return VstIntPtr(e.beginEdit(3)); },
         audioMasterBeginEdit, 3, 0, false, 0.0f, 0, 0},
        {"endEdit", [](TestEffect& e, void*) { return VstIntPtr(e.endEdit(116)); },
         audioMasterEndEdit, 116, 0, false, 0.0f, 5, 1},
        {"updateDisplay", [](TestEffect& e, void*) { return VstIntPtr(e.updateDisplay()); },
         audioMasterUpdateDisplay, 0, 0, false, 0.0f, 1, 1},
        {"getTimeInfo", [](TestEffect& e, void*) { return reinterpret_cast<VstIntPtr>(e.getTimeInfo(0x1e02)); },
         audioMasterGetTime, 0, 0x1e02, false, 0.0f, reinterpret_cast<VstIntPtr>(&time),
         reinterpret_cast<VstIntPtr>(&time)},
        {"canHostDo", [](TestEffect& e, void*) { return VstIntPtr(e.canHostDo("sizeWindow")); },
         audioMasterCanDo, 0, 0, true, 0.0f, 1, 1},
        {"sizeWindow", [](TestEffect& e, void*) { return VstIntPtr(e.sizeWindow(847, 577)); },
         audioMasterSizeWindow, 847, 577, false, 0.0f, 1, 1},
        {"sizeWindow refused", [](TestEffect& e, void*) { return VstIntPtr(e.sizeWindow(10, 20)); },
         audioMasterSizeWindow, 10, 20, false, 0.0f, 0, 0},
        {"sendVstEventsToHost", [](TestEffect& e, void*) { return VstIntPtr(e.sendVstEventsToHost(&events)); },
         audioMasterProcessEvents, 0, 0, true, 0.0f, 1, 1},
        {"getHostVendorString", [](TestEffect& e, void* buf) { return VstIntPtr(e.getHostVendorString(static_cast<char*>(buf))); },
         audioMasterGetVendorString, 0, 0, true, 0.0f, 1, 1},
        {"getHostProductString", [](TestEffect& e, void* buf) { return VstIntPtr(e.getHostProductString(static_cast<char*>(buf))); },
         audioMasterGetProductString, 0, 0, true, 0.0f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, so that exactly one recorded call means the method asked once
        // and sent nothing else.
        FakeHost host;
        host.setAnswer(c.opcode, c.hostAnswer);
        TestEffect effect(host.callback());
        char buffer[72] = {};
        EXPECT_EQ(c.call(effect, buffer), c.expected);
        const std::vector<HostCall> calls = host.calls();
        ASSERT_EQ(calls.size(), 1u);
        // The host tells its effects apart by this record, so each call must carry the caller's
        // own.
        EXPECT_EQ(calls[0].effect, effect.getAeffect());
        EXPECT_TRUE(isCall(calls[0], c.opcode, c.index, c.value, c.opt));
        EXPECT_EQ(calls[0].ptr != nullptr, c.passesPtr);
    }
}

TEST(AudioEffectHostCalls, HostTextsArriveInTheCallersBuffer) {
    FakeHost host;
    host.setVendor("Avid");
    host.setProduct("Pro Tools");
    TestEffect effect(host.callback());
    char vendor[72] = {};
    char product[72] = {};
    EXPECT_TRUE(effect.getHostVendorString(vendor));
    EXPECT_TRUE(effect.getHostProductString(product));
    EXPECT_STREQ(vendor, "Avid");
    EXPECT_STREQ(product, "Pro Tools");
    // The host writes straight into the caller's buffer; no copy lies between.
    EXPECT_EQ(host.calls().back().ptr, static_cast<void*>(product));
    // Asking for the texts does not first ask the host whether it can answer.
    EXPECT_EQ(host.count(audioMasterCanDo), 0u);
    effect.canHostDo("sizeWindow");
    EXPECT_EQ(host.calls().back().text, "sizeWindow");
}

TEST(AudioEffectHostCalls, SetParameterAutomatedSetsTheParameterThenNotifiesTheHost) {
    FakeHost host;
    TestEffect effect(host.callback());
    effect.setParameterAutomated(42, 0.625f);
    // One entry: the effect's own setter ran once, with the index given.
    EXPECT_EQ(effect.order, std::vector<VstInt32>{42});
    EXPECT_EQ(effect.stored, 0.625f);
    const std::vector<HostCall> calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The index travels as index and the value as the float argument; the integer value stays 0
    // and the pointer null.
    EXPECT_TRUE(isCall(calls[0], audioMasterAutomate, 42, 0, 0.625f));
    EXPECT_EQ(calls[0].ptr, nullptr);
}

TEST(AudioEffectHostCalls, WithoutAHostEveryQueryAnswersNothingAndTouchesNoBuffer) {
    TestEffect effect(nullptr);
    char text[72];
    // Filled with a known letter and no terminator, so the check below compares a single character
    // and does not treat it as a string.
    std::memset(text, 'q', sizeof text);
    EXPECT_FALSE(effect.getHostVendorString(text));
    EXPECT_FALSE(effect.getHostProductString(text));
    EXPECT_EQ(text[0], 'q');
    EXPECT_FALSE(effect.beginEdit(1));
    EXPECT_FALSE(effect.endEdit(1));
    EXPECT_FALSE(effect.updateDisplay());
    EXPECT_EQ(effect.getTimeInfo(0), nullptr);
    EXPECT_EQ(effect.canHostDo("sizeWindow"), 0);
    EXPECT_FALSE(effect.sizeWindow(1, 1));
    EXPECT_FALSE(effect.sendVstEventsToHost(nullptr));
    // Without a host only the notification is lost: the parameter itself is still set.
    effect.setParameterAutomated(5, 0.5f);
    EXPECT_EQ(effect.stored, 0.5f);
}

TEST(AudioEffectHostCalls, AnUnansweredTextQueryLeavesTheBufferAsItWas) {
    FakeHost host;
    TestEffect effect(host.callback());
    char text[72] = "before";
    // This host was given no vendor text, so the query answers false and the buffer keeps its
    // content.
    EXPECT_FALSE(effect.getHostVendorString(text));
    EXPECT_STREQ(text, "before");
    EXPECT_FALSE(effect.getHostVendorString(nullptr));
}

TEST(AudioEffectDescriptor, SettersWriteTheRecordAndItsFlags) {
    TestEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    effect.setUniqueID(kVstFourCC('k', 'x', 'z', 'e'));
    effect.setNumInputs(2);
    effect.setNumOutputs(2);
    // The four letters are packed first to last from the highest byte: 'k' 0x6b, 'x' 0x78, 'z'
    // 0x7a, 'e' 0x65.
    EXPECT_EQ(e->uniqueID, 0x6b787a65);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);

    effect.programsAreChunks(true);
    // Each setter changes its own bit only: adding or removing one flag must leave the other as it
    // was.
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsProgramChunks);
    effect.canProcessReplacing(false);
    EXPECT_EQ(e->flags, effFlagsProgramChunks);
    effect.canProcessReplacing(true);
    effect.programsAreChunks(false);
    EXPECT_EQ(e->flags, effFlagsCanReplacing);

    EditorLog log;
    auto* editor = new LoggingEditor(&effect, log);
    effect.setEditor(editor);
    EXPECT_EQ(effect.getEditor(), editor);
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsHasEditor);
    // Detaching clears the flag but does not delete the editor, so the test does so at the end.
    // Left attached, it would be deleted by the effect's destructor too.
    effect.setEditor(nullptr);
    EXPECT_EQ(e->flags, effFlagsCanReplacing);
    delete editor;
}

TEST(AudioEffectDescriptor, TheBaseClosesAnOpenEditorAndDeletesEveryEditor) {
    struct Case {
        bool open;
        int closes;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        // Outside the inner block, so the counts can be read after the effect is gone.
        EditorLog log;
        {
            TestEffect effect(nullptr);
            auto* editor = new LoggingEditor(&effect, log);
            // From here the effect owns the editor; its destructor runs at the end of this block.
            effect.setEditor(editor);
            if (c.open) {
                int window = 0;
                editor->open(&window, nullptr);
                EXPECT_TRUE(editor->isOpen());
            }
        }
        // An editor that was never opened is deleted without being closed first.
        EXPECT_EQ(log.closes, c.closes) << "open " << c.open;
        EXPECT_EQ(log.deletes, 1) << "open " << c.open;
    }
}
