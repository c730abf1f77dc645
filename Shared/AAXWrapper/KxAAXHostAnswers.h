// The host callback's fixed answers, the ones that need nothing of the
// instance: version, vendor and product texts, and the can-do texts.
#pragma once

#include "AEffect.h"

namespace KxAAXHostAnswers {

constexpr VstIntPtr kVersion = 2;
constexpr const char* kVendor = "Avid";
constexpr const char* kProduct = "Pro Tools";

// [any thread] answers opcodes 1 (version), 32 (vendor text into `ptr`), 33
// (product text into `ptr`) and 37 (can do: 1 for exactly
// "sendVstMidiEvent", "receiveVstMidiEvent" or "sizeWindow"); `handled` is
// false for every other opcode. A text query without a buffer answers 0 and
// writes nothing.
VstIntPtr answer(VstInt32 opcode, void* ptr, bool& handled);

} // namespace KxAAXHostAnswers
