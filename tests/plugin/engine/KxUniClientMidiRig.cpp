/*
 * Feeds MIDI event lists and short blocks of silence to a client object and reads back what
 * reached its parameters. A test calls send() to queue events, then tick() to render one block,
 * and afterwards linkedValues() or pending() to see what was applied and what still waits. All of
 * it shares one host, one transport and one client, which freshClient() replaces between cases.
 */
#include "KxUniClientMidiRig.h"

#include "KxSignals.h"

#include <cmath>

namespace kxtest {

namespace
{
// An event list with room for as many events as the tests send at once.
struct EventList
{
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[1024] = {};
};
// handEvents() casts this struct to VstEvents, so the array must start at the same offset in both.
static_assert(offsetof(EventList, events) == offsetof(VstEvents, events));
} // namespace

void MidiTest::SetUp()
{
    TempHomeTest::SetUp();
    host.setTransport(&transport);
    freshClient();
}

void MidiTest::freshClient()
{
    client.reset();
    // Assigning into the member keeps its address, so the pointer given to the host in SetUp()
    // stays valid.
    transport = FakeTransport(44100.0, 120.0);
    client = std::make_unique<MidiClient>(host.callback(), false);
    client->setSampleRate(44100.0f);
    client->resume();
    transport.setPlaying(true);
}

void MidiTest::TearDown()
{
    client.reset();
    host.setTransport(nullptr);
    TempHomeTest::TearDown();
}

VstInt32 handEvents(KxUniClient& client, const std::vector<Midi>& events)
{
    std::vector<VstMidiEvent> records(events.size());
    auto list = std::make_unique<EventList>();
    // More than 1024 events would run past the array, so nothing is delivered and the result is 0,
    // which send() reports as a failure.
    if (events.size() > std::size(list->events))
        return 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        VstMidiEvent& r = records[i];
        r.type = kVstMidiType;
        r.byteSize = sizeof r;
        r.deltaFrames = events[i].offset;
        r.midiData[0] = static_cast<char>(events[i].status);
        r.midiData[1] = static_cast<char>(events[i].data1);
        r.midiData[2] = static_cast<char>(events[i].data2);
        list->events[i] = reinterpret_cast<VstEvent*>(&r);
    }
    list->numEvents = static_cast<VstInt32>(events.size());
    return client.processEvents(reinterpret_cast<VstEvents*>(list.get()));
}

void MidiTest::send(const std::vector<Midi>& events)
{
    EXPECT_EQ(handEvents(*client, events), 1);
}

void MidiTest::tick()
{
    const Signal silence(kTick, 0.0f);
    renderThrough(*client, transport, silence, silence, {kTick});
}

std::vector<std::pair<int, float>> MidiTest::linkedCalls() const
{
    std::vector<std::pair<int, float>> out;
    for (const auto& call : client->callsAt(0))
        if (call.first == kLinked)
            out.push_back(call);
    return out;
}

std::vector<int> MidiTest::linkedValues()
{
    std::vector<int> out;
    for (const auto& call : linkedCalls())
        out.push_back(static_cast<int>(std::lround(call.second * 127.0f)));
    // Clears calls to other parameters too, so read those first.
    client->calls.clear();
    return out;
}

std::vector<std::pair<int, int>> MidiTest::pending() const
{
    std::vector<std::pair<int, int>> out;
    const KxMidiQueue& q = client->midiQueue;
    for (int i = q.readIndex; i < q.endIndex; ++i)
        out.emplace_back(q.events[i].data2, q.events[i].delta);
    return out;
}

} // namespace kxtest
