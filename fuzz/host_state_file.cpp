// Feeds arbitrary bytes to hostsim's saved host state as its file holds them
// (AAXHostState::Decode). A refused file leaves the state it was to fill untouched
// and says why; a taken one is stored in one form only, so it encodes to exactly the
// bytes read. hostsim then restores it into the product: a state the product takes
// is rendered, with finite output, and the state the product then saves is taken
// again. Without a corpus folder on the command line the target starts from the
// committed seeds (kx_seedwriter writes them from the product's own saved states).
#include "KxFuzzCorpus.h"
#include "KxFuzzSupport.h"
#include "host/AAXHostState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

bool sameStates(const AAXHostState& a, const AAXHostState& b)
{
    if (a.effectID != b.effectID || a.chunks.size() != b.chunks.size())
        return false;
    for (std::size_t k = 0; k < a.chunks.size(); ++k)
        if (a.chunks[k].id != b.chunks[k].id || a.chunks[k].data != b.chunks[k].data)
            return false;
    return true;
}

AAXHostState untouched()
{
    AAXHostState state;
    state.effectID = "untouched";
    state.chunks.push_back({0x41424344, {1, 2, 3}});
    return state;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kxUseDefaultCorpus(argc, argv, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AAXHostState state = untouched();
    std::string reason;
    if (!AAXHostState::Decode(data, size, state, &reason)) {
        if (reason.empty())
            kxfuzz::finding("a refused host state without a reason");
        if (!sameStates(state, untouched()))
            kxfuzz::finding("a refused host state changed the state");
        return 0;
    }
    if (state.Encode() != std::vector<unsigned char>(data, data + size))
        kxfuzz::finding("a host state taken does not encode to its bytes");

    kxfuzz::beginInput();
    AAXHostInstance& product = kxfuzz::product();
    if (product.RestoreState(state) != AAX_SUCCESS)
        return 0;
    kxfuzz::renderChecked(4, 512);
    AAXHostState saved;
    if (product.SaveState(saved) != AAX_SUCCESS)
        kxfuzz::finding("no state after a restore");
    const std::vector<unsigned char> bytes = saved.Encode();
    AAXHostState again;
    if (!AAXHostState::Decode(bytes.data(), bytes.size(), again, nullptr) || !sameStates(again, saved))
        kxfuzz::finding("a saved host state does not read back");
    if (product.RestoreState(again) != AAX_SUCCESS)
        kxfuzz::finding("the product refuses a state it saved");
    return 0;
}
