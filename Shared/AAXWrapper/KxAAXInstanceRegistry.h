// The process-wide list of live wrappers, each paired with its plug-in
// object's effect record, through which the render callback checks the wrapper
// a context names and the static host callback finds the wrapper of the record
// that calls it. Entries keep the order they were added in.
//
// Lookups take no lock and never wait, so creating or destroying one instance
// cannot stall another's render: the entries are an immutable table that a
// change replaces whole. A Reader marks a running lookup; a change publishes
// its new table, then waits until every Reader that may still see the old one
// has ended before it frees that table. A removal therefore returns only when
// no render or callback can still be using the removed wrapper.
//
// A wrapper is registered as soon as its record exists, so that the host
// queries of its construction find it, but it renders only once it is marked
// ready, after its initialisation. A render still holding the address of a
// wrapper that was destroyed, whose memory a new instance has since taken,
// therefore writes silence instead of reaching an instance being built.
#pragma once

#include "AEffect.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class KxAAXWrapperParameters;

class KxAAXInstanceRegistry {
    struct Table;

public:
    // [any thread, audio thread included] One lookup's view of the registry:
    // the entries it sees, and the wrappers they name, stay alive until it is
    // destroyed. Takes no lock, never allocates or waits. Readers may nest;
    // a thread must not add or remove instances while it holds one.
    class Reader {
    public:
        Reader();
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        // The wrapper paired with the first entry of that record, or null.
        KxAAXWrapperParameters* find(const AEffect* effect) const;
        // Whether that wrapper is registered.
        bool holds(const KxAAXWrapperParameters* wrapper) const;
        // Whether that wrapper is registered and marked ready to render.
        bool renders(const KxAAXWrapperParameters* wrapper) const;

    private:
        friend class KxAAXInstanceRegistry;
        // The wrapper's first entry in the table this lookup sees, or -1.
        std::int64_t indexOf(const KxAAXWrapperParameters* wrapper) const;
        unsigned slot;
        const Table* table;
    };

    // [main thread] appends (wrapper, record): two arrays one entry longer
    // replace the old ones. Answers false, changing nothing, when they cannot
    // be had.
    static bool add(KxAAXWrapperParameters* wrapper, AEffect* effect);
    // [main thread] removes the first entry of that wrapper, keeping the
    // others' order; the arrays are freed when the last entry goes. Returns
    // once no lookup that may have found the wrapper is still running. Answers
    // false when the wrapper is not registered.
    static bool remove(const KxAAXWrapperParameters* wrapper);
    // [main thread] marks every entry of that wrapper ready to render, or not.
    // Unmarking returns once no render that may have found it ready is still
    // running. Answers false when the wrapper is not registered, or when
    // marking it ready found no memory (it then stays silent).
    static bool setReady(const KxAAXWrapperParameters* wrapper, bool ready);
    // [any thread, audio thread included] a lookup of its own (see Reader).
    // The answer is only safe to use while the caller knows the wrapper lives.
    static KxAAXWrapperParameters* find(const AEffect* effect);
    static bool holds(const KxAAXWrapperParameters* wrapper);
    static bool renders(const KxAAXWrapperParameters* wrapper);

    // [any thread]
    static std::int64_t count();
    static std::vector<std::pair<KxAAXWrapperParameters*, AEffect*>> entries();
    // Whether the arrays are allocated (they are not while the count is 0).
    static bool hasArrays();

private:
    // Published tables are never written again.
    struct Table {
        std::int64_t instancecounter2 = 0;
        KxAAXWrapperParameters** classlist2 = nullptr;
        AEffect** identlist2 = nullptr;
        bool* readylist = nullptr;
    };
    static Table* makeTable(std::int64_t count);
    static void freeTable(Table* table);
    // Publishes `next` (null: no entries), waits for the readers that may
    // still see the table it replaces, and answers that table.
    static Table* replace(Table* next);
    static void waitForReaders();

    static std::mutex writers; // serialises add and remove; no reader takes it
    static std::atomic<Table*> current;
    static std::atomic<std::uint64_t> epoch;
    static std::atomic<std::int64_t> readers[2];
};
