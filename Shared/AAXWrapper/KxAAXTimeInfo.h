// The VST 2 time record the host binding answers to the plug-in object's time
// query, refreshed from the AAX host's transport: tempo, meter, position in
// quarter notes, play state and loop, with the cycle positions taken at the
// host's fixed 960000 ticks per quarter note.
#pragma once

#include "AAX_ITransport.h"
#include "VstTimeInfo.h"

namespace KxAAXTimeInfo {

// Seconds-free conversion of the host's loop ticks into quarter notes.
constexpr double kQuartersPerTick = 1.0416666666666667e-06;

// [audio thread] asks the transport in this order: tempo, play state, meter,
// tick position, ticks per quarter, loop; a query that fails keeps its
// default (120, stopped, 4/4, 0, 0, no loop). Sets the cycle positions and the
// flags (looping: 0x1004 set; not looping: 0x0006 cleared and 0x1000 set; then
// 0x0002 exactly while playing; other bits kept), tempo and meter, and the
// position: ticks / ticks per quarter from one tick on, otherwise 0 (also when
// the host gives 0 ticks per quarter). Without a transport nothing changes.
// Must not allocate or lock.
void refresh(VstTimeInfo& info, const AAX_ITransport* transport);

} // namespace KxAAXTimeInfo
