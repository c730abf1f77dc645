// The temporary files of a run, known to a handler of SIGINT, SIGTERM and SIGHUP:
// a render stopped by one of them removes every temporary file it made, then ends
// as the signal would have ended it (exit status 128 + the signal's number), with
// the files it would have replaced as they were. The names are kept in a table of
// fixed size that the handler reads without allocating or locking, and the handler
// calls nothing but unlink, sigaction and raise.
#pragma once

#include <string>

namespace hostsim {

// The most temporary files a run holds at once.
constexpr int kMostTemporaries = 256;

// A name registered as a temporary file for as long as this lives. Register the name
// before the file is made, and let it go once the file is renamed or removed: a signal
// in between removes a file that is not there, which does no harm.
class HsTemporaryName {
public:
    // [main thread] Installs the handler for each signal whose action is the default (a
    // signal the program ignores stays ignored).
    explicit HsTemporaryName(const std::string& path);
    ~HsTemporaryName();
    HsTemporaryName(const HsTemporaryName&) = delete;
    HsTemporaryName& operator=(const HsTemporaryName&) = delete;

    // False when the table was full or the path too long: make no file under it then.
    bool registered() const { return mSlot >= 0; }
    // [main thread] The file is renamed or removed: the handler leaves the name alone.
    void release();

private:
    int mSlot = -1;
};

} // namespace hostsim
