// MIDI learn links as the plug-in object keeps them: per controller number 0..127 the
// parameters that controller drives, and one more list for channel pressure. Presets carry
// the lists; the audio thread follows them, and edits from elsewhere go through the engine lock.
#pragma once

#include "KxIntShort.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class KxChunk;

// Entries 0..127: controller numbers; entry kPressureLinks: channel pressure.
constexpr std::size_t kControllerCount = 128;
constexpr std::size_t kPressureLinks = 128;
using KxLinkLists = std::array<std::vector<intshort>, kControllerCount + 1>;

// The controller map: the 128 controller lists as a chunk block and as a "kxm" file.
// Readers fill lists set aside by the caller, who swaps them in under the engine lock;
// the channel-pressure list is never part of a map.
class KxMidiLinks
{
public:
    static constexpr int32_t kMapVersion = 101;
    static constexpr int32_t kMapStamp = 110108;
    static constexpr int32_t kMapTempo = 120;
    static constexpr int32_t kMapSampleRate = 44100;
    static constexpr const char* kMapFileLabel = "Zelvatrem CC Map";
    static constexpr const char* kMapExtension = "kxm";

    enum ReadResult : int
    {
        kReadOk = 0,
        kReadIgnored = 1, // newer version or another product's stamp: nothing taken
        kReadBroken = 3,  // a count or link does not fit the data: nothing taken
    };

    // [main thread] Writes version, stamp and the 128 controller lists (count, then
    // parameter id and sub-index per link).
    static void writeMap(KxChunk& chunk, const KxLinkLists& links);
    // [main thread] Reads a block; on kReadOk the controller lists of `fresh` are
    // replaced (its pressure list is left alone), otherwise `fresh` is unchanged.
    static int readMap(KxChunk& chunk, KxLinkLists& fresh);

    // [main thread, under the engine lock] Removes the controller links of a
    // parameter (subIndex < 0: any sub-index) keeping the order of the rest, and
    // the first pressure link of the parameter whatever its sub-index; leaves every
    // list room for one more link (the learn that usually follows).
    static void removeLinks(KxLinkLists& links, long parameter, long subIndex);

    // [main thread, under the engine lock] Removes the controller links of exactly
    // (parameter, subIndex), keeping the order of the rest and every pressure link;
    // leaves room for one more link in every list. Answers how many went.
    static int removeControllerLinks(KxLinkLists& links, long parameter, long subIndex);
    // [main thread, under the engine lock] The lowest controller that holds a link of
    // exactly (parameter, subIndex), or -1; the pressure list is not searched.
    static int firstController(const KxLinkLists& links, long parameter, long subIndex);

    // [audio thread] When a learn request stands (a parameter id of 0 or more),
    // appends {parameter id, sub-index} to `list` (without allocating after a
    // removeLinks) and withdraws
    // the request; a request the editor re-armed meanwhile stays for the next
    // event. An id beyond 16 bits is withdrawn without a link. True when linked.
    static bool captureLearn(std::vector<intshort>& list, std::atomic<int64_t>& learnParameter,
                             const std::atomic<int32_t>& learnSubIndex);

    // [main thread] Saves the map as a chunk file; false (after the notice
    // "saving cc map to %s failed") when it could not be written.
    static bool saveMapFile(const char* path, const KxLinkLists& links);
    // [main thread] Reads a map file into `fresh` as readMap does. Files that are
    // not chunk files, claim a length below the header or beyond the file, or
    // come from a newer version are refused with their notice.
    static int loadMapFile(const char* path, KxLinkLists& fresh);
};
