/*
 * Keeps one process-wide pointer to the host's services in an atomic, so one thread can report an
 * assertion failure while another sets or clears the pointer.
 */
#include "AAX_CHostServices.h"

#include "AAX_IACFHostServices.h"

#include <atomic>

namespace {
std::atomic<AAX_IACFHostServices*> gServices{nullptr};
}

void AAX_CHostServices::Set(AAX_IACFHostServices* services) { gServices.store(services); }

AAX_IACFHostServices* AAX_CHostServices::Get() { return gServices.load(); }

AAX_Result AAX_CHostServices::HandleAssertFailure(const char* file, std::int32_t line, const char* note,
                                                 std::int32_t flags) {
    // Loaded once, so the null check and the call use the same pointer even if Set runs in
    // between.
    AAX_IACFHostServices* services = gServices.load();
    if (services == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    return services->HandleAssertFailure(file != nullptr ? file : "", line, note != nullptr ? note : "", flags);
}
