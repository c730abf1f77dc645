#include "KxUniClient.h"

#include "KxMidiValues.h"
#include "KxRelaxed.h"

#include <cstring>

using kxr::get;
using kxr::put;

namespace
{
constexpr int kSustainController = 64;

bool isDataByte(int32_t v)
{
    return v >= 0 && v < 128;
}

} // namespace

VstInt32 KxUniClient::processEvents(VstEvents* events)
{
    bool token = false;
    if (!events || events->numEvents <= 0 || !hostEnters(token))
        return 1;
    queueEvents(events);
    hostLeaves(token);
    return 1;
}

void KxUniClient::queueEvents(VstEvents* events)
{
    const bool mapEditing = midiMapEditing.load();
    const bool ignoreProgramChange = get(parameters.ignoreProgramChange) != 0.0f;
    // The queue counts from the last tick and spends a tick's frames at each: an event falls
    // due at the first tick to come that lies at most a tick before its frame. Its delta is
    // thus its frame counted from the engine's next tick (0 for one at or before it), the
    // frames of blocks the engine did not run included: counted from this block's start, an
    // event would go ahead of one an earlier block left waiting. A program load resets the
    // count while MIDI still arrives: it is read as a word of its own.
    const int tickCounter = get(systemInfo.tickCounter);
    // The host allocates the list with as many pointers as it has events.
    VstEvent* const* list = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (!event || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const auto status = static_cast<uint8_t>(midi->midiData[0]);
        const auto data1 = static_cast<uint8_t>(midi->midiData[1]);
        const auto data2 = static_cast<uint8_t>(midi->midiData[2]);
        const int32_t type = KxMidiQueue::engineType(status, data1, data2, mapEditing, ignoreProgramChange);
        if (type == kKxEventNone)
            continue;
        const int32_t frame = midiHold.frameFromNextTick(midi->deltaFrames, systemInfo.tickLengthInt, tickCounter);
        // A program change that the next tick would take first goes to the loader now: its
        // load, unlike a note, need not wait for a tick, and the engine plays nothing
        // between that it should come after. The events behind it wait for the load.
        if (type == kKxProgramChange && frame <= 0 && midiHold.nothingAhead(midiQueue)) {
            takeProgramChange(data1);
            continue;
        }
        wake();
        KxUserEvent queued = KxMidiQueue::makeEvent(frame, type, status, data1, data2);
        midiQueue.addEvent(queued);
    }
}

void KxUniClient::deliverDueMidi()
{
    midiQueue.advance(kTicklength);
    // Behind a program change nothing is taken until its load has applied.
    KxUserEvent due;
    while (!midiHold.waitingForLoad() && midiQueue.takeDue(due))
        processEvent(&due);
}

void KxUniClient::takeProgramChange(int program)
{
    put(systemInfo.programNumber, static_cast<float>(program));
    requestProgramChange(program);
    midiHold.programTaken();
}

void KxUniClient::processEvent(KxEvent* event)
{
    if (!event || !isDataByte(event->data1) || !isDataByte(event->data2))
        return;
    const int32_t data1 = event->data1;
    const int32_t data2 = event->data2;
    switch (event->type) {
    case kKxNoteOn:
        wake();
        noteInput.noteOn(systemInfo, data1, data2);
        updateGateAndPattern();
        return;
    case kKxNoteOff:
        // With the pedal down the note-off is only counted.
        if (noteInput.noteOff(systemInfo, data1))
            updateGateAndPattern();
        return;
    case kKxAllNotesOff:
        noteInput.allNotesOff(systemInfo);
        updateGateAndPattern();
        return;
    case kKxController: {
        if (midiMapEditing.load())
            return;
        const float value = KxMidiValues::controllerValue(data2);
        put(systemInfo.controllers[data1], value);
        std::vector<intshort>& links = controllerLinks[static_cast<std::size_t>(data1)];
        KxMidiLinks::captureLearn(links, learnParameter, learnSubIndex);
        for (const intshort& link : links)
            setParameter(link.parameter, value);
        if (data1 == kSustainController)
            noteInput.setPedal(systemInfo, data2, [this] { updateGateAndPattern(); });
        return;
    }
    case kKxPitchBend:
        put(systemInfo.pitchBend, KxMidiValues::pitchBend(data1, data2));
        return;
    case kKxProgramChange:
        takeProgramChange(data1);
        return;
    case kKxChannelPressure: {
        std::vector<intshort>& links = controllerLinks[kPressureLinks];
        KxMidiLinks::captureLearn(links, learnParameter, learnSubIndex);
        const float value = KxMidiValues::controllerValue(data1);
        for (const intshort& link : links)
            setParameter(link.parameter, value);
        put(systemInfo.lastControllerValue, value);
        return;
    }
    default:
        return;
    }
}

void KxUniClient::updateGateAndPattern()
{
    const float held = get(systemInfo.lastVelocity) > 0.0f ? 1.0f : 0.0f;
    put(heldNoteGate, held);
    put(heldNoteGateOff, 1.0f - held);
    put(midiPhaseStep, held * get(stepsPerTick));
    deriveRunSource();
    deriveGlobalGate();
    put(notePattern, static_cast<float>(KxMidiValues::notePattern(get(systemInfo.lastNote))));
    mergePattern();
    applyPattern();
}

void KxUniClient::setLastVoice()
{
    noteInput.setLastVoice(systemInfo);
}

void KxUniClient::sendmiditovst(int status, char, char note, char velocity, int mode)
{
    // A note byte of 128 or more is no note.
    if (static_cast<signed char>(note) < 0)
        return;
    ownMidiEvent = VstMidiEvent{};
    ownMidiEvent.type = kVstMidiType;
    ownMidiEvent.byteSize = static_cast<VstInt32>(sizeof ownMidiEvent);
    ownMidiEvent.deltaFrames = mode == 1 ? 1 : 0;
    ownMidiEvent.midiData[0] = static_cast<char>(status == 0x90 || status == 0x80 ? status : 0);
    ownMidiEvent.midiData[1] = note;
    ownMidiEvent.midiData[2] = velocity;
    ownMidiEvents = VstEvents{};
    ownMidiEvents.numEvents = 1;
    ownMidiEvents.events[0] = reinterpret_cast<VstEvent*>(&ownMidiEvent);
    processEvents(&ownMidiEvents);
}
