// The value blocks behind the switch parameters that decide what the editor shows: each
// sub-page or mode switch, the page selector and the filter-type selector keep, beside the
// raw float their record is bound to, the state derived from it and the keys it decides.
#pragma once

#include "KxKeyMask.h"

#include <array>

// Which keys one switch decides, and on which page key its decision counts; -1: none.
struct KxSwitchKeysRow
{
    int paramId;
    int pageKey;
    int keyA;   // controlled keys, in the order the parameter entry applies them
    int keyB;
    int keyOff; // visible in state 0
    int keyOn;  // visible in state 1
};

struct KxSwitchBlock
{
    float value = 0.0f;       // the record's bound float
    int index = 0;            // state 0 or 1
    float indexValue = 0.0f;  // the same state as a float
    KxKeyMask controlledKeys;
    KxKeyMask keysOff;
    KxKeyMask keysOn;

    static const std::array<KxSwitchKeysRow, 17> keyRows;

    // Start state of switch paramId: the table's start value, index 1 where that value is 0.5,
    // indexValue 0 (the sample-rate preparation derives it), the masks of its row.
    // Returns false and leaves the block alone for an identifier that is no switch block. [main thread]
    bool setStart(int paramId);

    // Row of keyRows for paramId, or null. [any thread]
    static const KxSwitchKeysRow* keysOf(int paramId);
};

// The editor's page selector (parameter 470, which has no record). Mask 0 holds every page
// key; mask p + 1 holds the key of page p, the pages ordered like the layer descriptors.
struct KxPageBlock
{
    static constexpr int kPageCount = 14;
    static constexpr float kStartValue = 0.9285714f; // 13/14: the Reverb page

    float value = 0.0f;
    int page = 0;
    float pageValue = 0.0f;
    std::array<KxKeyMask, kPageCount + 1> masks{};

    void setStart(); // [main thread]
};

// The filter-type selector (parameter 477): four types, no keys.
struct KxSelectorBlock
{
    float value = 0.0f;
    int index = 0;
    float indexValue = 0.0f;

    void setStart(); // [main thread]
};
