// Whether a lane's zones change the sound, read from a plug-in object the way its engine
// hands each lane on at a tick while the lane's zone is in: every lane's effect gets the
// lane's Mix times its level as its wet level, and Tonal-Delay, Delay and Reverb also get a
// dry level of their own (TonalLevel, DelayDryLev, ReverbDryLevel), which scales the signal
// through the effect whatever the Mix. Over all lanes stands the master: its wet gain
// (GlobalWet), its level (masterlevel) and its own Bypass switch, which closes every lane's
// gate. The plot's colours, the notes and the random runs' check all ask here.
#pragma once

#include "KxLaneTable.h"

#include <optional>
#include <string>

class KxUniClient;

namespace hostsim {

// [main thread, or between the plug-in's blocks] The identifier of the dry level the
// engine hands `lane`'s effect while its zone is in, where that level changes the signal
// (it is not the level that leaves it alone); none for a lane without one.
std::optional<int> laneDryLevelThatActs(const KxUniClient& client, KxLane lane);

// What of the master keeps every lane from being heard.
enum class HsMasterSilence { None, OwnBypass, NoWet, NoLevel };

// [main thread, or between the plug-in's blocks] What of the master keeps every lane from
// being heard, if anything.
HsMasterSilence masterSilenceOf(const KxUniClient& client);
// [any thread] Why, with the way out; empty for None.
std::string masterSilenceText(HsMasterSilence silence);

// [main thread, or between the plug-in's blocks] Whether `lane`'s zones change the sound
// while they are in, as the object stands: switched on, and its Mix above 0 or its dry
// level acting, and the master letting the lanes be heard. The host's own bypass is the
// caller's to add.
bool laneHeard(const KxUniClient& client, KxLane lane);

} // namespace hostsim
