// Authorization: administrator rights for one run of a program, and tools
// started with them. The password dialog is a question of the notices
// stand-in (CFUserNotification.h): recorded, answered by the test's policy,
// and Cancel when no policy answers. A granted request can still be denied
// (the user is no administrator) through setAuthorizationDenied. Tools
// started with privileges go through the launcher of NSTask.h, recorded as
// privileged: an argument vector, never a shell.
#pragma once

#include <cstdint>
#include <cstdio>

typedef int32_t OSStatus;
typedef uint32_t AuthorizationFlags;

enum : OSStatus {
    errAuthorizationSuccess = 0,
    errAuthorizationInvalidRef = -60002,
    errAuthorizationDenied = -60005,
    errAuthorizationCanceled = -60006,
    errAuthorizationInteractionNotAllowed = -60007,
    errAuthorizationToolExecuteFailure = -60031,
};

enum : AuthorizationFlags {
    kAuthorizationFlagDefaults = 0,
    kAuthorizationFlagInteractionAllowed = 1,
    kAuthorizationFlagExtendRights = 2,
    kAuthorizationFlagPartialRights = 4,
    kAuthorizationFlagDestroyRights = 8,
    kAuthorizationFlagPreAuthorize = 16,
};

struct AuthorizationOpaqueRef;
typedef AuthorizationOpaqueRef* AuthorizationRef;

struct AuthorizationItem {
    const char* name;
    size_t valueLength;
    void* value;
    uint32_t flags;
};
struct AuthorizationItemSet {
    uint32_t count;
    AuthorizationItem* items;
};
typedef AuthorizationItemSet AuthorizationRights;
typedef AuthorizationItemSet AuthorizationEnvironment;

#define kAuthorizationRightExecute "system.privilege.admin"

// [main thread] A new reference in *authorization; with rights given, they are
// asked for at once as AuthorizationCopyRights does.
OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                             AuthorizationFlags flags, AuthorizationRef* authorization);
// [main thread] Asks for the rights: a right held already is granted again
// without a dialog while the reference lives; otherwise, with interaction
// allowed, the password dialog asks. Success, Canceled (Cancel, no answer),
// Denied, or InteractionNotAllowed (no dialog may or can be shown).
// *authorizedRights is never filled (callers here pass null).
OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights);
// [main thread] Starts the tool with the arguments (null-terminated) and the
// rights of "system.privilege.admin", which the reference must hold. With a
// pipe given, it receives the tool's output; it reads to its end when the tool
// ends, and kxmac::waitForPrivilegedTool then gives the exit status.
OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options, char* const* arguments,
                                            FILE** communicationsPipe);
// [main thread]
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

namespace kxmac {

// [main thread] AuthorizationExecuteWithPrivileges with the tool started in
// the folder the descriptor `folder` holds open (entered in the new process,
// as NSTask's currentDirectoryDescriptor does), so that no path to it is
// looked up again; -1 starts it where the caller is.
OSStatus executeWithPrivilegesIn(int folder, AuthorizationRef authorization, const char* pathToTool,
                                 AuthorizationFlags options, char* const* arguments, FILE** communicationsPipe);
// [main thread] Waits for the last tool this reference started and answers its
// exit status (the system gives it through wait() on its helper); -1 when none.
int waitForPrivilegedTool(AuthorizationRef authorization);
// [any thread, tests] While true, a request the dialog granted is denied.
void setAuthorizationDenied(bool denied);
// [any thread, tests] References alive now.
int liveAuthorizations();

} // namespace kxmac
