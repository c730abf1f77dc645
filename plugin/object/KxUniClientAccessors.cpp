/*
 * Answers the host's questions about parameters, pins, names and abilities, and passes undo, redo
 * and editor requests on to the undo manager and the product editor. Parameter reads share one
 * path: the index is range-checked, then looked up in the parameter model's host table, and a
 * failed check or a null entry gives a neutral answer such as 0.0 or "empty". The display text
 * starts from what getParameter returns, so the two agree. productEditor must exist before a call
 * that reaches it.
 */
#include "KxUniClient.h"

#include "KxUniClientEditor.h"

#include <cstdio>
#include <cstring>

namespace
{
bool inHostRange(VstInt32 index)
{
    return index >= 0 && index < KxUniClient::kHostParameters;
}

// A null destination is skipped. Longer text is cut to size - 1 characters plus the terminator, so
// size must be the real capacity of the buffer.
void writeText(char* text, std::size_t size, const char* value)
{
    if (text)
        std::snprintf(text, size, "%s", value);
}
} // namespace

void KxUniClient::hostUndo()
{
    undoManager.doUndo();
}

void KxUniClient::hostRedo()
{
    undoManager.doRedo();
}

void KxUniClient::openAbout()
{
    productEditor->openAbout();
}

void KxUniClient::openHelp()
{
    productEditor->openHelp();
}

void KxUniClient::checkForUpdates()
{
}

bool KxUniClient::grabsAllKeys()
{
    return productEditor->grabAllKeysFlag;
}

bool KxUniClient::getVisibleKeyMaskBit(int key)
{
    return productEditor->testKey(key);
}

float KxUniClient::getParameter(VstInt32 index)
{
    if (!inHostRange(index))
        return 0.0f;
    // An entry can be null even inside the range, so the index check alone does not allow a
    // dereference.
    const KxParameterObject* record = parameters.hostParameters[static_cast<std::size_t>(index)];
    if (!record)
        return 0.0f;
    // A record without an object stands for one plain float read through its bound pointer; with
    // no pointer bound it reads as 0.0.
    if (!record->object)
        return record->value ? *record->value : 0.0f;
    switch (record->object->kind) {
    case KxTable::kKind:
    case KxTableXY::kKind:
        // The offset from paramId selects the cell: with paramId 10, index 13 reads cell 3. A
        // KxTableXY is read through its KxTable base, so both kinds can share this cast.
        return static_cast<const KxTable*>(record->object)->getValueRelative(static_cast<unsigned long>(index - record->paramId));
    case KxMouseAreaChunk::kKind:
        return static_cast<const KxMouseAreaChunk*>(record->object)->thirdValue();
    default:
        return 0.0f;
    }
}

void KxUniClient::setParameterAutomated(VstInt32 index, float value)
{
    // The qualified name matters: without it the call would come straight back to this override
    // and recurse.
    if (inHostRange(index))
        AudioEffectX::setParameterAutomated(index, value);
}

void KxUniClient::getParameterLabel(VstInt32 index, char* label)
{
    const KxParameterObject* record = inHostRange(index) ? parameters.hostParameters[static_cast<std::size_t>(index)] : nullptr;
    writeText(label, kNameBufferSize, record ? record->label.c_str() : "empty");
}

void KxUniClient::getParameterDisplay(VstInt32 index, char* text)
{
    getParameterDisplayByValue(index, getParameter(index), text);
}

void KxUniClient::getParameterName(VstInt32 index, char* text)
{
    const KxParameterObject* record = inHostRange(index) ? parameters.hostParameters[static_cast<std::size_t>(index)] : nullptr;
    writeText(text, kNameBufferSize, record ? record->name.c_str() : "empty");
}

bool KxUniClient::getParameterProperties(VstInt32 index, VstParameterProperties* properties)
{
    if (!properties)
        return false;
    const KxParameterObject* record = inHostRange(index) ? parameters.hostParameters[static_cast<std::size_t>(index)] : nullptr;
    if (!record) {
        // Label and flags are filled in even on failure, so a host that ignores the result still
        // reads defined contents.
        writeText(properties->label, sizeof properties->label, "empty");
        properties->flags = 0;
        return false;
    }
    properties->flags = 0;
    writeText(properties->label, sizeof properties->label, record->name.c_str());
    if (record->isSwitch())
        properties->flags |= kVstParameterIsSwitch;
    // The reserved field is written only in this case; otherwise it keeps whatever the caller left
    // in it.
    if (embeddedHost && record->hostCategory)
        properties->reserved = 3;
    return true;
}

bool KxUniClient::beginEdit(VstInt32 index)
{
    return inHostRange(index) && AudioEffectX::beginEdit(index);
}

bool KxUniClient::endEdit(VstInt32 index)
{
    return inHostRange(index) && AudioEffectX::endEdit(index);
}

bool KxUniClient::getInputProperties(VstInt32, VstPinProperties*)
{
    return false;
}

bool KxUniClient::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    if (index < 0 || index > 1 || !properties)
        return false;
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    // Index 0 gives the product name followed by "1-2", index 1 gives it followed by "2".
    if (index % 2 == 0)
        std::snprintf(properties->label, sizeof properties->label, "%s %d-%d", kProductName, index + 1, index + 2);
    else
        std::snprintf(properties->label, sizeof properties->label, "%s %d", kProductName, index + 1);
    return true;
}

bool KxUniClient::getEffectName(char* name)
{
    writeText(name, kNameBufferSize, kProductName);
    return true;
}

bool KxUniClient::getVendorString(char* text)
{
    writeText(text, kNameBufferSize, kVendorName);
    return true;
}

bool KxUniClient::getProductString(char* text)
{
    return getEffectName(text);
}

VstInt32 KxUniClient::getVendorVersion()
{
    return kVendorVersion;
}

VstIntPtr KxUniClient::vendorSpecific(VstInt32 index, VstIntPtr value, void*, float opt)
{
    // Both codes must match before opt is used. The result is 0 either way, so the caller cannot
    // tell from it whether the request was taken.
    if (index == kVstFourCC('P', 'r', 'e', 'S') && value == kVstFourCC('A', 'e', 'C', 's'))
        productEditor->forceDpi(opt);
    return 0;
}

VstInt32 KxUniClient::canDo(const char* text)
{
    if (!text)
        return -1;
    struct Answer
    {
        const char* text;
        VstInt32 answer;
    };
    static const Answer kAnswers[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"sendVstMidiEvent", 0},
        {"sendVstEvent", 0},     {"receiveVstTimeInfo", 1},
    };
    for (const Answer& a : kAnswers)
        if (std::strcmp(text, a.text) == 0)
            return a.answer;
    // This answer depends on whether the editor has an aboutView at the moment of asking, so it
    // cannot sit in the static table.
    if (std::strcmp(text, "hasAboutScreen") == 0)
        return productEditor->aboutView ? 1 : 0;
    return -1;
}

int KxUniClient::Kx_notify(Kx_Notify_Event)
{
    return 0;
}

KxSystemInfo* KxUniClient::getSysInfo()
{
    return &systemInfo;
}
