/*
 * Builds and dismantles the plug-in object. The constructor first creates the engines, which are
 * given the one shared systemInfo, then reads settings, declares the plug-in's properties to the
 * VST 2 base, binds the parameters and runs the rate preparation, and last opens the bank manager
 * and loads the default preset. The helpers below are its steps and rely on that order. The
 * destructor goes the other way: it ends the worker first, then saves settings and releases what
 * the worker could have used.
 */
#include "KxUniClient.h"

#include "KxBeatStretcher.h"
#include "KxBitCrushQuorm2.h"
#include "KxChorusQuorm2.h"
#include "KxEngineLists.h"
#include "KxLIB.h"
#include "KxLevelDelay.h"
#include "KxLooperX.h"
#include "KxLooperX2.h"
#include "KxPaths.h"
#include "KxPhaser.h"
#include "KxPresetSide.h"
#include "KxRegistry.h"
#include "KxReverb2.h"
#include "KxReverserX.h"
#include "KxScratchLooper.h"
#include "KxStereoPanAmp.h"
#include "KxTapeFingerX.h"
#include "KxTonalDelay.h"
#include "KxUniClientEditor.h"
#include "KxVEXAFilter.h"
#include "KxVinyl.h"
#include "KxWaveTables.h"

#include <cstring>
#include <unistd.h>

namespace
{
constexpr double kStartTempo = 120.0;
constexpr double kBroadcastTempo = 80.0;
constexpr std::size_t kHostTextSize = 72;
} // namespace

// systemInfo keeps company with three managers passed by address. They are declared before it in
// the class, so they are already constructed here; moving systemInfo above them would hand out
// addresses of unbuilt members.
KxUniClient::KxUniClient(audioMasterCallback audioMaster, bool embeddedHost)
    : KxPluginBase(audioMaster, kPrograms, kHostParameters, embeddedHost),
      systemInfo(1, &memoryManager, &bpmChangeManager, &undoManager),
      programChunkName("default")
{
    parameters.layerPresetNames.fill("default");
    // Must exist before openBankManager, which stores the bank manager's pointer in it.
    presetSide = std::make_unique<KxPresetSide>(*this);
    stepsPerBeatTable = kxlists::kStepsPerBeat;
    stutterRepeatsTable = kxlists::kStutterRepeatsPerBeat;
    classicFilterTypes = kxlists::kClassicFilterTypes;

    buildEngines();

    inputBufferFrames = kInputBufferFrames;
    inputBufferLeft = std::make_unique<float[]>(kInputBufferFrames);
    inputBufferRight = std::make_unique<float[]>(kInputBufferFrames);
    initInterPolCurveSqrt(sqrtCurve, 128);

    // As many samples as one second holds, for example 44100 at 44.1 kHz. The count restarts only
    // when that length changes.
    const int window = static_cast<int>(systemInfo.sampleRate);
    if (window != silenceWindow)
        silenceCounter = 0;
    silenceWindow = window;
    // A pointer into the context, not a copy, so later changes of lastVelocity show through it.
    noteHoldValue = &systemInfo.lastVelocity;
    // Starting from 0 leaves sleeping allowed unless the lookup stores a nonzero value.
    int noSilentOpt = 0;
    getkeyvalue("NoSilentOpt", &noSilentOpt);
    noSleep = noSilentOpt != 0;

    undoManager.setPluginBase(this);
    presetLoadPending = false;
    presetLoadCookie = 0;
    presetLoadLayers.clear();
    KxThreadHelper::setValue(&lifeState, kLifeRunning);

    char hostProduct[kHostTextSize] = {};
    getHostProductString(hostProduct);
    // Guarantees a terminator for strcmp even if the host fills the whole buffer. A host that
    // writes nothing leaves an empty string, which does not match. The match is exact, so a name
    // with a suffix fails too.
    hostProduct[kHostTextSize - 1] = 0;
    followHostPosition = std::strcmp(hostProduct, "Sony ACID Pro") == 0;

    timeInfo = std::make_unique<VstTimeInfo>();
    parameters.ignoreProgramChange = 1.0f;

    setUniqueID(kUniqueId);
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    // Tells the host to save and restore state through getChunk and setChunk instead of one
    // parameter value at a time.
    programsAreChunks(true);
    meterLeft = 0.0f;
    meterRight = 0.0f;

    assignWaveTables();

    systemInfo.tickLength = static_cast<float>(kTicklength);
    systemInfo.tickLengthInt = kTicklength;
    // With 64 frames a tick this is 0.015625.
    systemInfo.tickRecip = 1.0f / static_cast<float>(kTicklength);
    systemInfo.deriveRateConstants();
    systemInfo.tickCounter = kTicklength;
    systemInfo.owner = this;

    init();
    prepareRegistry(kProductName, false, false);

    masterRampTarget = 1.0f;
    masterRamp = 0.0f;
    finalWetGain = 1.0f;
    finalDryGain = 1.0f;
    // Replaces any layer name written since the first fill.
    parameters.layerPresetNames.fill("default");

    // The effect base owns the editor once setEditor has it; productEditor is only a typed second
    // pointer, which is why the destructor does not delete it.
    productEditor = new KxUniClientEditor(this, embeddedHost);
    setEditor(productEditor);

    CalcInit(false);
    refreshGateAndPattern();
    broadcastStartTempo();

    openBankManager();
    loadDefaultPreset();

    // The rescan runs with a program count of 0. Afterwards both the base's count and the one in
    // the record the host reads are set to 128; they are separate fields and must agree.
    numPrograms = 0;
    layerLoadCount = 0.0f;
    rescanBankManager();
    numPrograms = kPrograms;
    cEffect.numPrograms = kPrograms;
    programChunkName = "default";

    allNotesOffAfterLoad = getkeyvalue("allnotesoffafterload") != 0;
    // Copied after the preparation and the default preset, so it takes the masterGain they leave
    // behind.
    masterOutputGain = masterGain;
    mergesSend = true;
}

