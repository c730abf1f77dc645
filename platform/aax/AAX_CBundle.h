// The library's process-wide state between startup and shutdown: the
// registered description, one class factory per effect, and the count of
// live instance handles that decides whether the plug-in may be unloaded.
// Behind the seven ACF entry functions.
#pragma once

#include "AAX.h"

class AAX_IACFHostServices;
class AAX_IACFDescriptionSink;
class AAX_IACFClassFactory;

class AAX_CBundle {
public:
    // [main thread] the entry functions' work; each may throw, the entry
    // functions catch.
    static AAX_Result Startup(AAX_IACFHostServices* host);
    static AAX_Result Shutdown();
    static AAX_Result RegisterPlugin(AAX_IACFDescriptionSink* sink, std::int32_t* effectCount);
    static AAX_Result RegisterComponent(std::int32_t effectIndex, AAX_IACFDescriptionSink* sink);
    static AAX_Result GetClassFactory(std::int32_t effectIndex, AAX_IACFClassFactory** factory);
    static AAX_Result CanUnloadNow();

    // [any thread] kept by the instance handles.
    static void ObjectCreated();
    static void ObjectDestroyed();
};
