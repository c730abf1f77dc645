#include "KxSwitchBlock.h"

#include "KxParameterTable.h"

// Sub-page switches put the lane's first table editor in front in state 0 and its second in
// state 1. The Vinyl mode switch (474) shows its control group only for the first engine, the
// vowel mode (479) swaps two groups, and the pattern octave (480) shows the pattern keyboard,
// which hangs on key 0 rather than on an effect page.
const std::array<KxSwitchKeysRow, 17> KxSwitchBlock::keyRows = {{
    {463, 13, 42, 43, 42, 43},
    {464, 10, 36, 37, 36, 37},
    {465, 11, 38, 39, 38, 39},
    {466, 12, 40, 41, 40, 41},
    {467, 8, 32, 33, 32, 33},
    {468, 6, 28, 29, 28, 29},
    {469, 7, 30, 31, 30, 31},
    {471, 1, 18, 19, 18, 19},
    {472, 4, 24, 25, 24, 25},
    {473, 2, 20, 21, 20, 21},
    {474, 5, 46, -1, 46, -1},
    {475, 5, 26, 27, 26, 27},
    {476, 3, 22, 23, 22, 23},
    {478, 9, 34, 35, 34, 35},
    {479, 9, 47, 48, 47, 48},
    {480, 0, 45, -1, -1, 45},
    {481, 14, 16, 17, 16, 17},
}};

const KxSwitchKeysRow* KxSwitchBlock::keysOf(int paramId)
{
    for (const KxSwitchKeysRow& row : keyRows)
        if (row.paramId == paramId)
            return &row;
    return nullptr;
}

bool KxSwitchBlock::setStart(int paramId)
{
    const KxSwitchKeysRow* keys = keysOf(paramId);
    const int row = KxParameterTable::rowOfParamId(paramId);
    if (!keys || row < 0)
        return false;
    value = KxParameterTable::rows[static_cast<unsigned>(row)].startValue;
    index = value == 0.5f ? 1 : 0;
    indexValue = 0.0f;
    controlledKeys = KxKeyMask{};
    keysOff = KxKeyMask{};
    keysOn = KxKeyMask{};
    controlledKeys.set(keys->keyA);
    controlledKeys.set(keys->keyB);
    keysOff.set(keys->keyOff);
    keysOn.set(keys->keyOn);
    return true;
}

void KxPageBlock::setStart()
{
    value = kStartValue;
    page = 13;
    pageValue = 0.0f;
    masks = {};
    // Page p is layer descriptor p + 1: descriptor 0 is the whole preset, which has no page.
    for (int p = 0; p < kPageCount; ++p) {
        const int key = static_cast<int>(KxParameterTable::layerRows[static_cast<unsigned>(p + 1)].layerId);
        masks[0].set(key);
        masks[static_cast<unsigned>(p + 1)].set(key);
    }
}

void KxSelectorBlock::setStart()
{
    const int row = KxParameterTable::rowOfParamId(477);
    value = KxParameterTable::rows[static_cast<unsigned>(row)].startValue;
    index = 3;
    indexValue = 0.0f;
}
