// A multi-sample ROM instrument: an ordered list of key and velocity zones, each
// owning a sample. It stores its zones in any chunk and as a ROM file of its own
// (".kxr", every sample embedded), builds the 128 x 128 key/velocity map a player
// reads, and offers the batch edits of an instrument editor. It plays nothing.
//
// ROM files and chunks are untrusted: a zone list is read whole before it
// replaces the instrument's zones, its counts are bounded by the words present,
// and stored sample names enter paths only as plain file names.
#pragma once

#include "KxChunkableClass.h"
#include "KxSampleZone.h"

#include <string>
#include <vector>

class KxChunk;

class KxRompler : public KxChunkableClass {
public:
    // [main thread] No zones, name "Default".
    KxRompler() { kind = 3; }
    // [main thread] Deletes every zone.
    ~KxRompler() override;
    KxRompler(const KxRompler&) = delete;
    KxRompler& operator=(const KxRompler&) = delete;

    // [main thread] The zone list. Without skip a list read whole replaces the
    // zones; 3 (zones unchanged) when the list is cut short or its counts do not fit.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;
    void reset(float) override {}
    void readMorphChunk(KxMorphChunk&) override {}
    void writeMorphChunk(KxChunk&, KxMorphChunk&) override {}
    void setPresetName(const char* text) override { name = text != nullptr ? text : ""; }
    const char* getPresetNamePtr() override { return name.c_str(); }
    const char* getPresetFolderPtr() override { return nullptr; }
    void prepareWrite() override {}

    // [main thread] Deletes every zone; the name stays.
    void clear();

    // --- zone lists and ROM files [main thread] ---
    // Writes the zone list; each sample in its current form (embedded or path).
    void saveKxRom(KxChunk& chunk);
    // Reads a zone list and appends its zones (with skip: consumes it). 1, or 3 with
    // nothing appended. A sample whose file cannot be loaded shows "TODO CHUNK ERROR"
    // and its zone stays with an empty sample.
    int loadKxRom(KxChunk& chunk, bool skip);
    // A ROM file: on success its zones replace the instrument's and the name becomes
    // the file name; otherwise "loading ROM file from %s failed" and nothing changes.
    bool loadKxRom(const char* path);
    // Writes the ROM file with every sample embedded; false when it was not written
    // whole (a previous file stays as it was).
    bool saveKxRom(const char* path);
    void setZonesToChunkSave(bool embed);

    // --- zones [main thread] ---
    // A new zone low .. high with root low, loading path into its sample when given.
    KxSampleZone* addZone(int low, int high, const char* samplePath);
    void delZone(KxSampleZone* zone);
    // Fills map[key][velocity] (cleared first) from the zones in list order; a
    // later zone wins. Keys and velocities outside 0 .. 127 are left out.
    void createMap(KxSampleZone* map[128][128]);
    KxSampleZone* getZoneByKey(int key, int vel);
    KxSampleZone* getZoneByKey(int key);

    // --- batch edits [main thread] ---
    void normalize();
    void multiNormalize();
    void setLoopAll(KxSampleZone* ref);
    void setTuneAll(float t);
    void setLoop(bool on);
    // Every sample ends at its loop end (never longer than it is).
    void crop();
    void cutEnd(int n);
    void cutStart(int n);
    void moveZones(int d);
    void moveRootNotes(int d);
    void xfade(int n);
    void addZoneRange(int direction);
    void mapDown();
    void mapUp();
    void mapEqual();
    void selectByText(const char* text);
    void readWaveLabLoopMarker() {}

    // --- files [main thread] ---
    // One zone per WAV file of folder (which must end in a separator), keyed by the
    // note at the end of its name ("…c#3.wav" is key 49).
    void importByRootkeyName(const char* folder);
    // Saves every sample as folder/<name>.wav.
    void extractFiles(const char* folder);
    // Reloads every sample from folder/<name> with ".wav", ".Wav" or ".WAV"; each
    // zone whose three tries fail adds the last path tried and a line feed to errors.
    void reaload(const char* folder, std::string& errors);

    bool romFlag = false;
    std::vector<KxSampleZone*> zones;
    std::string name = "Default";

private:
    // Reads count and zones into out (owned by the caller); 1 or 3.
    int readZones(KxChunk& chunk, bool skip, std::vector<KxSampleZone*>& out);
    void downwardPass(bool halve);
    void upwardPass();
};
