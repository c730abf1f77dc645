/*
 * Keeps the reported version in one atomic that setSystemVersion writes and both queries read.
 * Relaxed order is enough, as no other data is published through it.
 */
#include "Gestalt.h"

#include <atomic>

namespace {
std::atomic<SInt32> reportedVersion{kxmac::kDefaultSystemVersion};
}

OSErr Gestalt(OSType selector, SInt32* response) {
    if (selector != gestaltSystemVersion || response == nullptr) return gestaltUndefSelectorErr;
    *response = reportedVersion.load(std::memory_order_relaxed);
    return noErr;
}

namespace kxmac {

void setSystemVersion(SInt32 version) { reportedVersion.store(version, std::memory_order_relaxed); }

SInt32 systemVersion() { return reportedVersion.load(std::memory_order_relaxed); }

} // namespace kxmac
