/*
 * Drives the fake effect through its whole life in a host: description, instances, parameters,
 * rendering, MIDI, state, view and unloading. SetUp makes a plug-in for each test and make builds
 * instances on it; these are locals of the test, so they go before the fixture's plug-in does.
 * Parameter values travel to the render as packets, and the effect object's own address arrives
 * the same way, so a test has to render once before it can look inside through effectOf. The count
 * of living effect objects is shared by the whole program and must return to zero.
 */
#include "HostParentView.h"
#include "FakeAAXEffect.h"

#include "AAX_IACFClassFactory.h"
#include "AAX_IACFEffectParameters.h"
#include "host/AAXHostInstance.h"
#include "host/AAXHostLinked.h"
#include "host/AAXHostPlugin.h"
#include "KxAllocGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Positions in the effect's component list, in registration order; the description test checks
// both against FindComponent.
constexpr std::size_t kMono = 0;
constexpr std::size_t kStereo = 1;

// The fake effect linked into this program, driven through its entry
// functions as a host drives a loaded plug-in.
class AAXHost : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use the
    // plug-in without checking it.
    void SetUp() override {
        std::string error;
        plugin = AAXHostPlugin::Create(AAXHostLinkedEntryPoints(), &error);
        ASSERT_TRUE(plugin) << error;
    }

    // The ASSERT macros need a function returning void, so a failed creation is recorded with
    // EXPECT and the reason, and the null pointer goes back to the caller.
    std::unique_ptr<AAXHostInstance> make(std::size_t component, const AAXHostSettings& settings = {}) {
        std::string error;
        auto instance = AAXHostInstance::Create(*plugin, 0, component, settings, &error);
        EXPECT_TRUE(instance) << error;
        return instance;
    }

    // The effect object behind an instance, as the packet "self" carries it.
    static fakeaax::Parameters* effectOf(const AAXHostInstance& instance) {
        // Context entry 6 points at the port's storage and that storage holds the effect's
        // address, hence two steps. The result is null until a render has delivered the packet.
        auto* port = static_cast<void* const*>(instance.Context()[6]);
        return static_cast<fakeaax::Parameters*>(*port);
    }

    std::unique_ptr<AAXHostPlugin> plugin;
};

// Two channels in and out with the pointer arrays a render call takes. Outputs start at -9, a
// value the renders here do not produce, so an untouched channel can be told from a silent one.
struct StereoBuffers {
    explicit StereoBuffers(std::size_t frames, float value = 1.0f)
        : left(frames, value), right(frames, value), outLeft(frames, -9.0f), outRight(frames, -9.0f) {}
    // The vectors must stay declared before the pointer arrays: members are initialised in
    // declaration order, and the arrays take the vectors' addresses. A copied object would still
    // point into the original's buffers.
    std::vector<float> left, right, outLeft, outRight;
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
};

// A three-byte note-on for the first channel with velocity 100, at the given sample offset.
AAX_CMidiPacket noteOn(std::uint32_t at, unsigned char note) {
    return AAX_CMidiPacket{at, 3, {0x90, note, 100, 0}, false};
}

} // namespace

