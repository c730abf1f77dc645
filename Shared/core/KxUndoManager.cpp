/*
 * Records edits as steps in one list and moves through it with position, the number of steps that
 * can still be undone: entries below it are undoable, the rest redoable. The createUndo overloads
 * build a step of one kind and pass it to the overload that appends it. doUndo captures the
 * present state into the step before restoring the old one, and doRedo restores what an earlier
 * undo captured. While either runs, busy discards steps that the restoring itself would record.
 */
#include "KxUndoManager.h"

#include "KxChunk.h"
#include "KxChunkFile.h"
#include "KxChunkableClass.h"
#include "KxPluginBase.h"

#include <algorithm>

KxUndoEntry::KxUndoEntry() : undoChunk(std::make_unique<KxChunk>()) {}
KxUndoEntry::~KxUndoEntry() = default;

KxUndoManager::~KxUndoManager() {
    while (!entries.empty()) entries.pop_back();
}

void KxUndoManager::saveWholeState(KxChunk& chunk) { plugin->save(chunk, 0, nullptr); }

uint32_t KxUndoManager::saveWholeStateCompressed(KxCompressedData& data) {
    KxChunk scratch;
    saveWholeState(scratch);
    const uint32_t bytes = scratch.words != nullptr ? scratch.pos * 4 : 0;
    data.data.reserve(std::max<size_t>(data.data.capacity(), sizeHint));
    compress_memory(scratch.words, bytes, data.data);
    // The uncompressed size is kept, since restoring hands it to the inflated chunk as its length.
    data.size = bytes;
    return bytes;
}

void KxUndoManager::createUndo(KxChunkableClass* object) {
    if (object == nullptr) return;
    auto* entry = new KxUndoEntry;
    entry->object = object;
    saveClass(object, *entry->undoChunk);
    createUndo(entry);
}

void KxUndoManager::createUndo(int index, float* target) {
    auto* entry = new KxUndoEntry;
    entry->index = index;
    entry->target = target;
    if (target != nullptr) entry->undoValue = *target;
    createUndo(entry);
}

void KxUndoManager::createUndo(long index) {
    const bool single = std::find(singleValueParams.begin(), singleValueParams.end(), index) != singleValueParams.end();
    if (!single || plugin == nullptr) {
        createUndo();
        return;
    }
    auto* entry = new KxUndoEntry;
    entry->index = static_cast<int>(index);
    entry->undoValue = plugin->getParameter(static_cast<VstInt32>(index));
    createUndo(entry);
}

void KxUndoManager::createUndo() {
    if (disabled || plugin == nullptr) return;
    auto* entry = new KxUndoEntry;
    if (compress)
        sizeHint = saveWholeStateCompressed(entry->undoCompressed);
    else
        saveWholeState(*entry->undoChunk);
    createUndo(entry);
}

void KxUndoManager::createUndo(KxUndoEntry* entry) {
    // Taking ownership before the busy test frees a discarded step on return.
    std::unique_ptr<KxUndoEntry> step(entry);
    if (busy || step == nullptr) return;
    while (entries.size() > position) entries.pop_back();
    // With five steps and two undone, position is 3: entries 3 and 4 are dropped, the new step
    // lands at index 3 and position becomes 4.
    entries.push_back(std::move(step));
    while (capacity > 0 && entries.size() >= static_cast<size_t>(capacity)) entries.erase(entries.begin());
    position = entries.size();
}

void KxUndoManager::createRedo(KxUndoEntry* entry) {
    if (entry->object != nullptr) {
        // An object or whole-state step is captured at its first undo and the snapshot reused
        // afterwards; the parameter steps below are read afresh at each undo.
        if (entry->redoChunk == nullptr) {
            entry->redoChunk = std::make_unique<KxChunk>();
            saveClass(entry->object, *entry->redoChunk);
        }
    } else if (entry->target != nullptr) {
        entry->redoValue = *entry->target;
    } else if (entry->index >= 0) {
        if (plugin != nullptr) entry->redoValue = plugin->getParameter(entry->index);
    } else if (entry->redoChunk == nullptr && plugin != nullptr) {
        // In compression mode this chunk stays empty and just marks the capture as done; the data
        // goes to redoCompressed.
        entry->redoChunk = std::make_unique<KxChunk>();
        if (compress)
            saveWholeStateCompressed(entry->redoCompressed);
        else
            saveWholeState(*entry->redoChunk);
    }
}

void KxUndoManager::restoreWholeState(KxChunk& stored, const KxCompressedData& compressed) {
    plugin->backupSnapIso();
    if (compress) {
        // A snapshot that does not inflate to its size loads an empty chunk,
        // which the plug-in's loader refuses: the state stays as it is.
        KxChunk inflated;
        if (unsigned char* bytes = compressed.unCompress()) {
            inflated.setBytes(bytes, compressed.size);
            delete[] bytes;
        }
        plugin->loadWithFadeInOut(inflated, 0);
    } else {
        plugin->loadWithFadeInOut(stored, 0);
    }
    plugin->Kx_notify(kKxNotifyStateRestored);
    plugin->restoreSnapIso();
}

void KxUndoManager::restore(KxUndoEntry& entry, bool undo) {
    if (entry.object != nullptr) {
        KxChunk* chunk = undo ? entry.undoChunk.get() : entry.redoChunk.get();
        if (chunk != nullptr) loadClass(entry.object, *chunk, true);
    } else if (entry.target != nullptr || entry.index >= 0) {
        // The value goes back through setParameter, not by writing target, which served to read
        // it.
        if (plugin != nullptr) plugin->setParameter(entry.index, undo ? entry.undoValue : entry.redoValue);
    } else if (plugin != nullptr) {
        KxChunk none;
        KxChunk* chunk = undo ? entry.undoChunk.get() : entry.redoChunk.get();
        restoreWholeState(chunk != nullptr ? *chunk : none, undo ? entry.undoCompressed : entry.redoCompressed);
    }
}

void KxUndoManager::doUndo() {
    if (busy) return;
    busy = true;
    if (position > 0) {
        KxUndoEntry& entry = *entries[position - 1];
        // Must precede restore, which overwrites the state that redo needs.
        createRedo(&entry);
        restore(entry, true);
        position -= 1;
    }
    busy = false;
}

void KxUndoManager::doRedo() {
    if (busy) return;
    busy = true;
    // position indexes the oldest undone step, so redo replays steps in the order they were made.
    if (position < entries.size()) {
        restore(*entries[position], false);
        position += 1;
    }
    busy = false;
}

void KxUndoManager::deleteLastUndoPoint() {
    if (entries.empty()) return;
    entries.pop_back();
    position = entries.size();
}
