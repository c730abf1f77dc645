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
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace hostsim {
namespace {

namespace fs = std::filesystem;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// The place a path names once links and dots are resolved, whether it exists yet or not.
fs::path place(const std::string& path) {
    std::error_code failed;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(writtenPath(path), failed), failed);
    return failed ? fs::path() : resolved;
}

// A folder as the system knows it, by whatever name it is reached.
using FolderId = std::pair<dev_t, ino_t>;

// The folder at `path` (links followed); none for anything else.
FolderId folderId(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return {0, 0};
    }
    return {status.st_dev, status.st_ino};
}

// A folder and every folder inside it, links followed and mounts crossed, each once.
// A tree past kMostFolders is not walked further: what lies below the folders found is
// still theirs (insideFolder looks along the real folders above a path).
std::set<FolderId> foldersWithin(const std::string& folder) {
    constexpr std::size_t kMostFolders = 4096;
    std::set<FolderId> found;
    std::vector<fs::path> waiting = {fs::path(folder)};
    while (!waiting.empty() && found.size() < kMostFolders) {
        const fs::path at = waiting.back();
        waiting.pop_back();
        const FolderId id = folderId(at);
        if (id == FolderId{0, 0} || !found.insert(id).second) {
            continue;
        }
        std::error_code code;
        for (fs::directory_iterator entry(at, code), end; !code && entry != end; entry.increment(code)) {
            std::error_code kind;
            if (entry->is_directory(kind) && !kind) {
                waiting.push_back(entry->path());
            }
        }
    }
    return found;
}

// The real path of the nearest of `path` and the folders it is spelt in that stands:
// where a file at `path` would be made, or the folder its missing folders would be made
// in. Empty when nothing along it can be looked up.
fs::path nearestStanding(const fs::path& path) {
    for (fs::path at = path;; at = at.parent_path()) {
        std::error_code code;
        const fs::path real = fs::canonical(at.empty() ? fs::path(".") : at, code);
        if (!code) {
            return real;
        }
        if (at.empty() || at == at.parent_path()) {
            return {};
        }
    }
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

bool writeAll(int descriptor, const void* data, std::size_t size) {
    const auto* at = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t done = ::write(descriptor, at, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        at += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool replaceFile(const std::string& path, const HsFileWriter& write, std::string* error) {
    HsPendingFile file(path);
    return file.fill(write, error) && file.commit(error);
}

HsFileWriter pngWriter(cairo_surface_t* surface) {
    return [surface](int descriptor, std::string* reason) {
        PngStream stream{descriptor};
        const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writePngBytes, &stream);
        if (status != CAIRO_STATUS_SUCCESS) {
            *reason = stream.error != 0 ? std::strerror(stream.error) : cairo_status_to_string(status);
        }
        return status == CAIRO_STATUS_SUCCESS;
    };
}

HsFileWriter bytesWriter(const std::vector<unsigned char>& bytes) {
    return [&bytes](int descriptor, std::string* reason) {
        if (!writeAll(descriptor, bytes.data(), bytes.size())) {
            *reason = std::strerror(errno);
            return false;
        }
        return true;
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
    // A name the system cannot look up (a path longer than it takes, a folder closed to
    // this user) is refused with the system's reason; one that is not there yet is what
    // an output is written to.
    const auto unreachable = [](const std::error_code& code) {
        return code && code != std::errc::no_such_file_or_directory && code != std::errc::not_a_directory;
    };
    std::error_code code;
    const fs::path target(writtenPath(path));
    const fs::file_status status = fs::status(target, code);
    if (unreachable(code)) {
        setError(error, "cannot write " + path + ": " + code.message());
        return false;
    }
    if (fs::is_directory(status)) {
        setError(error, "cannot write " + path + ": it is a folder");
        return false;
    }
    if (isSpecialFile(path)) {
        setError(error, "cannot write " + path + ": it is not a regular file");
        return false;
    }
    const fs::path folder = target.parent_path().empty() ? "." : target.parent_path();
    if (!fs::is_directory(folder, code)) {
        setError(error, "cannot write " + path + ": " +
                            (unreachable(code) ? code.message() : "no such folder " + folder.string()));
        return false;
    }
    // The write goes through a new file beside the target: try making one.
    return HsPendingFile(path).trial(error);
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
    if (std::mismatch(root.begin(), rootEnd, file.begin(), file.end()).first == rootEnd) {
        return true;
    }
    // The file itself by another name (a hard link to a library kept as a place).
    std::error_code code;
    if (fs::equivalent(file, root, code) && !code) {
        return true;
    }
    // The folder the file would be made in as the system reaches it (its links followed,
    // a folder mounted at another name) is one of `folder`'s, or lies in one.
    const std::set<FolderId> folders = foldersWithin(folder);
    for (fs::path at = nearestStanding(writtenPath(path)); !at.empty(); at = at.parent_path()) {
        if (folders.count(folderId(at)) != 0) {
            return true;
        }
        if (at == at.parent_path()) {
            break;
        }
    }
    return false;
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
