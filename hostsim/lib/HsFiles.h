// The files hostsim reads and writes, whatever they hold: the one rule every
// output follows, and whole files of bytes. An output goes to a new file beside
// the file it replaces, renamed over it only once complete, so that a failed
// write leaves the old file as it was. An output that is a symbolic link is
// written through: the file it leads to is replaced and the link stays. Only a
// regular file is ever replaced: a named pipe, a device or a socket at an output's
// name (after its links) is refused. The new files are registered with the handler
// that removes them when a signal stops the run (HsTemporaryName.h).
#pragma once

#include "HsTemporaryName.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace hostsim {

// [main thread] Fills a new file (the path it is given), false with the reason
// (the system's words) when it cannot.
using HsFileWriter = std::function<bool(const std::string& temporary, std::string* reason)>;

// [main thread] The file a write to `path` replaces: `path` with every symbolic
// link on its last component followed (a link to a file that does not exist yet
// leads to that file).
std::string writtenPath(const std::string& path);

// An output on its way: a new file beside the file it replaces (writtenPath), which
// commit() renames over it. Dropped before that, the new file is removed and the old
// one stays as it was. Several can be filled first and put in place together, so
// that a run that fails puts none of its outputs in place.
class HsPendingFile {
public:
    // [main thread]
    explicit HsPendingFile(const std::string& path);
    ~HsPendingFile();
    HsPendingFile(const HsPendingFile&) = delete;
    HsPendingFile& operator=(const HsPendingFile&) = delete;

    // The output's path as written.
    const std::string& path() const { return mPath; }
    // The new file to fill.
    const std::string& temporary() const { return mTemporary; }
    // [main thread] Fills the new file through `write`; false, with "cannot write PATH:
    // REASON", when it cannot, and the new file is removed then.
    bool fill(const HsFileWriter& write, std::string* error);
    // [main thread] Puts the new file in place, over a regular file or where none is;
    // false, with "cannot write PATH: ..." when it cannot (something other than a regular
    // file now stands there), and nothing is left behind then.
    bool commit(std::string* error);
    // [main thread] "cannot write PATH" and the reason, when there is one.
    std::string failure(const std::string& reason) const;

private:
    void removeTemporary();

    std::string mPath;
    std::string mTarget;
    std::string mTemporary;
    HsTemporaryName mName;
    bool mCommitted = false;
};

// [main thread] Writes an output: `write` fills the temporary file it is given
// (false, with the reason, when it cannot), which then replaces the file at
// writtenPath(path). False, with "cannot write PATH" and the reason, when any step
// fails; nothing is left behind then.
bool replaceFile(const std::string& path, const HsFileWriter& write, std::string* error);

// What fills a file with a PNG of the picture, or with the bytes (kept by reference).
HsFileWriter pngWriter(cairo_surface_t* surface);
HsFileWriter bytesWriter(const std::vector<unsigned char>& bytes);

// [main thread] The picture as a PNG output (replaceFile).
bool writePngFile(const std::string& path, cairo_surface_t* surface, std::string* error);

// [main thread] Whether an output can be made at `path` (the folder of the file it
// replaces exists and takes a new file; that file is not a folder, nor anything
// else but a regular file).
bool checkWritable(const std::string& path, std::string* error);
// [main thread] Whether something other than a regular file or a folder stands at
// `path` once its links are followed: a named pipe, a device, a socket.
bool isSpecialFile(const std::string& path);

// [main thread] Whether `path` ends in one of `extensions` (".png", any case).
bool hasExtension(const std::string& path, const std::vector<std::string>& extensions);

// [main thread] True when both paths name the same file, however spelled
// (relative, with "..", through links, hard links), whether it exists yet or not.
bool sameFile(const std::string& a, const std::string& b);
// [main thread] True when `path` names `folder` or a file anywhere inside it.
bool insideFolder(const std::string& path, const std::string& folder);

// [main thread] Writes bytes as an output (replaceFile).
bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);
// [main thread] At most `limit` bytes; false, with the reason, for a missing,
// unreadable or larger file.
bool readFileBytes(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
                   std::string* error);

} // namespace hostsim
