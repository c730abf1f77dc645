// object/: the plug-in object - construction, parameters and their model, commands,
// preferences.
//
// The product's plug-in object: one per plug-in instance. It owns the engine context and
// its managers, the parameter records and the floats they are bound to, one zone-lane
// container and one engine per effect lane, the step tables, the bank manager, the editor
// and the program-change worker, and it is the single entry through which every parameter
// value reaches the engine. The host binding allocates it and drives it through the VST 2
// interface of its bases.
#pragma once

#include "KxAligned.h"
#include "KxArray.h"
#include "KxBPMChangeManager.h"
#include "KxAttackDecayEnvelope.h"
#include "KxChunk.h"
#include "KxChunkBankManager.h"
#include "KxDCBlocker.h"
#include "KxEnvelopeFollower.h"
#include "KxInterPolPointCurve.h"
#include "KxLaneState.h"
#include "KxLaneTable.h"
#include "KxMemoryManager.h"
#include "KxMidiFile.h"
#include "KxMidiLinks.h"
#include "KxMidiHold.h"
#include "KxMidiQueue.h"
#include "KxNoteInput.h"
#include "KxMouseAreaChunk.h"
#include "KxParameterModel.h"
#include "KxPluginBase.h"
#include "KxSequencerClock.h"
#include "KxStutter.h"
#include "KxSwitchBlock.h"
#include "KxSystemInfo.h"
#include "KxTableXY.h"
#include "KxUndoManager.h"
#include "KxThreadHelper.h"
#include "KxZoneHandlerContainer.h"
#include "LaneEnvelope.h"
#include "VstEvents.h"
#include "VstTimeInfo.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KxBeatStretcher;
class KxBitCrushQuorm2;
class KxChorusQuorm2;
class KxEffect;
class KxLevelDelay;
class KxLooperX;
class KxLooperX2;
class KxPhaser;
class KxReverb2;
class KxReverserX;
class KxScratchLooper;
class KxStereoPanAmp;
class KxTapeFingerX;
class KxTonalDelay;
class KxVEXAFilter;
class KxVinyl;
class KxUniClientEditor;
struct KxPresetSide;

using KxLaneZones = KxZoneHandlerContainer<KxFloatZoneHandler>;

class KxUniClient : public KxAligned, public KxPluginBase
{
public:
    static constexpr int kPrograms = 128;
    static constexpr int kHostParameters = 117;
    static constexpr int kHighestEntryId = 520;
    static constexpr int kLifeRunning = 3;
    static constexpr int kLifeEnding = 6;
    static constexpr int kTicklength = 64;
    static constexpr int kInputBufferFrames = 512;
    static constexpr VstInt32 kUniqueId = kVstFourCC('k', 'x', 'z', 'e');
    static constexpr VstInt32 kVendorVersion = 1048;
    static constexpr const char* kProductName = "Zelvatrem";
    static constexpr const char* kVendorName = "Quintavelle";

    // [main thread] Builds everything, binds the parameters, creates the editor, prepares
    // for the sample rate and scans the preset folder.
    KxUniClient(audioMasterCallback audioMaster, bool embeddedHost);
    // [main thread] Stops and joins the program-change worker before anything it uses goes.
    ~KxUniClient() override;
    KxUniClient(const KxUniClient&) = delete;
    KxUniClient& operator=(const KxUniClient&) = delete;

    // [audio thread]
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    // Maker hooks of the extended effect record. [main thread]
    void hostUndo() override;
    void hostRedo() override;
    void openAbout() override;
    void openHelp() override;
    void checkForUpdates() override;
    bool grabsAllKeys() override;
    bool getVisibleKeyMaskBit(int key) override;

    // The single parameter entry: host automation and state, the editor, presets, undo,
    // MIDI learn and the audio path's own modulation. Stores the raw value, then derives.
    // Takes no lock and never allocates. [any thread]
    void setParameter(VstInt32 index, float value) override;

