// Per-instance linear undo/redo history of edits: whole-state snapshots of the
// plug-in, snapshots of single chunkable objects (zone lanes, step tables) and
// single parameter values. A step is recorded before the change; undo captures
// the present state for redo and restores the recorded one. The history keeps
// at most 99 steps: the push that would make it 100 long drops the oldest.
#pragma once

#include "KxCompression.h"

#include <cstdint>
#include <memory>
#include <vector>

class KxChunk;
class KxChunkableClass;
class KxPluginBase;

// One step. Its kind follows from the fields: object set, an object step;
// else target set or index >= 0, a parameter step; else a whole-state step.
class KxUndoEntry {
public:
    KxUndoEntry();
    ~KxUndoEntry();
    KxUndoEntry(const KxUndoEntry&) = delete;
    KxUndoEntry& operator=(const KxUndoEntry&) = delete;

    std::unique_ptr<KxChunk> undoChunk; // state before the edit
    std::unique_ptr<KxChunk> redoChunk; // state captured at the first undo
    KxChunkableClass* object = nullptr; // not owned; must outlive the history
    KxCompressedData undoCompressed; // compression mode only
    KxCompressedData redoCompressed;
    int index = -1; // host parameter of a parameter step; -1 whole state
    float* target = nullptr; // not owned: the parameter's value cell
    float undoValue = 0.0f;
    float redoValue = 0.0f;
};

class KxUndoManager {
public:
    KxUndoManager() = default;
    virtual ~KxUndoManager();
    KxUndoManager(const KxUndoManager&) = delete;
    KxUndoManager& operator=(const KxUndoManager&) = delete;

    // All operations: [main thread] (editor controls and the host's undo and
    // redo commands). Not for the audio thread: they allocate and save state.
    void setPluginBase(KxPluginBase* base) { plugin = base; }
    // Object step: a snapshot of the object written with saveClass.
    void createUndo(KxChunkableClass* object);
    // Parameter step on a value cell.
    void createUndo(int index, float* target);
    // Parameter step for an index of singleValueParams, else a whole-state step.
    void createUndo(long index);
    // Whole-state step (nothing while disabled).
    void createUndo();
    // Appends a step (taking it over): discarded while an undo or redo runs;
    // otherwise the redo history goes, and the oldest step when the history
    // reaches capacity.
    void createUndo(KxUndoEntry* entry);
    // Captures the state a step's redo restores.
    void createRedo(KxUndoEntry* entry);
    void doUndo();
    void doRedo();
    void deleteLastUndoPoint();

    std::vector<int> singleValueParams;
    std::vector<std::unique_ptr<KxUndoEntry>> entries; // oldest first
    uint32_t sizeHint = 4096; // bytes reserved for the next compressed snapshot
    uint64_t position = 0; // steps that can be undone; entries from here on can be redone
    KxPluginBase* plugin = nullptr; // not owned
    int capacity = 100;
    bool compress = false;
    bool busy = false;
    bool disabled = false;

private:
    // The plug-in's whole state, as written by its save, into chunk.
    void saveWholeState(KxChunk& chunk);
    // The plug-in's whole state compressed into data; its byte size.
    uint32_t saveWholeStateCompressed(KxCompressedData& data);
    void restore(KxUndoEntry& entry, bool undo);
    void restoreWholeState(KxChunk& stored, const KxCompressedData& compressed);
};