TEST_F(AAXHost, DescribesTheEffectAsRegistered) {
    const AAX_SCollectionData& d = plugin->Description();
    EXPECT_EQ(plugin->SDKVersion(), kAAX_SDK_Version);
    EXPECT_EQ(d.manufacturer, "Example Maker");
    EXPECT_EQ(d.packageNames, std::vector<std::string>{"FakeGain"});
    ASSERT_EQ(d.effects.size(), 1u);
    const AAX_SEffectData& e = d.effects[0];
    EXPECT_EQ(e.id, fakeaax::kEffectID);
    EXPECT_EQ(e.names, std::vector<std::string>{"FakeGain"});
    EXPECT_EQ(e.categories, std::vector<std::uint32_t>{0x2000});
    // Numbers and four-character codes are written out here, so a changed constant in the headers
    // shows up as a failure.
    EXPECT_EQ(e.properties, (AAX_SPropertyList{{11, static_cast<AAX_CPropertyValue>(AAX_FourCC('E', 'x', 'm', 'p'))},
                                               {12, static_cast<AAX_CPropertyValue>(AAX_FourCC('f', 'a', 'k', 'e'))}}));
    ASSERT_EQ(e.procs.size(), 2u);
    EXPECT_EQ(e.procs[0].first, 0);
    EXPECT_EQ(e.procs[1].first, 1);
    ASSERT_EQ(e.components.size(), 2u); // the third was refused
    // The stem format and native identifier expected of each component, mono first. In a stem
    // format the low 16 bits are the channel count: 1 and 0x10002.
    const std::pair<std::int32_t, AAX_CTypeID> stems[] = {{1, AAX_FourCC('F', 'G', 'M', 'N')},
                                                          {0x10002, AAX_FourCC('F', 'G', 'S', 'T')}};
    for (std::size_t i = 0; i < 2; ++i) {
        const AAX_SComponentData& c = e.components[i];
        ASSERT_EQ(c.fields.size(), 6u);
        // Fields keep the order in which they were registered and are not sorted by index; field 0
        // comes fourth.
        const AAX_CFieldIndex order[] = {1, 2, 3, 0, 6, 4};
        const AAX_EFieldKind kinds[] = {AAX_EFieldKind::AudioIn,   AAX_EFieldKind::AudioOut,
                                        AAX_EFieldKind::AudioBufferLength, AAX_EFieldKind::DataInPort,
                                        AAX_EFieldKind::DataInPort, AAX_EFieldKind::MIDINode};
        for (std::size_t f = 0; f < 6; ++f) {
            EXPECT_EQ(c.fields[f].index, order[f]);
            EXPECT_EQ(c.fields[f].kind, kinds[f]);
        }
        EXPECT_EQ(c.fields[3].size, 4u);
        // Field 6 carries the effect's address, so it takes the eight bytes of a 64-bit pointer.
        EXPECT_EQ(c.fields[4].size, 8u);
        EXPECT_EQ(c.fields[4].type, AAX_eDataInPortType_Buffered);
        EXPECT_EQ(c.fields[5].name, "FakeGain");
        EXPECT_EQ(c.fields[5].channelMask, 1u);
        EXPECT_EQ(c.fields[5].type, AAX_eMIDINodeType_LocalInput);
        EXPECT_EQ(c.properties, (AAX_SPropertyList{{60, 1},
                                                   {51, stems[i].first},
                                                   {52, stems[i].first},
                                                   {13, static_cast<AAX_CPropertyValue>(stems[i].second)}}));
        EXPECT_NE(c.process, nullptr);
    }
    EXPECT_EQ(plugin->FindEffect(fakeaax::kEffectID), 0u);
    EXPECT_FALSE(plugin->FindEffect("com.example.aax.Other"));
    EXPECT_EQ(plugin->FindComponent(0, AAX_eStemFormat_Mono), kMono);
    EXPECT_EQ(plugin->FindComponent(0, AAX_eStemFormat_Stereo), kStereo);
    // A stem format no component was registered for gives an empty result rather than the nearest
    // match.
    EXPECT_FALSE(plugin->FindComponent(0, 0x20003));
}

// The refusal happens while the plug-in describes itself, before any test code runs, so the host
// has to keep file, line and text for reading later.
TEST_F(AAXHost, ARefusedComponentReachesTheHostsAssertionHandler) {
    const auto failures = plugin->AssertFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, "tests/platform/FakeAAXEffect");
    EXPECT_EQ(failures[0].line, fakeaax::kLineOfRefusedComponent);
    EXPECT_EQ(failures[0].note, "err == 0");
    EXPECT_EQ(failures[0].flags, 1);
}

TEST_F(AAXHost, ThePluginMayBeUnloadedOnlyWhenNoInstanceLives) {
    EXPECT_EQ(plugin->CanUnloadNow(), AAX_SUCCESS);
    auto instance = make(kStereo);
    EXPECT_EQ(instance->CreateView(), AAX_SUCCESS);
    EXPECT_EQ(plugin->CanUnloadNow(), AAX_ERROR_OBJECTS_ALIVE);
    // The shutdown entry itself refuses as well, so a host that skips the CanUnloadNow question
    // gets the same answer.
    EXPECT_EQ(plugin->EntryPoints().shutdown(), AAX_ERROR_OBJECTS_ALIVE);
    // Destroying the instance also takes the view created above; after that no object holds the
    // library.
    instance.reset();
    EXPECT_EQ(plugin->CanUnloadNow(), AAX_SUCCESS);
    EXPECT_EQ(fakeaax::Parameters::live.load(), 0);
}