KxUniClient::~KxUniClient()
{
    // Has to precede the join: the worker learns from this state that it should stop.
    KxThreadHelper::setValue(&lifeState, kLifeEnding);
    // The program-change worker checks the state between loads; wait until it has left
    // before anything it loads into goes away.
    workerHelper.join();
    // Runs after the join, so no program load can still be changing the values being saved.
    for (KxParameterObject* record : parameters.allParameters)
        if (record->registryBacked)
            record->saveToRegistry();
    bankManager.reset();
    if (!embeddedHost)
        KxLIB::deinit();
    timeInfo.reset();
    inputBufferLeft.reset();
    inputBufferRight.reset();
}

// The unique_ptr members own the engines; laneEngines holds plain pointers to them, indexed by
// lane. Replacing an engine therefore means calling engineOf again, or the lane keeps a dangling
// pointer.
void KxUniClient::buildEngines()
{
    loopBarZones = std::make_unique<KxLaneZones>(&systemInfo, 0, 12, false);
    // Each lane's zone container comes right before the lane's engine.
    auto zonesOf = [this](KxLane lane) {
        laneZones[static_cast<std::size_t>(lane)] = std::make_unique<KxLaneZones>(&systemInfo, 1, 12, false);
    };
    auto engineOf = [this](KxLane lane, KxEffect* engine) {
        laneEngines[static_cast<std::size_t>(lane)] = engine;
    };
    zonesOf(KxLane::XLoop);
    xloop = std::make_unique<KxLooperX2>(182, systemInfo, nullptr);
    engineOf(KxLane::XLoop, xloop.get());
    zonesOf(KxLane::Loop);
    loop = std::make_unique<KxLooperX>(176, systemInfo, nullptr);
    engineOf(KxLane::Loop, loop.get());
    zonesOf(KxLane::Scratch);
    scratch = std::make_unique<KxScratchLooper>(184, systemInfo, nullptr);
    engineOf(KxLane::Scratch, scratch.get());
    zonesOf(KxLane::Reverse);
    reverser = std::make_unique<KxReverserX>(181, systemInfo, nullptr);
    engineOf(KxLane::Reverse, reverser.get());
    zonesOf(KxLane::Stretch);
    stretcher = std::make_unique<KxBeatStretcher>(177, systemInfo, nullptr);
    engineOf(KxLane::Stretch, stretcher.get());
    zonesOf(KxLane::Vinyl);
    vinyl = std::make_unique<KxVinyl>(190, systemInfo, nullptr);
    engineOf(KxLane::Vinyl, vinyl.get());
    // Vinyl's slot in laneEngines is already taken, so this engine gets its own pointer; engineOf
    // here would displace the first one.
    tapeStop = std::make_unique<KxTapeFingerX>(180, systemInfo, nullptr);
    tapeEngine = tapeStop.get();
    zonesOf(KxLane::Tonal);
    tonal = std::make_unique<KxTonalDelay>(188, systemInfo);
    engineOf(KxLane::Tonal, tonal.get());
    zonesOf(KxLane::Stutter);
    // Stutter makes no engineOf call, so its laneEngines entry stays null and code that walks the
    // array must allow for that.
    stutterPanTable = std::make_unique<KxTableXY>(systemInfo, 8, 0, false);
    stutterLevelTable = std::make_unique<KxTableXY>(systemInfo, 8, 0, false);
    stutterOutput = std::make_unique<KxStereoPanAmp>(183, systemInfo);
    zonesOf(KxLane::Crush);
    crush = std::make_unique<KxBitCrushQuorm2>(187, systemInfo);
    engineOf(KxLane::Crush, crush.get());
    zonesOf(KxLane::Filter);
    filter = std::make_unique<KxVEXAFilter>(179, systemInfo, nullptr);
    engineOf(KxLane::Filter, filter.get());
    zonesOf(KxLane::Phaser);
    phaser = std::make_unique<KxPhaser>(160, systemInfo, nullptr);
    engineOf(KxLane::Phaser, phaser.get());
    zonesOf(KxLane::Chorus);
    chorus = std::make_unique<KxChorusQuorm2>(185, systemInfo, nullptr);
    engineOf(KxLane::Chorus, chorus.get());
    zonesOf(KxLane::Delay);
    delay = std::make_unique<KxLevelDelay>(189, systemInfo, nullptr);
    engineOf(KxLane::Delay, delay.get());
    zonesOf(KxLane::Reverb);
    reverb = std::make_unique<KxReverb2>(191, systemInfo);
    engineOf(KxLane::Reverb, reverb.get());

    // All 28 tables, two for each of 14 lanes, count into one counter: a new count says that some
    // table changed, not which.
    for (auto& table : modulationTables) {
        table = std::make_unique<KxTableXY>(systemInfo, 32, 1, false);
        table->countChangesInto(modulationTableChanges);
    }
}

