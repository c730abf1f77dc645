// Runs one dialog of a VST 2 file-select record through the kit's file
// selector and copies the chosen path back into the record. Created on the
// stack for one dialog; it is also the delegate the kit notifies at its end.
#pragma once

#include "CBaseObject.h"

#include <cstddef>

struct VstFileSelect;

class NewMacFileSelector : public CBaseObject {
public:
    // Room of a record's return-path buffer (the system's path limit).
    static constexpr size_t kReturnPathCapacity = 1024;

    // [main thread] 1 when a path was chosen and copied into the record's
    // returnPath (which holds kReturnPathCapacity bytes), else 0. A chosen
    // path that does not fit counts as no choice and changes nothing.
    int run(VstFileSelect* request, const char* defaultName, void* unused);

    // [main thread] Accepts the kit's select-end message; always 1.
    CMessageResult notify(CBaseObject* sender, const char* message) override;
};