TEST_F(AAXHost, BadEffectOrComponentNumbersGiveReasons) {
    std::string error;
    EXPECT_FALSE(AAXHostInstance::Create(*plugin, 1, 0, {}, &error));
    EXPECT_EQ(error, "no effect 1");
    // Components are numbered from 0 and two were accepted, so 2 is the first number past the end.
    EXPECT_FALSE(AAXHostInstance::Create(*plugin, 0, 2, {}, &error));
    EXPECT_EQ(error, std::string("effect ") + fakeaax::kEffectID + " has no component 2");
}

TEST_F(AAXHost, InitialisationReadsTheHostsSampleRateAndTempoOrFallsBack) {
    AAXHostSettings settings;
    settings.sampleRate = 48000.0;
    auto answered = make(kStereo, settings);
    // Set after creation, so the two readings differ: initialisation saw the transport's default
    // of 120 and the render sees 97.5.
    answered->Transport().tempo = 97.5;
    auto* effect = effectOf(*answered);
    EXPECT_EQ(effect, nullptr); // the address arrives with the first render
    StereoBuffers audio(16);
    answered->Render(audio.in, audio.out, 16);
    effect = effectOf(*answered);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->initSampleRate, 48000.0f);
    EXPECT_EQ(effect->initTempo, 120.0); // the script's tempo at initialisation
    EXPECT_EQ(effect->renderTempo.load(), 97.5);

    // Without an answer from the host the effect must fall back to 44100, and without a transport
    // it must render and note its absence.
    settings.answersSampleRate = false;
    settings.hasTransport = false;
    auto silent = make(kStereo, settings);
    silent->Render(audio.in, audio.out, 16);
    EXPECT_EQ(effectOf(*silent)->initSampleRate, 44100.0f);
    EXPECT_FALSE(effectOf(*silent)->sawTransport.load());
}

TEST_F(AAXHost, ListsTheParametersWithTheirSettingsAndTexts) {
    auto instance = make(kStereo);
    const auto parameters = instance->Parameters();
    ASSERT_EQ(parameters.size(), 3u);
    // The bypass comes first in the list, ahead of the effect's own parameters.
    EXPECT_EQ(parameters[0].id, instance->BypassID());
    EXPECT_EQ(parameters[0].name, "Master Bypass");
    EXPECT_EQ(parameters[0].steps, 2);
    EXPECT_EQ(parameters[0].type, AAX_eParameterType_Discrete);
    EXPECT_EQ(parameters[1].id, "gain");
    // The largest 32-bit signed number marks the continuous parameter, against the 2 steps of a
    // switch.
    EXPECT_EQ(parameters[1].steps, 2147483647);
    EXPECT_EQ(parameters[1].type, AAX_eParameterType_Continuous);
    EXPECT_TRUE(parameters[1].automatable);
    EXPECT_EQ(parameters[1].defaultValue, 1.0);
    EXPECT_EQ(parameters[2].name, "Mute");
    // The text is made for the value passed in, so a host can show a position the parameter is not
    // at: gain still stands at its default 1.0 here.
    EXPECT_EQ(instance->ParameterText("gain", 0.5), "50.00%");
    EXPECT_EQ(instance->ParameterText("mute", 1.0), "On");
    EXPECT_EQ(instance->ParameterText(instance->BypassID(), 0.0), "bypass");
    // An unknown identifier gives an empty text and an empty value instead of an error code.
    EXPECT_EQ(instance->ParameterText("nope", 0.5), "");
    EXPECT_FALSE(instance->ParameterValue("nope"));
}

TEST_F(AAXHost, RenderRunsTheComponentWithTheHostsParameterValues) {
    for (std::size_t component : {kMono, kStereo}) {
        auto instance = make(component);
        ASSERT_EQ(instance->SetParameter("gain", 0.25), AAX_SUCCESS);
        StereoBuffers audio(64, 0.5f);
        ASSERT_EQ(instance->Render(audio.in, audio.out, 64), AAX_SUCCESS);
        // 0.5 * 0.25 = 0.125, exact in float; the first and last sample show that the whole block
        // was written.
        EXPECT_EQ(audio.outLeft[0], 0.125f);
        EXPECT_EQ(audio.outLeft[63], 0.125f);
        // The mono component has one output, so the second buffer must keep its -9 marker.
        EXPECT_EQ(audio.outRight[0], component == kStereo ? 0.125f : -9.0f);
        instance->SetParameter("mute", 1.0); // reaches the render through the value packet too
        // Clears the effect object's own flag, so the silence below can come from the value packet
        // alone.
        effectOf(*instance)->muted.store(false);
        instance->Render(audio.in, audio.out, 64);
        EXPECT_EQ(audio.outLeft[10], 0.0f);
        instance->SetParameter(instance->BypassID(), 1.0);
        instance->Render(audio.in, audio.out, 64);
        // Bypass wins over both the mute and the gain of 0.25: the input's 0.5 comes through
        // unchanged.
        EXPECT_EQ(audio.outLeft[10], 0.5f);
    }
}

