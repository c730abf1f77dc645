// Services the host offers the whole library from startup to shutdown:
// reports of failed assertions in the effect's code. Implemented by the host.
#pragma once

#include "AAX.h"

class AAX_IACFHostServices {
public:
    // [any thread] flags bit 0: the failure was reported by the effect itself.
    virtual AAX_Result HandleAssertFailure(const char* file, std::int32_t line, const char* note,
                                           std::int32_t flags) = 0;

protected:
    ~AAX_IACFHostServices() = default;
};
