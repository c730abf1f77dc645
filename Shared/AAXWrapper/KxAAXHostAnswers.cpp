/*
 * Answers some host callback opcodes from constants alone, with handled telling the caller whether
 * a 0 is a real answer or an opcode left to it.
 */
#include "KxAAXHostAnswers.h"

#include <cstring>

namespace KxAAXHostAnswers {

namespace {

VstIntPtr writeText(void* ptr, const char* text) {
    if (ptr == nullptr) {
        return 0;
    }
    // The added 1 copies the terminator, so "Pro Tools" needs 10 bytes; no size is passed, so the
    // caller's buffer must have that room.
    std::memcpy(ptr, text, std::strlen(text) + 1);
    return 1;
}

} // namespace

VstIntPtr answer(VstInt32 opcode, void* ptr, bool& handled) {
    handled = true;
    switch (opcode) {
    case audioMasterVersion:
        return kVersion;
    case audioMasterGetVendorString:
        return writeText(ptr, kVendor);
    case audioMasterGetProductString:
        return writeText(ptr, kProduct);
    case audioMasterCanDo: {
        if (ptr == nullptr) {
            return 0;
        }
        const char* text = static_cast<const char*>(ptr);
        for (const char* known : {"sendVstMidiEvent", "receiveVstMidiEvent", "sizeWindow"}) {
            if (std::strcmp(text, known) == 0) {
                return 1;
            }
        }
        return 0;
    }
    default:
        handled = false;
        return 0;
    }
}

} // namespace KxAAXHostAnswers
