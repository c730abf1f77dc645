#include "HsLaneHeard.h"

#include "KxParameterMath.h"
#include "KxRelaxed.h"
#include "KxUniClient.h"

namespace hostsim {
namespace {

constexpr int kTonalLevelId = 34;
constexpr int kDelayDryLevelId = 65;
constexpr int kReverbDryLevelId = 71;

// A float of the object that the audio thread may read or write meanwhile.
float read(const float& member) { return kxr::get(member); }

} // namespace

std::optional<int> laneDryLevelThatActs(const KxUniClient& client, KxLane lane) {
    // The effect takes the lane's dry level at the lane's full level as it stands, and leaves
    // the signal alone only at the base level it gets while the lane is out; its own range
    // holds the level within 0 to 1.
    const float base = client.tonalBase;
    switch (lane) {
    case KxLane::Tonal:
        return read(client.tonalLevelGain) != base ? std::optional<int>(kTonalLevelId) : std::nullopt;
    case KxLane::Delay:
    case KxLane::Reverb: {
        const int id = lane == KxLane::Delay ? kDelayDryLevelId : kReverbDryLevelId;
        const float level = kxparam::unit(read(client.sound[static_cast<std::size_t>(id)].value));
        return level != base ? std::optional<int>(id) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

HsMasterSilence masterSilenceOf(const KxUniClient& client) {
    // Its own Bypass switch closes the gate every lane reads its zones through.
    if (kxr::get(client.bypassAll.state) == 0) {
        return HsMasterSilence::OwnBypass;
    }
    // The lanes' chain reaches the output through the wet gain alone.
    if (read(client.wetGain) == 0.0f) {
        return HsMasterSilence::NoWet;
    }
    return read(client.masterGain) == 0.0f ? HsMasterSilence::NoLevel : HsMasterSilence::None;
}

std::string masterSilenceText(HsMasterSilence silence) {
    switch (silence) {
    case HsMasterSilence::OwnBypass:
        return "the plug-in's own Bypass switch is Off, which keeps every lane's zones from switching its effect "
               "in; --param Bypass=1 switches it On";
    case HsMasterSilence::NoWet:
        return "the plug-in's GlobalWet is 0, so only its dry input reaches the output, through the master level and "
               "DC blocker, without the lanes' effects; --param GlobalWet=1 raises it";
    case HsMasterSilence::NoLevel:
        return "the plug-in's masterlevel is 0, so its output is silent; --param masterlevel=0.5 raises it";
    case HsMasterSilence::None: break;
    }
    return {};
}

bool laneHeard(const KxUniClient& client, KxLane lane) {
    const std::size_t i = static_cast<std::size_t>(lane);
    const auto mixId = static_cast<std::size_t>(KxLaneTable::of(lane).destinationIds[0]);
    const bool mixActs = kxparam::unit(read(client.sound[mixId].value)) > 0.0f;
    return kxr::get(client.lanes[i].enable.state) != 0 && (mixActs || laneDryLevelThatActs(client, lane)) &&
           masterSilenceOf(client) == HsMasterSilence::None;
}

} // namespace hostsim
