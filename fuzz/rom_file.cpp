// Feeds arbitrary bytes to the ROM instrument: loaded as a ROM file with
// loadKxRom(path), read from a chunk as a zone list and as a lone sample record
// (each also with skip); whatever is accepted is written, read back and edited.
// Without a corpus folder on the command line, the target starts from the
// committed seeds, ROM files and zone lists that our own writers made.
#include "CFUserNotification.h"
#include "KxFuzzScratch.h"
#include "KxRomFileFeed.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    macos::setNoticeEcho(false);
    kxfuzz::start(argc, argv, "kx-fuzz-rom", {"/fuzz.kxr"}, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (kxfuzz::scratch().empty()) return 0;
    const kxtest::RomFeedResult result = kxtest::feedRomBytes(data, size, kxfuzz::scratch());
    macos::clearRecordedNotices();
    // A skip that stops elsewhere than the read would shift every record after it; an
    // accepted instrument that writes other words after a round trip lost data.
    if (!result.skipMatches || !result.roundTrips) std::abort();
    return 0;
}
