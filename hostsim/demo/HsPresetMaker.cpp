#include "HsPresetMaker.h"

#include "KxLIB.h"
#include "KxUniClient.h"

#include <array>
#include <memory>

namespace hostsim {
namespace {

// A host that answers nothing: the object is only built, set and saved here.
VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

bool addZone(KxLaneZones& zones, int pattern, int lo, int hi) {
    const unsigned long previous = zones.current.load();
    zones.current.store(static_cast<unsigned long>(pattern));
    KxZone* zone = zones.createZone(0);
    zone->setHiLoKey(lo, hi);
    const bool added = zones.addZone(zone);
    if (!added) {
        delete zone;
    }
    zones.current.store(previous);
    return added;
}

void plainStart(KxUniClient& client) {
    client.setParameter(501, 0.2f); // Tempo area: 4 steps per beat
    client.setParameter(116, 0.0f); // Swing
    client.setParameter(421, 0.0f); // retrigger off
    client.setParameter(417, 0.0f); // follow the host's transport
    client.setParameter(418, 1.0f); // lanes run
    client.setParameter(420, 0.0f); // powerlaw off
    client.setParameter(101, 1.0f); // fully wet
    client.setParameter(1, 0.5f);   // master gain 1
    for (const KxLaneRow& row : KxLaneTable::rows) {
        client.setParameter(row.enableId, 1.0f);
        client.setParameter(row.attackId, 0.0f);
        client.setParameter(row.releaseId, 0.0f);
        client.setParameter(row.destinationIds[0], 1.0f);
        client.setParameter(row.listA, 0.0f);
        client.setParameter(row.listB, 0.0f);
    }
}

// The step rates in the order of the plug-in's Tempo area, from its first
// position; a position p is the value (p + 0.2) / 6.
constexpr std::array<double, 6> kAreaStepRates = {8.0, 4.0, 3.0, 2.0, 4.0 / 3.0, 1.0};

} // namespace

float stepRateValue(double stepsPerBeat) {
    for (std::size_t p = 0; p < kAreaStepRates.size(); ++p) {
        if (kAreaStepRates[p] == stepsPerBeat) {
            return (static_cast<float>(p) + 0.2f) / 6.0f;
        }
    }
    return 0.2f / 6.0f;
}

bool setLoopBar(KxUniClient& client, int lo, int hi) {
    KxLaneZones& bar = *client.loopBarZones;
    if (KxZone* first = bar.IndexToZone(0)) {
        first->setHiLoKey(lo, hi);
        return true;
    }
    return addZone(bar, 0, lo, hi);
}

std::unique_ptr<KxUniClient> pluginObject(double rate) {
    // The host binding names the library after the product before it builds an
    // object; the object's notices carry the name, and its settings live under it.
    KxLIB::setApplicationName(KxUniClient::kProductName);
    auto client = std::make_unique<KxUniClient>(&silentHost, false);
    if (rate > 0.0) {
        client->setSampleRate(static_cast<float>(rate));
    }
    client->resume();
    return client;
}

std::vector<unsigned char> makePreset(const HsPresetPlan& plan, std::string* error) {
    auto client = pluginObject(plan.sampleRate);
    plainStart(*client);
    for (const auto& [id, value] : plan.values) {
        client->setParameter(id, value);
    }
    if (!setLoopBar(*client, plan.loopLo, plan.loopHi)) {
        setError(error, "the loop bar was refused");
        return {};
    }
    for (const HsLaneZone& zone : plan.zones) {
        if (zone.pattern < 0 || zone.pattern > 11 ||
            !addZone(*client->laneZones[static_cast<std::size_t>(zone.lane)], zone.pattern, zone.lo, zone.hi)) {
            setError(error, "a zone over steps " + std::to_string(zone.lo) + " to " + std::to_string(zone.hi) +
                                " was refused");
            return {};
        }
    }
    return stateOf(*client, error);
}

std::vector<unsigned char> stateOf(KxUniClient& client, std::string* error) {
    void* data = nullptr;
    const VstInt32 size = client.getChunk(&data, false);
    if (size <= 0 || data == nullptr) {
        setError(error, "the plug-in object gave no state");
        return {};
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

} // namespace hostsim
