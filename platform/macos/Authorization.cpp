/*
 * Hands out authorization references, lets them gain the admin right through a password dialog,
 * and launches tools for those that hold it. The state that links the calls sits in the reference:
 * a request sets its admin flag, a launch demands that flag and stores the tool's pid, and waiting
 * or freeing reaps that pid. The denial switch and the count of live references are shared by the
 * whole process. The usual order is create, copy rights, execute, wait, free.
 */
#include "Authorization.h"

#include "CFUserNotification.h"
#include "NSTask.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

struct AuthorizationOpaqueRef {
    bool admin = false;
    pid_t lastTool = 0;
    // Exit status used when the launcher gave no positive pid to wait for; -1 means there is none.
    int lastImmediateStatus = -1;
};

namespace {

// Read only after the dialog was answered with OK, so a reference that already holds the right
// keeps it when this turns true.
std::atomic<bool> deniedByPolicy{false};
std::atomic<int> liveCount{0};

bool asksForAdmin(const AuthorizationRights* rights) {
    if (rights == nullptr) return false;
    for (uint32_t i = 0; i < rights->count; ++i)
        if (rights->items[i].name != nullptr && std::strcmp(rights->items[i].name, kAuthorizationRightExecute) == 0)
            return true;
    return false;
}

} // namespace

OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                             AuthorizationFlags flags, AuthorizationRef* authorization) {
    if (authorization == nullptr) return errAuthorizationInvalidRef;
    auto* ref = new AuthorizationOpaqueRef;
    // The reference is stored and counted before any rights are asked for, so the caller has one
    // to free even when the request below fails.
    liveCount.fetch_add(1, std::memory_order_relaxed);
    *authorization = ref;
    if (rights != nullptr && rights->count > 0)
        return AuthorizationCopyRights(ref, rights, environment, flags, nullptr);
    return errAuthorizationSuccess;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment*, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights) {
    if (authorizedRights != nullptr) *authorizedRights = nullptr;
    if (authorization == nullptr) return errAuthorizationInvalidRef;
    // Other rights, or an empty or null set, succeed without a dialog and leave the admin flag as
    // it was.
    if (!asksForAdmin(rights)) return errAuthorizationSuccess;
    if (authorization->admin) return errAuthorizationSuccess;
    if (!(flags & kAuthorizationFlagInteractionAllowed)) return errAuthorizationInteractionNotAllowed;
    // Preset to Cancel, so a response left unwritten counts as a refusal.
    unsigned long response = kCFUserNotificationCancelResponse;
    const int shown = CFUserNotificationDisplayAlert(
        0, kCFUserNotificationCautionAlertLevel, "An application wants to make changes.",
        "Enter an administrator's password to allow this.", "OK", "Cancel", nullptr, &response);
    if (shown != 0) return errAuthorizationInteractionNotAllowed;
    if (response != kCFUserNotificationDefaultResponse) return errAuthorizationCanceled;
    if (deniedByPolicy.load(std::memory_order_relaxed)) return errAuthorizationDenied;
    // The grant outlives this call only with the extend flag: flags 3 (1 + 2) set admin, while
    // flags 1 return success but a later launch still answers errAuthorizationDenied.
    if (flags & kAuthorizationFlagExtendRights) authorization->admin = true;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options, char* const* arguments,
                                            FILE** communicationsPipe) {
    return kxmac::executeWithPrivilegesIn(-1, authorization, pathToTool, options, arguments, communicationsPipe);
}

OSStatus kxmac::executeWithPrivilegesIn(int folder, AuthorizationRef authorization, const char* pathToTool,
                                        AuthorizationFlags, char* const* arguments, FILE** communicationsPipe) {
    if (communicationsPipe != nullptr) *communicationsPipe = nullptr;
    if (authorization == nullptr) return errAuthorizationInvalidRef;
    if (!authorization->admin) return errAuthorizationDenied;
    if (pathToTool == nullptr || pathToTool[0] != '/') return errAuthorizationToolExecuteFailure;
    std::vector<std::string> argv{pathToTool};
    for (char* const* a = arguments; a != nullptr && *a != nullptr; ++a) argv.emplace_back(*a);
    int immediate = -1;
    const pid_t pid = kxmac::launchTool(argv, true, communicationsPipe, &immediate, folder);
    // A pid of 0 counts as started; its status is then the immediate one. A failed launch returns
    // before the earlier tool's pid is touched, so that tool can still be waited for.
    if (pid < 0) return errAuthorizationToolExecuteFailure;
    // An earlier tool nobody waited for is reaped now.
    if (authorization->lastTool > 0) kxmac::waitForTool(authorization->lastTool);
    authorization->lastTool = pid;
    authorization->lastImmediateStatus = immediate;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags) {
    if (authorization == nullptr) return errAuthorizationInvalidRef;
    if (authorization->lastTool > 0) kxmac::waitForTool(authorization->lastTool);
    delete authorization;
    liveCount.fetch_sub(1, std::memory_order_relaxed);
    return errAuthorizationSuccess;
}

namespace kxmac {

int waitForPrivilegedTool(AuthorizationRef authorization) {
    if (authorization == nullptr) return -1;
    int status = authorization->lastImmediateStatus;
    if (authorization->lastTool > 0) status = waitForTool(authorization->lastTool);
    // Clearing both fields makes a second call return -1 and keeps AuthorizationFree from waiting
    // for the same pid again.
    authorization->lastTool = 0;
    authorization->lastImmediateStatus = -1;
    return status;
}

void setAuthorizationDenied(bool denied) { deniedByPolicy.store(denied, std::memory_order_relaxed); }

int liveAuthorizations() { return liveCount.load(std::memory_order_relaxed); }

} // namespace kxmac
