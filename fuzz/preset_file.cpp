// Feeds arbitrary bytes to the preset file path: the first byte chooses the
// layer (modulo 15: 0 a whole preset, 1..14 an effect's snapshot), the rest
// are the file. The file goes through the whole-file read and the header read
// on their own, then through the plug-in object's own preset load; whatever
// was taken is rendered, and the output must stay finite.
#include "KxChunk.h"
#include "KxFuzzSupport.h"
#include "KxPresetSide.h"
#include "KxUniClient.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int layer = data[0] % 15;
    const std::string path = kxfuzz::writeScratch(layer == 0 ? "fuzz.kxe" : std::string("fuzz.") + snapshotExtension(layer),
                                                  data + 1, size - 1);
    {
        KxChunk chunk;
        if (chunk.LoadFromFile(path.c_str(), true)) {
            // A chunk read whole reads its header again the same way.
            const std::uint32_t length = chunk.length;
            chunk.pos = 0;
            if (chunk.readHeader(true) && chunk.length != length)
                kxfuzz::finding("the header reads differently the second time");
        }
    }
    kxfuzz::beginInput();
    kxfuzz::productObject().load(path.c_str(), layer, nullptr, nullptr, false, nullptr);
    kxfuzz::renderChecked(4, 512);
    return 0;
}
