// Makes every file write beyond a size fail (EFBIG) while it lives, so that a
// test can see what a save does when the disk refuses its words.
//
//   {
//       kxtest::FileSizeLimit limit(4096);
//       EXPECT_FALSE(save(...));   // the previous file must still be there
//   }
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace kxtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace kxtest
