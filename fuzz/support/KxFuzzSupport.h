// What the fuzz targets share: a private HOME, the product linked into the
// program as the stand-in host holds it, renders that end the run when the
// output is not finite, and scratch files for the readers that take a path.
// A target's body runs the same under libFuzzer and under the seed replay.
#pragma once

#include "AAX_CMidiPacket.h"
#include "host/AAXHostInstance.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class KxUniClient;

namespace kxfuzz {

// [main thread] Once per process: HOME becomes a fresh private folder (removed
// at exit), and notices are neither printed nor waited for.
const std::string& privateHome();
// [main thread] A file of the private home that holds exactly these bytes.
std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size);

// [main thread] One stereo instance of the product, made at the first call
// through the AAX library linked into this program.
AAXHostInstance& product();
KxUniClient& productObject();
// [main thread] The instance as it was made: its first state restored, the
// transport at the start, playing at 120 BPM.
void resetProduct();
// [main thread] Before each input: the transport at the start, playing at
// 120 BPM, and now and then the whole first state again. Restoring the state
// costs several times what most inputs do, so inputs otherwise meet the state
// the ones before them left, as they would in a session.
void beginInput();

// [main thread, as the host's audio thread] `blocks` render calls of `frames`
// frames of a fixed test signal (packets with the first call); aborts when an
// output sample is not finite.
void renderChecked(int blocks, int frames, std::span<const AAX_CMidiPacket> midi = {});
// Aborts, naming `what`, unless every sample is finite.
void requireFinite(const float* samples, std::size_t count, const char* what);
// Aborts with the message (a finding).
[[noreturn]] void finding(const char* what);

} // namespace kxfuzz
