// Feeds arbitrary bytes to the wrapper as a state the host restores: the first
// byte chooses the chunk (even: the product's own state, odd: the library's
// control chunk of parameter values), the rest are its bytes. A state that is
// taken is rendered, and the output must stay finite; the state saved then
// must be taken again.
#include "AAX_CControlChunk.h"
#include "KxAAXDescription.h"
#include "KxFuzzSupport.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    kxfuzz::beginInput();
    AAXHostInstance& host = kxfuzz::product();
    const AAX_CTypeID id = (data[0] & 1u) == 0 ? KxAAXDescription::kProductID : AAX_CControlChunk::kID;
    if (host.SetChunkBytes(id, data + 1, size - 1) != AAX_SUCCESS)
        return 0;
    kxfuzz::renderChecked(4, 512);

    std::vector<unsigned char> saved;
    if (host.ChunkBytes(KxAAXDescription::kProductID, saved) != AAX_SUCCESS || saved.empty())
        kxfuzz::finding("no state after a restore");
    if (host.SetChunkBytes(KxAAXDescription::kProductID, saved.data(), saved.size()) != AAX_SUCCESS)
        kxfuzz::finding("the product refuses a state it saved");
    return 0;
}
