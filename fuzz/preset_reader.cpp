// Feeds arbitrary bytes to the preset reader: as the host state (with the host's byte count)
// and as the snapshot of one layer (chosen by the input's length).
#include "KxPresetRig.h"

#include "CFUserNotification.h"
#include "KxChunk.h"
#include "KxFuzzSupport.h"

#include <algorithm>
#include <climits>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kxfuzz::privateHome();
    static kxtest::PresetRig* rig = new kxtest::PresetRig;
    rig->parameterLog.clear();
    rig->locatedFolders.clear();
    macos::clearRecordedNotices();

    rig->files.setChunk(const_cast<std::uint8_t*>(data), static_cast<int>(std::min<std::size_t>(size, INT_MAX)));

    KxChunk chunk;
    chunk.setBytes(data, size);
    chunk.countOnly = false;
    rig->host.load(chunk, 1 + static_cast<int>(size % 14), false, false, false, false);
    return 0;
}
