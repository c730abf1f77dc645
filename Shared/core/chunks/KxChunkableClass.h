// The interface of everything that stores itself in a chunk: presets, zones,
// step tables, undo snapshots, learn links. read() answers 1 on success, 3 for a
// wrong magic word or a failed element (a chunk that ran out of words), 4 for an
// unsupported version.
#pragma once

#include <vector>

class KxChunk;

// Values of a morphing object, gathered from a chunk and applied in order.
class KxMorphChunk {
public:
    void addValue(float v) { values.push_back(v); }
    std::vector<float> values;
};

class KxChunkableClass {
public:
    enum ReadResult { kReadOk = 1, kReadBadElement = 3, kReadBadVersion = 4 };

    virtual ~KxChunkableClass() = default;
    // [main thread] Consumes this object's words from the cursor on; with skip
    // the same words are consumed and nothing is applied.
    virtual int read(KxChunk& chunk, bool skip) = 0;
    // [main thread] Reads back words this very object wrote earlier, to take an edit back
    // or do it again (undo and redo): as read, unless the object keeps across an edit
    // something that a load starts afresh.
    virtual int readTakenBack(KxChunk& chunk) { return read(chunk, false); }
    // [main thread] Appends this object's words; the counting pass and the real
    // pass must produce the same number of words.
    virtual void write(KxChunk& chunk) = 0;
    virtual void reset(float /*value*/) {}
    virtual void readMorphChunk(KxMorphChunk& /*morph*/) {}
    virtual void writeMorphChunk(KxChunk& /*chunk*/, KxMorphChunk& /*morph*/) {}
    virtual void setPresetName(const char* /*name*/) {}
    virtual const char* getPresetNamePtr() { return nullptr; }
    virtual const char* getPresetFolderPtr() { return nullptr; }
    virtual void prepareWrite() {}

    // Set by subclasses: 4 step table, 5 step-table stack, 6 mouse-area chunk,
    // 8 and 9 the button and list line objects.
    int kind = 0;
};
