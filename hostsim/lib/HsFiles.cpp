#include "HsFiles.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace hostsim {
namespace {

namespace fs = std::filesystem;

// More links in a row than this is a loop (the system's own limit).
constexpr int kMostLinks = 40;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// A name beside the target, unique to this process.
std::string temporaryBeside(const std::string& target) {
    const fs::path path(target);
    std::string name = ".";
    name.append(path.filename().string()).append(".hostsim-").append(std::to_string(getpid()));
    return (path.parent_path() / name).string();
}

// The place a path names once links and dots are resolved, whether it exists yet or not.
fs::path place(const std::string& path) {
    std::error_code failed;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(writtenPath(path), failed), failed);
    return failed ? fs::path() : resolved;
}

// Writes all `size` bytes; false, with errno set, when the system refuses.
bool writeAll(int descriptor, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(descriptor, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// A new file at `path` (never one that is there already, nor through a link), filled
// by `fill` through its descriptor; false, with the system's words, when any step fails.
bool writeNewFile(const std::string& path, const std::function<bool(int descriptor)>& fill, std::string* reason) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    bool written = fill(descriptor);
    int cause = written ? 0 : errno;
    if (::close(descriptor) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (!written && reason->empty()) {
        *reason = std::strerror(cause);
    }
    return written;
}

// Where cairo's PNG writer sends its bytes, and the system's error when a write fails.
struct PngStream {
    int descriptor = -1;
    int error = 0;
};

extern "C" cairo_status_t writePngBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* stream = static_cast<PngStream*>(closure);
    if (!writeAll(stream->descriptor, data, length)) {
        stream->error = errno;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::string writtenPath(const std::string& path) {
    fs::path at(path);
    for (int hop = 0; hop < kMostLinks; ++hop) {
        std::error_code code;
        if (!fs::is_symlink(fs::symlink_status(at, code)) || code) {
            break;
        }
        const fs::path target = fs::read_symlink(at, code);
        if (code) {
            break;
        }
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at.string();
}

HsPendingFile::HsPendingFile(const std::string& path)
    : mPath(path), mTarget(writtenPath(path)), mTemporary(temporaryBeside(mTarget)), mName(mTemporary) {}

HsPendingFile::~HsPendingFile() {
    if (!mCommitted) {
        removeTemporary();
    }
}

void HsPendingFile::removeTemporary() {
    std::error_code ignored;
    fs::remove(mTemporary, ignored);
    mName.release();
}

bool HsPendingFile::fill(const HsFileWriter& write, std::string* error) {
    std::string reason;
    if (!mName.registered()) {
        reason = "more than " + std::to_string(kMostTemporaries) + " files would be written at once";
    } else if (write(mTemporary, &reason)) {
        return true;
    }
    removeTemporary();
    setError(error, failure(reason));
    return false;
}

std::string HsPendingFile::failure(const std::string& reason) const {
    return "cannot write " + mPath + (reason.empty() ? std::string() : ": " + reason);
}

bool HsPendingFile::commit(std::string* error) {
    // The check before the run may be long past: whatever stands at the name now is
    // replaced only when it is a regular file.
    struct stat now {};
    if (::lstat(mTarget.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        removeTemporary();
        setError(error, failure("it is not a regular file"));
        return false;
    }
    std::error_code code;
    fs::rename(mTemporary, mTarget, code);
    if (code) {
        removeTemporary();
        setError(error, failure(code.message()));
        return false;
    }
    mCommitted = true;
    mName.release();
    return true;
}

bool replaceFile(const std::string& path, const HsFileWriter& write, std::string* error) {
    HsPendingFile file(path);
    return file.fill(write, error) && file.commit(error);
}

HsFileWriter pngWriter(cairo_surface_t* surface) {
    return [surface](const std::string& temporary, std::string* reason) {
        return writeNewFile(
            temporary,
            [surface, reason](int descriptor) {
                PngStream stream{descriptor};
                const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writePngBytes, &stream);
                if (status != CAIRO_STATUS_SUCCESS) {
                    *reason = stream.error != 0 ? std::strerror(stream.error) : cairo_status_to_string(status);
                }
                return status == CAIRO_STATUS_SUCCESS;
            },
            reason);
    };
}

HsFileWriter bytesWriter(const std::vector<unsigned char>& bytes) {
    return [&bytes](const std::string& temporary, std::string* reason) {
        return writeNewFile(
            temporary, [&bytes](int descriptor) { return writeAll(descriptor, bytes.data(), bytes.size()); }, reason);
    };
}

bool writePngFile(const std::string& path, cairo_surface_t* surface, std::string* error) {
    return replaceFile(path, pngWriter(surface), error);
}

bool isSpecialFile(const std::string& path) {
    std::error_code code;
    const fs::file_status status = fs::status(writtenPath(path), code);
    return !code && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

bool checkWritable(const std::string& path, std::string* error) {
    std::error_code code;
    const fs::path target(writtenPath(path));
    if (fs::is_directory(target, code)) {
        setError(error, "cannot write " + path + ": it is a folder");
        return false;
    }
    if (isSpecialFile(path)) {
        setError(error, "cannot write " + path + ": it is not a regular file");
        return false;
    }
    const fs::path folder = target.parent_path().empty() ? "." : target.parent_path();
    if (!fs::is_directory(folder, code)) {
        setError(error, "cannot write " + path + ": no such folder " + folder.string());
        return false;
    }
    // The write goes through a new file beside the target: try making one.
    const std::string probe = temporaryBeside(target.string());
    HsTemporaryName name(probe);
    std::FILE* file = std::fopen(probe.c_str(), "wbx");
    if (file == nullptr) {
        setError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    std::fclose(file);
    fs::remove(probe, code);
    return true;
}

bool hasExtension(const std::string& path, const std::vector<std::string>& extensions) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code code;
    if (fs::equivalent(a, b, code) && !code) {
        return true;
    }
    const fs::path first = place(a);
    return !first.empty() && first == place(b);
}

bool insideFolder(const std::string& path, const std::string& folder) {
    const fs::path file = place(path), root = place(folder);
    if (file.empty() || root.empty()) {
        return false;
    }
    const auto rootEnd = std::find_if(root.begin(), root.end(), [](const fs::path& part) { return part.empty(); });
    return std::mismatch(root.begin(), rootEnd, file.begin(), file.end()).first == rootEnd;
}

bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error) {
    return replaceFile(path, bytesWriter(bytes), error);
}

bool readFileBytes(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
                   std::string* error) {
    std::error_code code;
    if (!fs::exists(path, code)) {
        setError(error, "no such file: " + path);
        return false;
    }
    if (!fs::is_regular_file(path, code)) {
        setError(error, path + " is not a file");
        return false;
    }
    const auto size = fs::file_size(path, code);
    if (code || size > limit) {
        setError(error, code ? "cannot read " + path : path + " is too large (" + std::to_string(size) + " bytes)");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> read(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size()))) {
        setError(error, "cannot read " + path);
        return false;
    }
    bytes = std::move(read);
    return true;
}

} // namespace hostsim
