// A plug-in object that receives MIDI the way the host binding hands it over: event lists
// before each render call, then 64-frame blocks, so that every block starts with one control
// tick. Links record what reaches the parameter entry.
#pragma once

#include "KxFakeHost.h"
#include "KxFakeTransport.h"
#include "KxTestHome.h"
#include "KxUniClientProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kxtest {

struct Midi
{
    int offset;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// Hands the events to the object in one list, as the render callback does; what
// processEvents answers (0 where the list would not hold them all).
VstInt32 handEvents(KxUniClient& client, const std::vector<Midi>& events);

// Records, for every parameter call the audio path makes, the value and whether the sustain
// pedal stood at that moment.
class MidiClient : public ProbedUniClient
{
public:
    using ProbedUniClient::ProbedUniClient;
    void setParameter(VstInt32 index, float value) override
    {
        if (recording && index == watched)
            pedalAtCall.push_back(noteInput.sustainPedal);
        ProbedUniClient::setParameter(index, value);
    }
    int watched = -1;
    std::vector<bool> pedalAtCall;
};

class MidiTest : public TempHomeTest
{
protected:
    static constexpr int kTick = 64;
    static constexpr int kLinked = 2; // the parameter the tests link controllers to

    void SetUp() override;
    void TearDown() override;
    // A new object and transport, for the next case of a table.
    void freshClient();

    // Hands one event list to the object, as the render callback does.
    void send(const std::vector<Midi>& events);
    // One 64-frame block of silence: one control tick.
    void tick();
    void play(const std::vector<Midi>& events)
    {
        send(events);
        tick();
    }
    // The calls of the audio path that reached the linked parameter, in order.
    std::vector<std::pair<int, float>> linkedCalls() const;
    // Their values as 0..127 bytes; the calls are forgotten.
    std::vector<int> linkedValues();
    // Pending queue entries as (value byte, delta).
    std::vector<std::pair<int, int>> pending() const;
    void link(int controller, int parameter, int subIndex = 0)
    {
        client->controllerLinks[static_cast<std::size_t>(controller)].push_back(
            {static_cast<short>(parameter), static_cast<short>(subIndex)});
    }

    FakeHost host;
    FakeTransport transport{44100.0, 120.0};
    std::unique_ptr<MidiClient> client;
};

} // namespace kxtest