TEST_F(AAXHost, MidiPacketsReachTheNodeInOrderWithTheirTimestamps) {
    auto instance = make(kStereo);
    StereoBuffers audio(256);
    // Three of the five count as notes: those at 0, 17 and 255, the last sample of the block. The
    // program change at 5 does not, nor does the final packet, which has velocity 0 and a
    // timestamp of 300, past the 256 samples.
    const AAX_CMidiPacket packets[] = {noteOn(0, 60), {5, 2, {0xC0, 3, 0, 0}, false}, noteOn(17, 62),
                                       noteOn(255, 64), {300, 3, {0x90, 65, 0, 0}, false}};
    instance->Render(audio.in, audio.out, 256, packets);
    auto* effect = effectOf(*instance);
    ASSERT_EQ(effect->notes.load(), 3);
    EXPECT_EQ(effect->noteTimestamps[0], 0u);
    EXPECT_EQ(effect->noteTimestamps[1], 17u);
    EXPECT_EQ(effect->noteTimestamps[2], 255u);
    // A render without packets must not see the previous call's again, or each note would sound
    // twice.
    instance->Render(audio.in, audio.out, 256); // packets last one call
    EXPECT_EQ(effect->notes.load(), 3);
}

TEST_F(AAXHost, AContextWhoseAddressHasNotArrivedEndsTheBatch) {
    auto first = make(kStereo);
    StereoBuffers a(8), b(8);
    first->Render(a.in, a.out, 8);
    // Has not rendered yet, so the effect address in its context is still null.
    auto second = make(kStereo);
    AAXHostInstance* order[] = {second.get(), first.get()};
    first->Bind(a.in, a.out, 8);
    second->Bind(b.in, b.out, 8);
    // The earlier render left real samples here; the marker is put back so a skipped render can be
    // seen.
    std::fill(a.outLeft.begin(), a.outLeft.end(), -9.0f);
    // The false keeps waiting packets from being delivered first. The render procedure stops at
    // the first context without an address, so the ready instance behind it gets no output either,
    // and the call still reports success.
    ASSERT_EQ(AAXHostInstance::RenderBound(order, false), AAX_SUCCESS);
    EXPECT_EQ(a.outLeft[0], -9.0f);
    EXPECT_EQ(b.outLeft[0], -9.0f);
    // With the ready instance in front it renders, 1.0 at the default gain of 1.0, and the batch
    // ends at the second.
    std::swap(order[0], order[1]);
    ASSERT_EQ(AAXHostInstance::RenderBound(order, false), AAX_SUCCESS);
    EXPECT_EQ(a.outLeft[0], 1.0f);
    EXPECT_EQ(b.outLeft[0], -9.0f);
    ASSERT_EQ(AAXHostInstance::RenderBound(order, true), AAX_SUCCESS); // now it arrives
    EXPECT_EQ(b.outLeft[0], 1.0f);

    auto mono = make(kMono);
    AAXHostInstance* mixed[] = {first.get(), mono.get()};
    // A batch runs one component's procedure over all its contexts, so instances of different
    // components are refused, and so is an empty batch.
    EXPECT_EQ(AAXHostInstance::RenderBound(mixed), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(AAXHostInstance::RenderBound({}), AAX_ERROR_INVALID_ARGUMENT);
}

TEST_F(AAXHost, RenderDoesNotAllocate) {
    auto instance = make(kStereo);
    StereoBuffers audio(512);
    const AAX_CMidiPacket packets[] = {noteOn(3, 60), noteOn(400, 61)};
    // The first render, with its first packet delivery, runs before the guard, so one-time work is
    // not counted.
    instance->Render(audio.in, audio.out, 512, packets);
    // Changes a value so that the guarded loop covers the render after a parameter change, with
    // MIDI input and a running transport as well.
    instance->SetParameter("mute", 1.0);
    instance->Transport().playing = true;
    // Counting starts here, so the guard must stay below the setup and directly before the loop.
    kxtest::AllocationGuard guard;
    for (int i = 0; i < 8; ++i) {
        instance->Render(audio.in, audio.out, 512, packets);
    }
    EXPECT_EQ(guard.count(), 0u);
}

TEST_F(AAXHost, TheEffectsGesturesAreLoggedAndItsValuesComeBackAtIdle) {
    auto instance = make(kStereo);
    StereoBuffers audio(4);
    instance->Render(audio.in, audio.out, 4);
    effectOf(*instance)->UserSetsGain(0.5);
    EXPECT_EQ(instance->Controller().AutomationTexts(),
              (std::vector<std::string>{"touch gain", "set gain 0.5", "release gain"}));
    // The gesture is only a request to the host: the value stays at its default of 1.0 until Idle
    // hands it back to the effect.
    EXPECT_EQ(instance->ParameterValue("gain"), 1.0);
    instance->Idle();
    EXPECT_EQ(instance->ParameterValue("gain"), 0.5);
    EXPECT_EQ(effectOf(*instance)->gain.load(), 0.5f);
    // A second Idle must find nothing waiting; delivering the value again could hide behind an
    // unchanged gain, so the change count is checked too.
    instance->Idle(); // delivered once
    std::int32_t changes = 0;
    instance->Effect().GetNumberOfChanges(&changes);
    EXPECT_EQ(changes, 1);
}

TEST_F(AAXHost, AnExceptionInsideThePluginComesBackAsAResult) {
    auto instance = make(kStereo);
    // The exception must not cross into the host. It comes back as a result code, and the next
    // call shows the instance still works.
    EXPECT_EQ(instance->SetParameter(fakeaax::kExplodeID, 0.5), AAX_ERROR_UNKNOWN_EXCEPTION);
    EXPECT_EQ(instance->SetParameter("gain", 0.5), AAX_SUCCESS);
    EXPECT_EQ(instance->SetParameter("none", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F(AAXHost, TextsThatDoNotFitTheHostsBufferAreRefused) {
    auto instance = make(kStereo);
    // Room for four characters and the terminator, so "Gain" just fits.
    char small[5] = "xxxx";
    EXPECT_EQ(instance->Effect().GetParameterName("gain", small, 5), AAX_SUCCESS);
    EXPECT_STREQ(small, "Gain");
    // With 4 bytes "Mute" has no room for its terminator. The text is refused and the buffer
    // emptied, not cut to "Mut", so a stale "Gain" cannot be taken for the answer.
    EXPECT_EQ(instance->Effect().GetParameterName("mute", small, 4), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(instance->Effect().GetParameterName("mute", nullptr, 4), AAX_ERROR_NULL_OBJECT);
}

TEST_F(AAXHost, StateSavedAndRestoredIntoAFreshInstanceGivesTheSameBytes) {
    auto source = make(kStereo);
    source->SetParameter("gain", 0.375);
    source->SetParameter("mute", 1.0);
    AAXHostState state;
    ASSERT_EQ(source->SaveState(state), AAX_SUCCESS);
    // The effect's own chunk comes first and the base class's control chunk second.
    ASSERT_EQ(state.chunks.size(), 2u);
    EXPECT_EQ(state.chunks[0].id, fakeaax::kChunkID);
    EXPECT_EQ(state.chunks[0].data.size(), 12u);
    EXPECT_EQ(state.chunks[1].id, AAX_FourCC('e', 'l', 'c', 'k'));
    const std::vector<unsigned char> bytes = state.Encode();

    // A mono instance takes state saved by a stereo one: state belongs to the effect, not to the
    // component. Both parameters differ from their defaults, so the restore has to do real work.
    auto target = make(kMono);
    AAXHostState decoded;
    ASSERT_TRUE(AAXHostState::Decode(bytes.data(), bytes.size(), decoded, nullptr));
    ASSERT_EQ(target->RestoreState(decoded), AAX_SUCCESS);
    EXPECT_EQ(target->ParameterValue("mute"), 1.0);
    EXPECT_EQ(target->ParameterValue("gain"), static_cast<double>(0.375f));
    AAXHostState again;
    ASSERT_EQ(target->SaveState(again), AAX_SUCCESS);
    EXPECT_EQ(again.Encode(), bytes);

    // State naming another effect is refused as a whole, before its chunks are considered.
    decoded.effectID = "com.example.aax.Other";
    EXPECT_EQ(target->RestoreState(decoded), AAX_ERROR_INVALID_ARGUMENT);
}

TEST_F(AAXHost, ChunksThePluginRefusesChangeNothing) {
    auto instance = make(kStereo);
    instance->SetParameter("gain", 0.5);
    std::mt19937 random(11);
    for (int i = 0; i < 100; ++i) {
        // Lengths from 0 to 39 with a fixed seed, so the same bytes come on each run; the empty
        // chunk is a case too.
        std::vector<unsigned char> bytes(random() % 40);
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(random());
        }
        EXPECT_NE(instance->SetChunkBytes(fakeaax::kChunkID, bytes.data(), bytes.size()), AAX_SUCCESS);
        EXPECT_NE(instance->SetChunkBytes(AAX_FourCC('e', 'l', 'c', 'k'), bytes.data(), bytes.size()), AAX_SUCCESS);
    }
    EXPECT_EQ(instance->SetChunkBytes(AAX_FourCC('n', 'o', 'p', 'e'), nullptr, 0), AAX_ERROR_INVALID_CHUNK_ID);
    // After 200 refused chunks the gain is still the 0.5 set at the start.
    EXPECT_EQ(instance->ParameterValue("gain"), 0.5);
    std::vector<unsigned char> bytes;
    EXPECT_EQ(instance->ChunkBytes(AAX_FourCC('n', 'o', 'p', 'e'), bytes), AAX_ERROR_INVALID_CHUNK_ID);
}

TEST_F(AAXHost, TheViewOpensInTheHostsContainerAndClosesBeforeItGoes) {
    auto instance = make(kStereo);
    AAX_Point size;
    // Size and timer need a view, and none has been created yet, so both calls are refused.
    EXPECT_EQ(instance->ViewSize(&size), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(instance->TimerWakeup(), AAX_ERROR_NULL_OBJECT);
    KxHostParentView nativeParent{};
    // The structure is zeroed first and then given the version its reader expects.
    nativeParent.version = KX_HOST_VIEW_VERSION;
    ASSERT_EQ(instance->OpenView(&nativeParent), AAX_SUCCESS);
    ASSERT_EQ(instance->ViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.vert, 300.0f);
    EXPECT_EQ(size.horz, 400.0f);
    // Opening the view makes it ask the container for its size once, 400 wide and 300 high.
    ASSERT_EQ(instance->ViewContainer().sizeRequests.size(), 1u);
    EXPECT_EQ(instance->ViewContainer().sizeRequests[0].horz, 400.0f);
    instance->Idle();
    instance->Idle();
    EXPECT_EQ(instance->CloseView(), AAX_SUCCESS);
    instance->Idle(); // no timer while closed
    ASSERT_EQ(instance->OpenView(&nativeParent), AAX_SUCCESS); // opened again
    // Opening again asks for the size again, and the container keeps its earlier requests, so the
    // total is 2.
    EXPECT_EQ(instance->ViewContainer().sizeRequests.size(), 2u);
    EXPECT_TRUE(instance->ViewOpen());
    // Destroying the view while it is open must close it as well; no CloseView comes first here.
    instance->DestroyView();
    EXPECT_FALSE(instance->ViewOpen());
    EXPECT_EQ(instance->View(), nullptr);
}

TEST_F(AAXHost, TheViewBaseHandsTheEffectItsContainerAndDataSide) {
    // A view object held by the test itself, on the data side of a rendered
    // instance (whose address the first render delivered).
    auto instance = make(kStereo);
    StereoBuffers audio(4);
    instance->Render(audio.in, audio.out, 4);
    // Declared after the instance, so it is destroyed first and does not outlive the data side it
    // points to.
    std::unique_ptr<fakeaax::GUI> gui(static_cast<fakeaax::GUI*>(fakeaax::GUI::Create()));
    // A null data side is refused, and the same object can still be initialised properly
    // afterwards.
    EXPECT_EQ(gui->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
    ASSERT_EQ(gui->Initialize(effectOf(*instance)), AAX_SUCCESS);
    EXPECT_EQ(gui->contents, 1);
    EXPECT_EQ(gui->GetEffectParameters(), effectOf(*instance));
    EXPECT_EQ(gui->GetViewContainerPtr(), nullptr);
    int nativeParent = 0;
    AAXHostViewContainer container(&nativeParent);
    // The container turns down the size request. The view must be created all the same and keep
    // the answer it got.
    container.answer = AAX_ERROR_UNIMPLEMENTED;
    gui->SetViewContainer(&container);
    EXPECT_EQ(gui->created, 1);
    EXPECT_EQ(gui->nativeSeen, &nativeParent);
    EXPECT_EQ(gui->sizeAnswer, AAX_ERROR_UNIMPLEMENTED);
    gui->SetViewContainer(&container); // the same container again: nothing
    EXPECT_EQ(gui->created, 1);
    gui->TimerWakeup();
    // Taking the container away is what deletes the view's contents. It happens while the
    // container can still be reached, as the flag below records, and the pointer is cleared
    // afterwards.
    gui->SetViewContainer(nullptr);
    EXPECT_EQ(gui->deleted, 1);
    EXPECT_TRUE(gui->containerPresentAtDelete);
    EXPECT_EQ(gui->GetViewContainer(), nullptr);
}

TEST_F(AAXHost, AViewRefusesADataSideItDidNotMake) {
    // Implements the whole parameter interface without deriving from the effect base class. Its
    // methods answer 0, so the refusal below is about the object's type and not about a failing
    // call.
    class Foreign : public AAX_IACFEffectParameters {
    public:
        AAX_Result Initialize(AAX_IController*) override { return 0; }
        AAX_Result Uninitialize() override { return 0; }
        void Release() override {}
        AAX_Result GetNumberOfParameters(std::int32_t*) override { return 0; }
        AAX_Result GetMasterBypassParameter(char*, std::int32_t) override { return 0; }
        AAX_Result GetParameterIDFromIndex(std::int32_t, char*, std::int32_t) override { return 0; }
        AAX_Result GetParameterName(AAX_CParamID, char*, std::int32_t) override { return 0; }
        AAX_Result GetParameterNumberOfSteps(AAX_CParamID, std::int32_t*) override { return 0; }
        AAX_Result GetParameterType(AAX_CParamID, std::int32_t*) override { return 0; }
        AAX_Result GetParameterIsAutomatable(AAX_CParamID, bool*) override { return 0; }
        AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID, double*) override { return 0; }
        AAX_Result GetParameterNormalizedValue(AAX_CParamID, double*) override { return 0; }
        AAX_Result GetParameterStringFromValue(AAX_CParamID, double, std::int32_t, char*, std::int32_t) override {
            return 0;
        }
        AAX_Result UpdateParameterNormalizedValue(AAX_CParamID, double, AAX_EUpdateSource) override { return 0; }
        AAX_Result GetNumberOfChanges(std::int32_t*) override { return 0; }
        AAX_Result GenerateCoefficients() override { return 0; }
        AAX_Result GetNumberOfChunks(std::int32_t*) override { return 0; }
        AAX_Result GetChunkIDFromIndex(std::int32_t, AAX_CTypeID*) override { return 0; }
        AAX_Result GetChunkSize(AAX_CTypeID, std::uint32_t*) override { return 0; }
        AAX_Result GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) override { return 0; }
        AAX_Result SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*) override { return 0; }
    } foreign;
    AAX_IACFEffectGUI* view = nullptr;
    ASSERT_EQ(plugin->Factory(0)->CreateEffectGUI(&view), AAX_SUCCESS);
    EXPECT_EQ(view->Initialize(&foreign), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(view->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
    // The view came from the factory as a raw pointer, so the test has to give it back itself.
    view->Release();
}

TEST_F(AAXHost, ManyInstancesComeAndGo) {
    std::vector<std::unique_ptr<AAXHostInstance>> instances;
    StereoBuffers audio(32);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) {
            // Alternates between the components, 20 stereo and 20 mono in each round.
            instances.push_back(make(i % 2 == 0 ? kStereo : kMono));
            instances.back()->Render(audio.in, audio.out, 32);
        }
        // Exactly 40 means that one effect object belongs to each instance and that the previous
        // round left none behind.
        EXPECT_EQ(fakeaax::Parameters::live.load(), 40);
        instances.clear();
        EXPECT_EQ(fakeaax::Parameters::live.load(), 0);
    }
}
