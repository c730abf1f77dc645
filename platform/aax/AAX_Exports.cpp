/*
 * Forwards the host's calls to AAX_CBundle inside AAX_CallGuarded, so no C++ exception leaves
 * through the C interface. The version query needs no bundle and answers a constant directly.
 */
#include "AAX_Exports.h"

#include "AAX_CBundle.h"
#include "AAX_CException.h"

AAX_Result ACFStartup(AAX_IACFHostServices* host) {
    // The guard answers a thrown AAX_CException with its own code, a failed allocation with the
    // out-of-memory code and anything else with the unknown-exception code.
    return AAX_CallGuarded([&] { return AAX_CBundle::Startup(host); });
}

AAX_Result ACFShutdown() {
    return AAX_CallGuarded([&] { return AAX_CBundle::Shutdown(); });
}

AAX_Result ACFGetSDKVersion(std::uint64_t* version) {
    if (version == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *version = kAAX_SDK_Version;
    return AAX_SUCCESS;
}

AAX_Result ACFRegisterPlugin(AAX_IACFDescriptionSink* sink, std::int32_t* effectCount) {
    return AAX_CallGuarded([&] { return AAX_CBundle::RegisterPlugin(sink, effectCount); });
}

AAX_Result ACFRegisterComponent(std::int32_t effectIndex, AAX_IACFDescriptionSink* sink) {
    return AAX_CallGuarded([&] { return AAX_CBundle::RegisterComponent(effectIndex, sink); });
}

AAX_Result ACFGetClassFactory(std::int32_t effectIndex, AAX_IACFClassFactory** factory) {
    return AAX_CallGuarded([&] { return AAX_CBundle::GetClassFactory(effectIndex, factory); });
}

AAX_Result ACFCanUnloadNow() {
    return AAX_CallGuarded([] { return AAX_CBundle::CanUnloadNow(); });
}
