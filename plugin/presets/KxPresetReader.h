// presets/: presets and program banks - reader and writer, host state, program browser
// and loader, MIDI links.
//
// Reads a preset chunk body into the plug-in object: whole presets and the host state into
// layer 0, snapshot files into their layer 1..14, in every older revision earlier writers
// produced. The body is checked whole before anything is applied, so a damaged or foreign
// body changes nothing; a valid one is applied parameter by parameter through the parameter
// entry, under the engine lock.
#pragma once

#include "KxMidiLinks.h"

#include <cstdint>
#include <string>
#include <vector>

class KxChunk;
class KxParameterObject;
struct KxPresetHost;

class KxPresetReader
{
public:
    explicit KxPresetReader(KxPresetHost& host);

    // [main thread or program loader] The whole load. True when the body was applied; false
    // when it was refused (after a notice unless quiet) or another load or an export runs.
    // A completed load withdraws the requested program when it still is loadedRequest (by
    // default the request standing when the load begins): a newer one stays requested.
    bool load(KxChunk& chunk, int layer, bool recallAll, bool quiet, bool noWait, bool locateFolders,
              std::int32_t loadedRequest);

private:
    // One record of the body, found valid: a float to apply, or an object's words.
    struct Record
    {
        KxParameterObject* parameter = nullptr; // null: skipped
        float value = 0.0f;
        std::uint32_t start = 0;  // first word of an object's own chunk
        std::uint32_t size = 0;
        bool applyValue = false;
        bool objectSkip = false;  // the object consumes its chunk without applying it
    };

    enum class Opened { Ok, Invalid, WrongFormat, NotOurs };
    Opened openBody(KxChunk& chunk);
    bool parse(KxChunk& chunk, int layer, bool recallAll);
    bool parseRecords(KxChunk& chunk, int layer, bool recallAll);
    bool parseLinks(KxChunk& chunk);
    bool parseLink(KxChunk& chunk, intshort& link);
    bool parseNames(KxChunk& chunk, int layer);
    bool parseExtras(KxChunk& chunk, int layer);
    bool parseTail(KxChunk& chunk);
    bool readObjectWithin(KxChunk& chunk, const Record& record, bool skip, int& result);

    void apply(KxChunk& chunk, int layer, bool recallAll, bool noWait, bool locateFolders);
    void applyRecords(KxChunk& chunk);
    void followUp(KxParameterObject& parameter);
    void applyLinks(bool replace);
    void applyPressure(bool replace);

    KxPresetHost& host;
    int revision = 0;
    int extrasRevision = 0;
    std::vector<Record> records;
    std::vector<std::pair<int, intshort>> controllerLinks; // controller number, link
    std::vector<std::string> names;
    bool hasProgram = false;
    int program = 0;
    std::uint32_t bank = 0;
    bool hasPressure = false;
    std::vector<intshort> pressureLinks;
};
