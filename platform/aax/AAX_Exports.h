// The seven entry functions a plug-in's shared library exports to its host,
// and the description entry point the effect provides. The entry functions
// catch everything thrown inside the library and answer result codes.
#pragma once

#include "AAX.h"

class AAX_ICollection;
class AAX_IACFHostServices;
class AAX_IACFDescriptionSink;
class AAX_IACFClassFactory;

#define AAX_EXPORT extern "C" __attribute__((visibility("default")))

// [main thread] host services for the library's lifetime (may be null).
AAX_EXPORT AAX_Result ACFStartup(AAX_IACFHostServices* host);
// [main thread] forgets the description and the host; refused
// (AAX_ERROR_OBJECTS_ALIVE) while instance handles live.
AAX_EXPORT AAX_Result ACFShutdown();
AAX_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version);
// [main thread] describes the plug-in (once per startup): maker and package
// names to the sink (may be null), and the number of effects.
AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_IACFDescriptionSink* sink, std::int32_t* effectCount);
// [main thread] describes one effect to the sink.
AAX_EXPORT AAX_Result ACFRegisterComponent(std::int32_t effectIndex, AAX_IACFDescriptionSink* sink);
// [main thread] the class factory of one effect; it lives until shutdown.
AAX_EXPORT AAX_Result ACFGetClassFactory(std::int32_t effectIndex, AAX_IACFClassFactory** factory);
// [any thread] 0 when no instance handle lives.
AAX_EXPORT AAX_Result ACFCanUnloadNow();

// Provided by the effect: describes it into the collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

