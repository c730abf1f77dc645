// A folder of one test's or benchmark's own in the system's temporary folder (TMPDIR where
// it is set, else /tmp), under a name no one can foresee, removed with everything in it
// when it ends. Made as a function's static, it lasts the whole run and goes at its end,
// also where a benchmark or a test program calls exit before main returns.
//
//   kxtest::ScratchFolder folder("kx-pictures");
//   write(folder.file("strip.png"));
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kxtest {

class ScratchFolder {
public:
    // [any thread] Makes "<temporary folder>/<tag>-XXXXXX"; throws when it cannot.
    explicit ScratchFolder(const std::string& tag) {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder " + pattern);
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// [tests] Names `folder` as the system's temporary folder (TMPDIR) while it lives, for a
// test of what is left there; the name before comes back at its end.
class TemporaryFolderNamed {
public:
    explicit TemporaryFolderNamed(const std::string& folder) {
        if (const char* now = std::getenv("TMPDIR")) before_ = now;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderNamed() {
        if (before_) {
            ::setenv("TMPDIR", before_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TemporaryFolderNamed(const TemporaryFolderNamed&) = delete;
    TemporaryFolderNamed& operator=(const TemporaryFolderNamed&) = delete;

private:
    std::optional<std::string> before_;
};

} // namespace kxtest