// The order is a contract: the 18 getters fill slots 0 to 17, with each step table nine places
// after its wave. Sine is at 0 and its steps at 9, the RM saw at 4 and its steps at 13. A new pair
// shifts these positions and needs a larger waveTables.
void KxUniClient::assignWaveTables()
{
    const float* (*const tables[])() = {
        getSineTable,   getSawTable,         getSquareTable,   getTriTable,   getSawTableRM,
        getSquareTableRM, getTriTableRM,     getSquareAliasTable, getSawAliasTable,
        getSineStep,    getSawStep,          getSquareStep,    getTriStep,    getSawStepRM,
        getSquareStepRM, getTriStepRM,       getSquareAliasStep, getSawAliasStep,
    };
    std::size_t i = 0;
    for (auto table : tables)
        waveTables[i++] = table();
    // i is 18 here, the last of the 19 slots.
    waveTables[i] = waveintegrals;
}

void KxUniClient::refreshGateAndPattern()
{
    applyPattern();
}

void KxUniClient::broadcastStartTempo()
{
    // The effects hear of 80 BPM while the context settles on 120 without telling them;
    // they follow the real tempo at the next sample-rate preparation or preset load.
    systemInfo.bpm = kBroadcastTempo;
    // Derived before the broadcast, so that a client reading the context finds constants that
    // match the tempo it is told.
    systemInfo.deriveRateConstants();
    bpmChangeManager.informClientsBPM();
    systemInfo.bpm = kStartTempo;
    // The two derivations below depend on tempo, so they come after the switch to 120. At 44.1 kHz
    // a beat is 33075 samples at 80 BPM but 22050 at 120.
    systemInfo.deriveRateConstants();
    deriveStutterRate();
    deriveFilterDecayStep();
}

void KxUniClient::openBankManager()
{
    KxRegistry registry(kProductName);
    char root[1024] = {};
    // The limit of 1023 leaves the last byte of the zeroed buffer as terminator.
    registry.getkeyvalue("presetpath0", root, sizeof root - 1);
    catseperatorifnotthere(root);
    bankManager = std::make_unique<KxChunkBankManager>("kxe", 1, 110108);
    bankManager->root = root;
    // Borrowed pointer: bankManager keeps ownership, so creating another manager requires setting
    // this again.
    presetSide->host.bankManager = bankManager.get();
}
