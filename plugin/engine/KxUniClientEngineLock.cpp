#include "KxUniClient.h"

#include <unistd.h>

// Both sides store their own flag before they look at the other's, in one total order, so
// at most one of them can be inside the engine at any moment.

bool KxUniClient::lockEngine(int maxPolls)
{
    guiLockRequest.store(true);
    for (int polls = 0; audioBusy.load(); ++polls) {
        if (maxPolls >= 0 && polls >= maxPolls) {
            guiLockRequest.store(false);
            return false;
        }
        usleep(1000);
    }
    return true;
}

void KxUniClient::unlockEngine()
{
    // Whatever the holder changed, the engine takes as news.
    noteEngineEdit();
    guiLockRequest.store(false);
}

bool KxUniClient::enterEngine()
{
    audioBusy.store(true);
    if (guiLockRequest.load()) {
        audioBusy.store(false);
        return false;
    }
    return true;
}

void KxUniClient::leaveEngine()
{
    audioBusy.store(false);
}

// The same order against the editor's export: the host's side stores its busy flag, then looks
// at the export flag again, while the export raises its flag, then waits for the busy flag.
bool KxUniClient::hostEnters(bool& token)
{
    if (exportRunning.load())
        return false;
    token = hostBusy.exchange(true);
    if (exportRunning.load()) {
        hostBusy.store(token);
        return false;
    }
    return true;
}

void KxUniClient::hostLeaves(bool token)
{
    hostBusy.store(token);
}
