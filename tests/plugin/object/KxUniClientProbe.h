// A plug-in object that shows its parameter entry's inner steps to the tests: it records the
// calls that reach the entry (each with its nesting depth, so that the calls the object makes
// to itself can be told from the outer ones), and an effect that records what reaches it.
#pragma once

#include "KxEffect.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"
#include "KxUniClientFixture.h"

#include <utility>
#include <vector>

namespace kxtest {

struct EntryCall
{
    int id;
    float value;
    int depth;
};

class ProbedUniClient : public KxUniClient
{
public:
    using KxUniClient::KxUniClient;
    using KxUniClient::CalcInit;
    using KxUniClient::lane;
    using KxUniClient::mergeDestinations;
    using KxUniClient::switchBlockFor;

    // Records only while a test on one thread asks for it; otherwise any thread may call.
    void setParameter(VstInt32 index, float value) override
    {
        if (!recording) {
            KxUniClient::setParameter(index, value);
            return;
        }
        calls.push_back({index, value, depth});
        ++depth;
        KxUniClient::setParameter(index, value);
        --depth;
    }

    // The calls made at the outermost level, or one level inside the outermost call.
    std::vector<std::pair<int, float>> callsAt(int level) const
    {
        std::vector<std::pair<int, float>> out;
        for (const EntryCall& c : calls)
            if (c.depth == level)
                out.emplace_back(c.id, c.value);
        return out;
    }
    std::vector<int> idsAt(int level) const
    {
        std::vector<int> out;
        for (const EntryCall& c : calls)
            if (c.depth == level)
                out.push_back(c.id);
        return out;
    }
    void record()
    {
        calls.clear();
        recording = true;
    }

    std::uint32_t word(int w) const { return editor()->maskWord(w); }

    bool recording = false;
    int depth = 0;
    std::vector<EntryCall> calls;
};

// Stands in for a lane's engine: keeps every parameter call.
class SpyEffect : public KxEffect
{
public:
    explicit SpyEffect(KxSystemInfo& info) : KxEffect(0, 8, info, nullptr) {}
    void setParameter(unsigned index, float value) override
    {
        received.emplace_back(index, value);
        KxEffect::setParameter(index, value);
    }
    std::vector<std::pair<unsigned, float>> received;
};

class ProbedClientTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        client = std::make_unique<ProbedUniClient>(host.callback(), false);
    }
    void TearDown() override
    {
        client.reset();
        TempHomeTest::TearDown();
    }
    KxLaneState& laneOf(KxLane l) { return client->lane(l); }
    KxUniClientEditor& editor() { return *client->editor(); }

    FakeHost host;
    std::unique_ptr<ProbedUniClient> client;
};

} // namespace kxtest
