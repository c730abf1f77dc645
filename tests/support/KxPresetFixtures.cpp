/*
 * Writes a small preset file from a spec, with or without a description in front of the body.
 * PresetBody supplies the same body for both: saveClassWithPath() takes it as an object to save,
 * while the other path opens the file itself, adds the description and then calls write()
 * directly.
 */
#include "KxPresetFixtures.h"

#include "KxChunk.h"
#include "KxChunkFile.h"
#include "KxChunkableClass.h"
#include "KxPresetDescription.h"
#include "KxStreamChunk.h"
#include "KxTestHome.h"

#include <filesystem>

namespace kxtest {

namespace {

struct PresetBody : KxChunkableClass {
    explicit PresetBody(const PresetFileSpec& s) : spec(s) {}
    // Held by reference, so the spec must outlive the body.
    const PresetFileSpec& spec;
    void write(KxChunk& chunk) override {
        // Must come first: it records the position at which the body starts.
        chunk.addInt(static_cast<int>(chunk.pos));
        chunk.addInt(spec.bodyVersion);
        chunk.addInt(spec.revision);
        chunk.addInt(spec.productCode);
        // Three payload words are 1000, 1001 and 1002; zero or fewer add nothing.
        for (int k = 0; k < spec.payloadWords; ++k) chunk.addInt(1000 + k);
    }
    int read(KxChunk&, bool) override { return 1; }
};

} // namespace

bool writePresetFile(const std::string& path, const PresetFileSpec& spec) {
    makeFolders(std::filesystem::path(path).parent_path().string());
    PresetBody body(spec);
    if (!spec.withDescription) return saveClassWithPath(&body, path.c_str());
    KxStreamChunk file;
    if (!file.WriteToFile(path.c_str(), true)) return false;
    KxPresetDescription description;
    description.author = spec.author;
    description.tag1 = spec.tags[0];
    description.tag2 = spec.tags[1];
    description.tag3 = spec.tags[2];
    description.tag4 = spec.tags[3];
    description.rating = spec.rating;
    description.folder = spec.folder;
    description.addToChunk(file);
    body.write(file);
    return file.finish();
}

} // namespace kxtest
