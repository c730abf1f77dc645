// The process-wide list of live wrappers, each paired with its plug-in
// object's effect record, through which the static host callback finds the
// wrapper of the record that calls it. Entries keep the order they were added
// in. Safe from any thread while instances come and go: one mutex guards every
// add, removal and lookup.
#pragma once

#include "AEffect.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class KxAAXWrapperParameters;

class KxAAXInstanceRegistry {
public:
    // [main thread] appends (wrapper, record): two arrays one entry longer
    // replace the old ones. Answers false, changing nothing, when they cannot
    // be had.
    static bool add(KxAAXWrapperParameters* wrapper, AEffect* effect);
    // [main thread] removes the first entry of that wrapper, keeping the
    // others' order; the arrays are freed when the last entry goes. Answers
    // false when the wrapper is not registered.
    static bool remove(const KxAAXWrapperParameters* wrapper);
    // [any thread, audio thread included] the wrapper paired with the first
    // entry of that record, or null.
    static KxAAXWrapperParameters* find(const AEffect* effect);
    // [any thread, audio thread included] whether that wrapper is registered.
    static bool holds(const KxAAXWrapperParameters* wrapper);

    // [any thread]
    static std::int64_t count();
    static std::vector<std::pair<KxAAXWrapperParameters*, AEffect*>> entries();
    // Whether the arrays are allocated (they are not while the count is 0).
    static bool hasArrays();

private:
    static std::mutex mutex;
    static std::int64_t instancecounter2;
    static KxAAXWrapperParameters** classlist2;
    static AEffect** identlist2;
};
