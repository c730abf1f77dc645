// Feeds arbitrary bytes to the MIDI controller map reader as a ".kxm" file,
// through the plug-in object's own import; then every controller moves once
// during a render, so that whatever links were taken drive their parameters,
// and the output must stay finite.
#include "AAX_CMidiPacket.h"
#include "KxFuzzSupport.h"
#include "KxUniClient.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

std::array<AAX_CMidiPacket, 128> controllerSweep(std::uint8_t value)
{
    std::array<AAX_CMidiPacket, 128> packets{};
    for (std::size_t c = 0; c < packets.size(); ++c) {
        AAX_CMidiPacket& p = packets[c];
        p.mTimestamp = static_cast<std::uint32_t>(c * 2);
        p.mLength = 3;
        p.mData[0] = 0xB0;
        p.mData[1] = static_cast<std::uint8_t>(c);
        p.mData[2] = static_cast<std::uint8_t>((value + c * 37) & 0x7F);
    }
    return packets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string path = kxfuzz::writeScratch("fuzz.kxm", data, size);
    kxfuzz::beginInput();
    kxfuzz::productObject().importMidiCCMap(path.data());
    const auto sweep = controllerSweep(size > 0 ? data[0] : 0);
    kxfuzz::renderChecked(4, 512, sweep);
    return 0;
}