    // Host-facing accessors. Indices outside 0..116 are out of range everywhere. [any thread]
    float getParameter(VstInt32 index) override;
    void setParameterAutomated(VstInt32 index, float value) override; // [main thread]
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) override;
    bool beginEdit(VstInt32 index) override; // [main thread]
    bool endEdit(VstInt32 index) override;   // [main thread]
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    VstInt32 canDo(const char* text) override;
    int Kx_notify(Kx_Notify_Event event) override;
    KxSystemInfo* getSysInfo() override;

    // Text buffers the host binding hands to the accessors hold at least these many bytes.
    static constexpr std::size_t kNameBufferSize = 18;
    static constexpr std::size_t kDisplayBufferSize = 64;

    // --- operations over the parameter records ---

    // Keys of the global settings a record may mirror, by entry.
    static constexpr char regEntryString[2][32] = {"ignorePrgChange", "CC Map Recall isolate"};

    // [main thread] The editor's F2: every host parameter with a record moves by a random
    // offset within its record's range, held to 0..1, and goes through the parameter entry.
    // One rand() per such parameter; with range 0 each is sent again with the value it holds.
    void randomize();
    // [any thread] The bound float of the first whole-preset record with this snapshot id;
    // 0 when no record has it or the record is bound to an object.
    float getValueBySnapID(int snapId);
    // [any thread] Whether the host parameter is a two-state switch; false beyond 116 or
    // for an empty slot.
    bool isButton(unsigned index);
    // [any thread] The host display of value for the parameter: "%f %s" with the record's
    // label, cut to kDisplayBufferSize bytes; "empty" outside 0..116 or for an empty slot.
    void getParameterDisplayByValue(int index, float value, char* text);
    // [main thread] Sets global setting entry 0 ("ignorePrgChange") or 1 ("CC Map Recall
    // isolate") in the engine and in the records mirroring it, and with save also in the
    // settings store. Any other entry does nothing. False for such an entry and when
    // the store refused the value (the engine has it all the same).
    bool setRegEntryValue(unsigned entry, int value, bool save);
    // [main thread] Writes every settings-backed parameter under its name.
    void appDidEnterBackground();
    // [main thread] Nothing to do on the host's idle; answers 1.
    int fxIdle();
    // [main thread] The product builds no snapshot sets and holds no memory outside its
    // members that could be given back early: both do nothing.
    void buildSnaps(const char* path, int count);
    void deAllocDynamicMemory();

    // [main thread, only while the host is not rendering] One 64-frame block of silence
    // through the whole engine, in place; the result is discarded.
    void fakeEngineRun();

    // --- the engine's state, in construction order ---

    // Preset-load bookkeeping.
    bool presetLoadPending = false;
    std::intptr_t presetLoadCookie = 0;
    std::vector<int> presetLoadLayers;
    // MIDI learn: entries 0..127 controllers, 128 channel pressure. The audio thread follows
    // and appends to the lists only inside the engine; other threads change them only under
    // the engine lock. The editor arms a learn request by storing the sub-index, then the id.
    KxLinkLists controllerLinks;
    std::atomic<std::int64_t> learnParameter{-1}; // parameter id of the armed request; -1 none
    std::atomic<std::int32_t> learnSubIndex{0};
    // The one-event list through which sendmiditovst feeds the object's own MIDI input.
    VstMidiEvent ownMidiEvent{};
    VstEvents ownMidiEvents{};
    // Wave tables: nine tables, their nine step tables, the wave integrals.
    std::array<const float*, 19> waveTables{};
    // Output meters and the master ramp.
    float meterLeft = 0.0f;
    float meterRight = 0.0f;
    float masterRampTarget = 1.0f;
    float masterRamp = 0.0f;
    int masterRampCount = 0;

    std::array<std::string, KxParameterTable::kLayerCount> layerFolders;
    std::array<std::string, KxParameterTable::kLayerCount> layerFileNames;
    std::array<void*, KxParameterTable::kLayerCount> layerLoadTargets{};
    KxMidiQueue midiQueue;
    // What the MIDI intake keeps across blocks the engine does not run. [audio thread]
    KxMidiHold midiHold;
    std::vector<std::string> recentPresetNames;

    KxMemoryManager memoryManager;
    KxBPMChangeManager bpmChangeManager;
    KxUndoManager undoManager;
    KxSystemInfo systemInfo;
    float layerLoadCount = 0.0f;
    KxChunk hostChunk;
    KxChunk programChunk;
    std::string programChunkName;

    // The parameter records, their lists and the layer descriptors.
    KxParameterModel parameters;

    // Raw values of the two global host parameters and what they give.
    float masterlevel = 0.0f;
    float masterGain = 0.0f;
    float masterOutputGain = 0.0f;

    // Sound parameters 2..72: raw value and, right after it, the touch flag that the
    // editor's knob holds at 1 while pressed. Indexed by parameter identifier.
    struct KxSoundValue
    {
        float value = 0.0f;
        float touch = 0.0f;
    };
    std::array<KxSoundValue, KxLaneTable::kLastSoundId + 1> sound{};

    // Lanes, indexed by KxLane.
    std::array<KxLaneState, KxLaneTable::kLaneCount> lanes{};

    // Pattern state.
    float patternKeysValue = 0.0f;
    float keyPattern = 0.0f;
    float notePattern = 0.0f;
    float lastKeyPattern = KxDestMerge::kUnseen;
    float lastNotePattern = KxDestMerge::kUnseen;
    float chosenPattern = 0.0f;
    float currentPattern = 0.0f;
    float patternDisplay = 0.0f;

    // Mouse areas: the seven floats each area stores, and the areas themselves.
    std::array<float, KxMouseAreaChunk::kValueCount> tempoAreaValues{};
    std::array<float, KxMouseAreaChunk::kValueCount> patternKeysValues{};
    std::array<float, KxMouseAreaChunk::kValueCount> mouseAreaValues{};
    KxMouseAreaChunk tempoArea;
    const float* stepsPerBeatTable = nullptr;
    KxMouseAreaChunk patternKeysArea;
    KxMouseAreaChunk mouseArea;

    // Switch blocks of the sub-page and mode switches, the page selector, the filter type.
    std::array<KxSwitchBlock, 17> switchBlocks{};
    KxPageBlock pageSelector;
    KxSelectorBlock filterTypeSelector;

    // Global switches and buttons with records.
    float globalWet = 0.0f;
    float swingValue = 0.0f;
    KxSwitchState stretchSnap;
    KxSwitchState envMode;
    KxSwitchState rstMidi;
    KxSwitchState bypassAll;
    KxSwitchState powerlaw;
    KxSwitchState retrigger;
    KxSwitchState initStutter;
    KxSwitchState chaos;

    // Derived values of the time effects.
    float reverseSizeQuantised = 0.0f;
    float stretchSpeedSnapped = 0.0f;
    float stretchSpeedApplied = 0.0f;
    float tonalTuneMapped = 0.0f;
    float tonalTuneNorm = 0.0f;
    float tonalTuneSpan = 0.565f;
    float tonalFeedMapped = 0.0f;
    float tonalFeedNorm = 0.0f;
    float tonalFeedSpan = 0.5f;
    float tonalLevelGain = 0.0f;
    // Derived values of Stutter and the colour effects.
    float stutterRepeatsPerBeat = 0.0f;
    float stutterRepeatsPerTick = 0.0f;
    float stutterTempoNorm = 0.0f;
    float stutterTempoSpan = 6.0f;
    float stutterAttackMs = 0.0f;
    float stutterAttackNorm = 0.0f;
    float stutterAttackSpan = 480.0f;
    float stutterDecayMs = 0.0f;
    float stutterDecayNorm = 0.0f;
    float stutterDecaySpan = 456.0f;
    float crushDistortQuantised = 0.0f;
    float filterPeakAmount = 0.0f;
    float filterPeakNorm = 0.0f;
    float filterPeakSpan = 4.0f;
    float filterAttackMs = 0.0f;
    float filterAttackK = 0.0f;
    float filterAttackA = 0.0f;
    float filterAttackB = 0.0f;
    float filterDecayMs = 0.0f;
    float filterDecayBeats = 0.0f;
    float filterDecayStep = 0.0f;
    float delayTimeMapped = 0.0f;
    // Rate values the sample-rate preparation keeps for the cases above.
    float tickSeconds = 64.0f / 44100.0f;
    float filterAttackRate = 3.14159265f / 44100.0f;
    float filterDecayRate = 999.99994f / 44100.0f;
    // What only the editor's value displays read.
    float xloopSizeDisplay = 0.0f;
    float loopSizeDisplay = 0.0f;
    float loopDecayMs = 0.0f;
    float scratchSizeDisplay = 0.0f;
    float reverseSizeDisplay = 0.0f;
    float reverseDecayMs = 0.0f;
    float vinylSpeedScaled = 0.0f;
    float tonalFeedback = 0.0f;
    float tonalLevelDb = 0.0f;
    float crushRateHz = 0.0f;
    float filterPeakDisplay = 0.0f;
    float phaserStagesDisplay = 0.0f;
    float chorusRateScaled = 0.0f;
    float delayTimeDisplay = 0.0f;
    float stutterTempoEntry = 0.0f; // the stutter length entry 1..7

    // The loop-bar lane, whose zones set the sequence's start and length.
    std::unique_ptr<KxLaneZones> loopBarZones;
    // Zone lanes, engines and their lane state, lane by lane. The lanes' zone containers,
    // indexed by KxLane, are built each before its lane's engine.
    std::array<std::unique_ptr<KxLaneZones>, KxLaneTable::kLaneCount> laneZones;
    std::unique_ptr<KxLooperX2> xloop;
    std::unique_ptr<KxLooperX> loop;
    std::unique_ptr<KxScratchLooper> scratch;
    std::unique_ptr<KxReverserX> reverser;
    std::unique_ptr<KxBeatStretcher> stretcher;
    std::unique_ptr<KxVinyl> vinyl;
    std::unique_ptr<KxTapeFingerX> tapeStop;
    float tonalBase = 1.0f;
    std::unique_ptr<KxTonalDelay> tonal;
    float stutterBase = 0.25f;
    const float* stutterRepeatsTable = nullptr;
    std::unique_ptr<KxTableXY> stutterPanTable;   // "EventTableXY c"
    std::unique_ptr<KxTableXY> stutterLevelTable; // "EventTableXY"
    std::unique_ptr<KxStereoPanAmp> stutterOutput;
    std::unique_ptr<KxBitCrushQuorm2> crush;
    const float* classicFilterTypes = nullptr;
    std::unique_ptr<KxVEXAFilter> filter;
    std::unique_ptr<KxPhaser> phaser;
    std::unique_ptr<KxChorusQuorm2> chorus;
    std::unique_ptr<KxLevelDelay> delay;
    std::unique_ptr<KxReverb2> reverb;

    // Every edit of any modulation table moves it on (it only grows), so that a tick can
    // tell with one load whether any table changed. Declared before the tables, which
    // count into it until they are gone.
    std::atomic<unsigned long> modulationTableChanges{0};
    // The 28 modulation tables, two per lane (A, B) in the order of KxLaneTable::rows.
    std::array<std::unique_ptr<KxTableXY>, 2 * KxLaneTable::kLaneCount> modulationTables;

    // The engine each lane's sound parameters go to (none for Stutter), and the Vinyl lane's
    // second engine; the parameter entry reaches the engines only through these.
    std::array<KxEffect*, KxLaneTable::kLaneCount> laneEngines{};
    KxEffect* tapeEngine = nullptr;

    KxInterPolPointCurve sqrtCurve;
    std::vector<KxSnapLayerInfo>& layerInfos = parameters.layerInfos;

    // Note and voice state of the engine.
    float dcStateLeft = 0.0f;
    float dcStateRight = 0.0f;
    float denormalGuard = 1e-8f;
    int engineTicks = 0;
    KxNoteInput noteInput; // held-note slots, sustain pedal, velocity jitter
    std::unique_ptr<VstTimeInfo> timeInfo;
    std::unique_ptr<KxChunkBankManager> bankManager;
    // A MIDI recording to write as a file. Nothing in this product records one, so it stays
    // null; one that is set goes with the object, unwritten.
    std::unique_ptr<KxMidiFile> midiFile;
    KxThreadHelper workerHelper;
    std::atomic<int> lifeState{0};
    // Silence detector.
    float silenceLevel = 0.0f;
    int silenceWindow = 44100;
    int silenceCounter = 0;
    float silenceThreshold = 1.3218404e-4f;
    float* silenceSecond = nullptr;
    bool asleep = false;
    bool noSleep = false;
    int inputBufferFrames = 0;
    std::unique_ptr<float[]> inputBufferLeft;
    std::unique_ptr<float[]> inputBufferRight;
    float fadePosition = 0.0f;
    float fadeStep = 0.001953125f;
    bool followHostPosition = false;
    std::atomic<bool> exportRunning{false};
    // Set by the audio path once the host's time record has given a usable tempo; until then
    // a restored host state decides the tempo (adoptStoredTempo).
    std::atomic<bool> hostTempoGiven{false};
    std::atomic<bool> exportMidiOnly{false};
    std::atomic<bool> guiLockRequest{false};
    std::atomic<bool> midiMapEditing{false};
    bool allNotesOffAfterLoad = false;
    // Raised by a load that ends with all notes off; the audio thread, the MIDI queue's only
    // writer, turns it into the event when the engine runs again.
    std::atomic<bool> allNotesOffRequested{false};
    float finalWetGain = 1.0f;
    float finalDryGain = 1.0f;
    // The modulation slots' last run, for the ticks at which they would change nothing.
    struct ModulationStill
    {
        bool slots = false; // every slot stood still
        float swung = 0.0f;
        unsigned edits = 0;
        unsigned long tableChanges = 0;
    } modulationStill;
    std::atomic<unsigned> modulationEdits{0};
    // Counts what may move a lane's effect from outside the control tick's lane calls:
    // every parameter, every hold of the engine lock, every rate, reset or buffer change.
    std::atomic<unsigned> engineEdits{0};
    // [any thread] Counts one such change, after it is made.
    void noteEngineEdit() { engineEdits.fetch_add(1, std::memory_order_release); }
    // A lane found resting with its effect at the last tick, and what it was found with.
    // Until a parameter, the lock, a new global gate or audio the effect is not still
    // through intervenes, the same zone and switch leave the lane and its effect exactly
    // as they are.
    struct LaneRestMemo
    {
        // Twice the epoch it belongs to, plus 1 unless whole ticks of audio keep the
        // effect at rest; 0 for none.
        std::uint64_t tag = 0;
        std::uint64_t zoneAndSwitch = 0; // the zone's bits, then the switch's
    };
    std::array<LaneRestMemo, KxLaneTable::kLaneCount> laneRest{};
    unsigned laneRestEdits = 0;
    std::uint64_t laneRestEpoch = 1;
    float laneRestGate = 0.0f; // the global gate of the epoch
    // Each lane's zone under the step, as read at the step, table rebuild count and
    // patterns kept beside it (the zone read from that very pattern): everything the read
    // depends on, whoever changed it (a parameter, a MIDI note, a load), so the zones are
    // read again when any of it moves. The count of pattern stores stands for the
    // patterns between reads.
    std::array<float, KxLaneTable::kLaneCount> laneZoneNow{};
    int laneZoneStep = -1;
    unsigned laneZoneRebuilds = 0;
    unsigned laneZoneSwitches = 0;
    std::array<unsigned long, KxLaneTable::kLaneCount> laneZonePattern{};
    void readLaneZones(int step);
    int laneFramesRan = 0; // frames the chain processed since the last tick
    bool loaderWasRunning = false; // [audio thread] a program load kept the engine out
    // Until the constructor ends the destination merges only keep their books: the
    // slots' start outputs exist to force the first tick's write, and the parameters
    // keep their start values until then. [main thread, before the object is shared]
    bool mergesSend = false;

    // Global wet/dry: linear, or equal-power while powerlaw is on.
    float globalWetSqrt = 0.0f;
    float wetGain = 0.0f;
    float globalDry = 0.0f;
    float globalDrySqrt = 0.0f;
    float dryGain = 0.0f;
    // Swing and the step clock the audio path runs on.
    float swingAmount = 0.0f;     // Swing to the power 0.9
    float swingSamples = 0.0f;
    float swingDelayTicks = 0.0f; // delay of every odd step in control ticks
    float tempoValue = 0.0f;      // raw value of the tempo area
    float tempoIndex = 0.0f;
    float stepsPerBeat = 0.0f;
    float samplesPerStep = 0.0f;
    float stepsPerTick = 0.0f;
    float midiPhaseStep = 0.0f;   // steps per tick while a note is held, else 0
    float twoTickSamples = 2.0f * kTicklength;
    // Ring of per-tick step positions through which the audio path delays the odd steps.
    std::unique_ptr<KxArray<float>> swingRing;
    int swingRingSize = 0;
    int swingRingWrite = 0;
    // Gates: what lets the sequencer run, times Bypass, times the retrigger toggle.
    float heldNoteGate = 0.0f;
    float heldNoteGateOff = 1.0f;
    float runSource = 0.0f;
    float runGate = 0.0f;
    float globalGate = 0.0f;
    float flipValue = 0.9988f;
    // Buttons without records, and the last states the global edit buttons acted on.
    KxSwitchState panelButton;
    KxSwitchState presetNextButton;
    KxSwitchState presetPrevButton;
    KxSwitchState initAllButton;
    KxSwitchState copyAllButton;
    KxSwitchState pasteAllButton;
    std::array<float, 4> globalEditLast{};
    KxSwitchState fourWaySelector; // the editor's four-way menu (462); nothing reads it
    // Lane selection from the lane rows and the lane area.
    std::array<float, KxLaneTable::kLaneCount> laneRowSlots{};
    float laneRowSum = 0.0f;
    float lastLaneRowSum = 0.0f;
    float lastNonZeroLaneRowSum = 0.0f;
    float mouseAreaValue = 0.0f;
    float laneAreaRow = 0.0f;
    float rowSumSeen = KxDestMerge::kUnseen;
    float areaRowSeen = KxDestMerge::kUnseen;
    float laneSelection = 0.0f;
    float selectedLaneRow = 0.0f;
    float lastSentLanePage = 0.0f;
    float selectedLaneRowY = 0.0f;
    // Set by the audio thread for the whole of a block it processes.
    std::atomic<bool> audioBusy{false};
    // Set by the host's entries (audio block, MIDI input) while they may touch the engine; the
    // editor's export waits for it after raising exportRunning.
    std::atomic<bool> hostBusy{false};

    // --- the audio path: host time, control ticks, lanes, effect chain, mix ---
    static constexpr int kSubBlockFrames = 64;

    // [audio thread] One host block: transport, the 64-frame control ticks, the effect
    // chain on sub-blocks of at most 64 frames, mix, master level, meters, DC blocker,
    // sleep and bypass cross-fade. No allocation, no lock, no system call.
    void myprocessReplacing(float** inputs, float** outputs, VstInt32 sampleFrames);
    // [main thread] Silences every buffer registered for reset.
    void suspend() override;
    // [main thread; audio thread when the host buffer grows] Grows the bypass copies to the
    // host block size: the only allocation of the engine path.
    void resume() override;

    // The staged sub-block: wet (processed in place by the chain) and dry input.
    std::array<float, kSubBlockFrames> subBlockWetL{};
    std::array<float, kSubBlockFrames> subBlockDryL{};
    std::array<float, kSubBlockFrames> subBlockWetR{};
    std::array<float, kSubBlockFrames> subBlockDryR{};
    int subBlockCount = 0;
    KxDCBlocker dcBlocker;
    bool bypassState = false; // the output is the dry input
    bool bypassFading = false;
    KxSequencerClock sequencer;
    std::array<LaneEnvelope, KxLaneTable::kLaneCount> laneEnvelopes{};
    KxStutter stutter;
    KxAttackDecayEnvelope cutoffEnv;
    KxEnvelopeFollower follower;
    // The frames staged since the follower last ran (see KxFollowerBacklog).
    KxFollowerBacklog followerBacklog;
    float filterCutoff = 0.0f; // the cut-off sent this tick; the editor shows it
    // The step the sequence plays, published by every control tick; the editor's idle turns
    // it into the play cursor's offset (18 px a step) and the cut-off into hertz.
    float stepPosition = 0.0f;
    float playCursorOffset = 0.0f;
    float playCursorAlpha = 50.0f;
    float filterCutoffHz = 0.0f;

    // [main thread] The host's rate: taken into the context within 11050..196000 Hz, then
    // the sample-rate preparation and the rate-dependent values, all while the audio thread
    // is kept out of the engine.
    void setSampleRate(float rate) override;

    // Engine lock handshake. [main or loader thread] Raises the request and waits, polling
    // every millisecond, until the audio thread has left the engine; with a poll limit it
    // gives up after that many polls, withdraws the request and answers false.
    bool lockEngine(int maxPolls = -1);
    void unlockEngine();
    // [audio thread] Enters the engine unless a lock is requested; false: write silence.
    bool enterEngine();
    void leaveEngine();
    // [audio thread] The host's entries claim the engine against an export: false while an
    // export drives it (nothing may be touched then). A true claim is ended by hostLeaves with
    // the claim's token, which keeps an outer claim of the same thread standing.
    bool hostEnters(bool& token);
    void hostLeaves(bool token);

    // --- MIDI input, learn links and controller maps ---

    // [audio thread] Queues the host's MIDI by frame offset, program changes too (one with
    // nothing to be taken before it by the engine's next tick goes to the loader at once);
    // dropped while an export renders. Answers 1.
    VstInt32 processEvents(VstEvents* events) override;
    // [audio thread] The queueing itself, once the host's MIDI may touch the engine.
    void queueEvents(VstEvents* events);
    // [audio thread] Carries out one due event: notes, pedal, controllers and pressure through
    // their links (capturing an armed learn request), pitch bend, program change.
    void processEvent(KxEvent* event);
    // [audio thread] Finds the last held note again; no gate or pattern update.
    void setLastVoice();
    // [audio thread] Queues one note (status 0x90 or 0x80) like host MIDI; mode 1 is one frame late.
    void sendmiditovst(int status, char unused, char note, char velocity, int mode);
    // [main thread] Removes a parameter's links (subIndex -1: any) under the engine lock, giving
    // up after 499 ms; testOnly only tries the lock. False when the lock was not had.
    bool clearRemote(long parameter, long subIndex, bool testOnly);
    // [main thread] Removes the controller links of exactly (parameter, subIndex) under the
    // engine lock (pressure links stay), counting each, then arms a learn request for it.
    // False, with nothing changed or armed, when the lock was not had within 499 ms.
    bool learnRemote(long parameter, long subIndex);
    // [main thread] The lowest controller linked to exactly (parameter, subIndex), read under
    // the engine lock; -1 when none is, or when the lock was not had.
    int firstLinkedController(long parameter, long subIndex);
    // [main thread] Remote tags of the whole-preset record with snapshot id n + 10000.
    void addMonsterRemote(unsigned n, unsigned long tag);
    bool hasMonsterConnection(unsigned n, unsigned long tag) const;
    // [main thread] The controller map as a chunk block, and as a "kxm" file (null path: ask).
    void exportMidiCCMap(KxChunk& chunk);
    void importMidiCCMap(KxChunk& chunk);
    void exportMidiCCMap(char* path);
    void importMidiCCMap(char* path);

    // Block of a sub-page or mode switch (463..469, 471..476, 478..481), or null. [any thread]
    KxSwitchBlock* switchBlockFor(int paramId);

    // --- presets, snapshots, host state and programs (main thread or program loader) ---
    void load(KxChunk& chunk, int layer, bool recallAll, bool quiet, bool noWait, bool locateFolders) override;
    bool loadWithFadeInOut(KxChunk& chunk, int layer) override;
    void save(KxChunk& chunk, int layer, KxPresetDescription* description) override;
    // One pass of the preset writer over layer: in counting mode it only moves the cursor,
    // otherwise it writes into the chunk's buffer, never past it.
    void saveToChunk(KxChunk& chunk, int layer, KxPresetDescription* description);
    // The undo manager's hooks around restoring a whole state: the product keeps no isolated
    // snapshot state that would need saving across it.
    void backupSnapIso() override {}
    void restoreSnapIso() override {}
    void load(const char* path, int layer, const char* extension, const char* typeLabel, bool,
              void (*analyse)(void*));
    bool save(const char* path, int layer, const char* extension, const char* typeLabel,
              KxPresetDescription* description);
    bool directSave(int layer, const char* extension, const char* typeLabel);
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    // [main thread] A restored host state's stored tempo: the engine runs at it (and saves it)
    // until the host gives a tempo of its own. Ignored once the host has, and for a tempo the
    // host path would not take either.
    void adoptStoredTempo(double tempo);
    void saveProgramChunk();
    void loadProgramChunk();
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    std::string getCurrentPresetName() override;
    bool getCurrentFolderAndPath(int& bank, int& program) override;
    void getMidiPrograms(std::vector<std::string>& names) override;
    void rescanBankManager() override;
    int getNumPresets();
    void setProgramValue(int program);
    void setPreset(float value, int);
    void nextPreset(unsigned layer);
    void prevPreset(unsigned layer);
    void loadRandomPreset();
    void getPresetDir(char* out, int layer);
    bool choosePresetDir(char* out, int layer);
    std::string getFolderForPreset(std::string folder, std::string fileName, int layer);
    void prepareRegistry(const char* name, bool familyFlag, bool unused) override;
    void __KxChunk2KxChunk();
    void __KxChunk2KxChunkLayer1();
    // [audio thread] A program change the MIDI side takes: recorded, and a loader started
    // when none runs.
    void requestProgramChange(int program);
    // [audio thread] A program change taken in its place among the events: the context's
    // program number, the loader's request, and the events behind it held until its load
    // has applied.
    void takeProgramChange(int program);
    // [audio thread] A block in which the engine does not run: silence, and the frames counted
    // for the MIDI that waits meanwhile.
    void holdBlock(float** outputs, int frames);
    std::uint64_t currentBank = 0;
    std::array<std::string, KxParameterTable::kLayerCount> layerPresetPaths;
    std::array<std::string, KxParameterTable::kLayerCount> layerPresetFolders;
    std::unique_ptr<KxPresetSide> presetSide;

    // The editor as the product knows it (the effect base owns it).
    KxUniClientEditor* editor() const { return productEditor; }

