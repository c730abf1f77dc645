// The library's access to the host services handed over at startup: assertion
// failures of the effect's code are reported to the host (and dropped when no
// host is there).
#pragma once

#include "AAX.h"

class AAX_IACFHostServices;

class AAX_CHostServices {
public:
    // [main thread] set by startup, cleared by shutdown.
    static void Set(AAX_IACFHostServices* services);
    static AAX_IACFHostServices* Get();

    // [any thread] answers the host's result, or AAX_ERROR_NULL_OBJECT when no
    // host is there.
    static AAX_Result HandleAssertFailure(const char* file, std::int32_t line, const char* note,
                                          std::int32_t flags);
};
