/*
 * Answers parameter questions from the host and editor out of the parameter tables, and moves
 * preference values between those tables and the registry. Slots of the host table can be null, so
 * the functions that index it check the record first. Values shared with other threads go through
 * the relaxed get and put helpers.
 */
#include "KxUniClient.h"

#include "KxRegistry.h"
#include "KxRelaxed.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using kxr::get;
using kxr::put;

namespace
{
// rand() x 2^-30 - 1 spans -1 .. 1 for the C library's 31-bit generator.
constexpr float kRandScale = 9.3132257e-10f;

// Keeps a sent value inside 0..1; a value that is not a number counts as 0.
float toUnitRange(float v)
{
    // Written as a negation because NaN fails every ordered comparison: v < 0.0f would let it slip
    // through to the end.
    if (!(v >= 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}
} // namespace

void KxUniClient::randomize()
{
    for (int i = 0; i < kHostParameters; ++i) {
        const KxParameterObject* record = parameters.hostParameters[static_cast<std::size_t>(i)];
        if (!record)
            continue;
        // A draw of 0 gives -1, 2^30 gives about 0 and the largest draw about 1.
        const float offset = static_cast<float>(std::rand()) * kRandScale - 1.0f;
        const float current = getParameter(i);
        // The record's range scales the step around the current value: offset 0.5, range 0.2 and
        // current 0.95 make 1.05, which is cut to 1.
        setParameter(record->paramId, toUnitRange(offset * record->randomRange + current));
    }
}

float KxUniClient::getValueBySnapID(int snapId)
{
    for (const KxParameterObject* record : parameters.layerParameters[0]) {
        // The first record with the id decides. A record without a value gives 0, the same answer
        // as an unknown id.
        if (record->snapId == snapId)
            return record->value ? get(*record->value) : 0.0f;
    }
    return 0.0f;
}

bool KxUniClient::isButton(unsigned index)
{
    if (index >= static_cast<unsigned>(kHostParameters))
        return false;
    const KxParameterObject* record = parameters.hostParameters[index];
    return record && record->isSwitch();
}

void KxUniClient::getParameterDisplayByValue(int index, float value, char* text)
{
    if (!text)
        return;
    const bool inRange = index >= 0 && index < kHostParameters;
    const KxParameterObject* record = inRange ? parameters.hostParameters[static_cast<std::size_t>(index)] : nullptr;
    // Covers an index outside the table as well as an unused slot.
    if (!record) {
        std::snprintf(text, kDisplayBufferSize, "%s", "empty");
        return;
    }
    std::snprintf(text, kDisplayBufferSize, "%f %s", static_cast<double>(value), record->label.c_str());
}

bool KxUniClient::setRegEntryValue(unsigned entry, int value, bool save)
{
    // Only entries 0 and 1 exist; the check also protects the index into regEntryString.
    if (entry > 1)
        return false;
    // The engine takes the value even when the store refuses it; only the answer
    // tells that it will not be there at the next start.
    const bool stored = !save || setkeyvalue(regEntryString[entry], value) == 1;
    const float f = static_cast<float>(value);
    // Several records may show the same entry, so the loop does not stop at the first match.
    for (KxParameterObject* record : parameters.registryParameters) {
        if (record->regEntry == static_cast<int>(entry) && record->value)
            put(*record->value, f);
    }
    put(entry == 0 ? parameters.ignoreProgramChange : parameters.ccMapRecallIsolate, f);
    return stored;
}

void KxUniClient::appDidEnterBackground()
{
    for (KxParameterObject* record : parameters.allParameters) {
        if (record->registryBacked)
            record->saveToRegistry();
    }
}

int KxUniClient::fxIdle()
{
    return 1;
}

void KxUniClient::buildSnaps(const char*, int)
{
}

void KxUniClient::deAllocDynamicMemory()
{
}