protected:
    // --- the parameter entry, one member per group of identifiers ---
    // The parameter entry's dispatch, for a finite value.
    void setParameterValue(unsigned id, VstInt32 index, float value);
    void setGlobalParameter(int index, float value);       // 0, 1
    void setTimeEffectParameter(int index, float value);   // 2..35
    void setColourEffectParameter(int index, float value); // 36..72
    void setEnvelopeParameter(int index, float value);     // 73..144
    void setCommandParameter(int index, float value);      // 336..433
    void setModulationParameter(int index, float value);   // 434..469
    void setPageParameter(int index, float value);         // 470..481
    void setAreaParameter(int index, float value);         // 500, 501, 506..518, 520

    // Hands a sound parameter to the lane's engine. [any thread]
    void sendToEngine(KxLane lane, unsigned index, float value);
    // Tempo- and rate-dependent values of Stutter and the filter envelope. [any thread]
    void deriveStutterRate();
    void deriveFilterDecayStep();
    void deriveFilterAttack(float value);

    // Writes the value into the float its record is bound to; nothing for an identifier
    // without a float-bound record. [any thread]
    void storeRaw(int index, float value);
    // Chosen pattern times the pattern octave into every lane and modulation table. [any thread]
    void applyPattern();
    // Both slots of a lane publish their destination's value and touch flag again. [any thread]
    void refreshDestinations(KxLane lane);

    // Sample-rate preparation: every engine reset and re-rated, every stored value passed
    // through the entry again. [main thread]
    void CalcInit(bool fromHost);
    // The swing ring for n entries; an empty array when the heap refuses. [main thread]
    virtual std::unique_ptr<KxArray<float>> makeSwingRing(std::size_t n);

    // Pieces of the entry that the audio path, MIDI input and the preparation share. [any thread]
    void mergeDestinations(KxLane lane);      // the slot that changed last wins
    void deriveStepClock();                   // from samples per beat and steps per beat
    // The step clock, stutter rate, filter decay step and silence window after the rate
    // or the tempo changed. [audio or main thread, inside the engine]
    void deriveRateDependents();
    // Input, a note or the transport woke the engine: the silence count starts again. [any thread]
    void wake();
    void deriveRunSource();                   // transport or held note, by rstMidi
    void deriveGlobalGate();                  // run source x Bypass x retrigger toggle
    void setSubPageSwitch(int index, float value);

    // Steps of the groups above. [any thread]
    void setLaneCommand(int index, float value, int state);
    void setPage(float value);
    // Held-note gate, free-running step, gate chain and the pattern of the last note. [audio or main thread]
    void updateGateAndPattern();
    // The tick's first step: the queue advances one tick and the due events run, up to a
    // program change whose load has not applied yet. [audio thread]
    void deliverDueMidi();
    void storeSwitchBlock(KxSwitchBlock& block, float value);
    void applySwitchKeys(int index);          // the switch's keys while its page is shown
    void takeLaneSelection();
    void mergePattern();                      // keys or note, whichever changed last
    float storedValue(int paramId);           // what the preparation sends again
    // Steps of the sample-rate preparation. [main thread]
    void prepareSwingRing(int wanted);
    void prepareEngines();

    KxLaneState& lane(KxLane l) { return lanes[static_cast<std::size_t>(l)]; }

    // Steps of the audio path. [audio thread]
    struct BlockTime
    {
        double tempo = 120.0;     // the host's, at least 45
        double increment = 0.0;   // song position per frame, in beats
        bool loopEndInReach = false;
        float loopEnd = 0.0f;
        double cycleStart = 0.0;
    };
    void writeSilentBlock(float** outputs, int frames);
    void copyBypassDry(const float* inL, const float* inR, int frames);
    BlockTime readHostTime(int frames);
    // The tempo the engine takes from a host report (at least 45 BPM), or 0 for a report of no
    // use (not finite, zero or negative).
    static double usableTempo(double reported);
    // A sleeping engine and a MIDI-only export drop the staged frames: the output is
    // silence. Otherwise the sub-block flushes write every output frame.
    void runFrames(const float* inL, const float* inR, float* outL, float* outR, int frames,
                   const BlockTime& time, bool sleeping, bool midiOnly);
    // Copies n input frames into the sub-block's wet and dry arrays and the follower's backlog.
    void stageInput(const float* inL, const float* inR, int frames);
    void flushSubBlock(float* outL, float* outR, int end, bool sleeping);
    void runEffectChain(float* left, float* right, int frames);
    KxEffect* vinylEngine();
    // zeroOutput: every output frame so far is +0.0 (the engine slept through the block).
    void finishBlock(float* outL, float* outR, int frames, bool silentInput, bool zeroOutput);
    void runBypassFade(float* outL, float* outR, int frames);
    void followHostTempo(double tempo);
    void controlTick();
    void runLanes();
    void runLaneEffect(KxLane lane, LaneEnvelope& envelope);
    // Whether a lane's effect would change at this tick's lane calls, and if not,
    // whether whole ticks of audio keep it so.
    enum class LaneRest { runs, rests, restsStill };
    LaneRest laneEffectRest(KxLane lane);
    // A lane's bound engine rests when it is the lane's own effect and that effect is at
    // rest for the arguments its lane would pass.
    template <class Effect, class... AtRest>
    static LaneRest ownEffectRest(const KxEffect* engine, const Effect* own, AtRest... atRest);
    float laneDryLevel(float dry, float level) const;
    void runStutter(LaneEnvelope& envelope);
    void runFilterLane(LaneEnvelope& envelope, float wet);
    float laneMix(KxLane lane) const;
    void runModulationTables();
    bool runModulationTable(KxModSlot& slot, unsigned long step, float swung, float ticksPerMs, bool& still);
    // [any thread] After a slot's mode or record level is set: the next tick runs the slots.
    void noteModulationEdit();


private:
    friend struct KxPresetSide;
    // --- construction, in the order the constructor runs them ---
    void buildEngines();
    void assignWaveTables();
    void init();
    void bindParameters();
    void wireLoopBar();
    void wireStutterTables();
    void wireLane(const KxLaneRow& row);
    void wireModulationTable(KxTableXY& table, unsigned long dimensionId);
    void publishDestinations(KxLane lane);
    void refreshGateAndPattern();
    void broadcastStartTempo();
    void openBankManager();
    void loadDefaultPreset();
};
