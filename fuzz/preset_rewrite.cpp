// Feeds arbitrary bytes to the preset database as a preset file of a bank: the
// walk must take it as exactly one preset, and writing an edited description
// into it must either leave the file byte for byte as it was, or give a file
// of the described type whose block reads back as the edit and whose body is
// the old body. Without a corpus folder on the command line, the target starts
// from the committed seeds, files our own writers made (tests/browser writes them).
#include "KxBrowserFuzz.h"
#include "KxChunk.h"
#include "KxPresetStorage.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The body words the rewrite must keep: after the header and any description
// block, up to the length word. Empty when the file cannot be read that far.
bool oldBody(const std::string& bytes, std::string& body) {
    KxChunk chunk;
    chunk.setBytes(bytes.data(), bytes.size());
    if (!chunk.readHeader(true)) return false;
    if (chunk.type == KxChunk::kTypeWithDescription) {
        KxPresetDescription scratch;
        scratch.getFromChunk(chunk, true);
        if (chunk.hasError()) return false;
    }
    const uint32_t end = std::min(chunk.length, chunk.capacityWords());
    if (end < chunk.pos) return false;
    body.assign(reinterpret_cast<const char*>(chunk.words + chunk.pos), static_cast<size_t>(end - chunk.pos) * 4);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kxbrowserfuzz::start(argc, argv, "kx-fuzz-presetrewrite", KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    if (!kxbrowserfuzz::presetFolder().empty()) mkdir((kxbrowserfuzz::presetFolder() + "Bank").c_str(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = kxbrowserfuzz::presetFolder();
    const std::string path = folder + "Bank/Fuzz.kxe";
    if (folder.empty() || !kxbrowserfuzz::writeInput(path, data, size)) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);

    KxPresetStorage db;
    db.presetExtension = "kxe";
    db.keepCase = true;
    db.readDirect();
    if (db.presetCount != 1 || db.result.size() != 1 || db.presets[0].fileName != "Fuzz" ||
        db.presets[0].folder != "Bank")
        std::abort();

    KxPresetDescription edit = db.presets[0];
    edit.author = "Edited";
    edit.tag2 = "Tag";
    edit.rating = 3;
    const bool rewritten = db.updatePreset(&edit);
    const std::string after = fileBytes(path);
    if (!rewritten) {
        if (after != input) std::abort();
        return 0;
    }
    std::string body;
    if (!oldBody(input, body)) std::abort();
    KxChunk result;
    result.setBytes(after.data(), after.size());
    if (!result.readHeader(true) || result.type != KxChunk::kTypeWithDescription ||
        static_cast<size_t>(result.length) * 4 != after.size())
        std::abort();
    KxPresetDescription back;
    back.getFromChunk(result, true);
    if (result.hasError() || back.author != "Edited" || back.tag2 != "Tag" || back.rating != 3 ||
        back.tag1 != edit.tag1 || back.folder != edit.folder)
        std::abort();
    if (after.compare(static_cast<size_t>(result.pos) * 4, std::string::npos, body) != 0) std::abort();
    return 0;
}
