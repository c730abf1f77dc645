// The files hostsim reads and writes, whatever they hold: the one rule every
// output follows, and whole files of bytes. An output goes to a new file beside
// the file it replaces, renamed over it only once complete (HsPendingFile.h), so
// that a failed write leaves the old file as it was. An output that is a symbolic
// link is written through: the file it leads to is replaced and the link stays.
// Only a regular file is ever replaced: a named pipe, a device or a socket at an
// output's name (after its links) is refused.
#pragma once

#include "HsPendingFile.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace hostsim {

// [main thread] Writes an output: `write` fills the new file through its descriptor
// (false, with the reason, when it cannot), which then replaces the file at
// writtenPath(path). False, with "cannot write PATH" and the reason, when any step
// fails; nothing is left behind then.
bool replaceFile(const std::string& path, const HsFileWriter& write, std::string* error);

// [any thread] Writes all `size` bytes, again after an interruption; false, with errno
// set, when the system refuses.
bool writeAll(int descriptor, const void* data, std::size_t size);

// What fills a file with a PNG of the picture, or with the bytes (kept by reference).
HsFileWriter pngWriter(cairo_surface_t* surface);
HsFileWriter bytesWriter(const std::vector<unsigned char>& bytes);

// [main thread] The picture as a PNG output (replaceFile).
bool writePngFile(const std::string& path, cairo_surface_t* surface, std::string* error);

// [main thread] Whether an output can be made at `path` (the folder of the file it
// replaces exists and takes a new file; that file is not a folder, nor anything
// else but a regular file, and the user may write it). A path the system cannot look
// up (longer than it takes, through a folder closed to this user) and a file the user
// may not write are refused with the system's reason.
bool checkWritable(const std::string& path, std::string* error);
// [main thread] Whether something other than a regular file or a folder stands at
// `path` once its links are followed: a named pipe, a device, a socket.
bool isSpecialFile(const std::string& path);

// [main thread] Whether `path` ends in one of `extensions` (".png", any case).
bool hasExtension(const std::string& path, const std::vector<std::string>& extensions);

// [main thread] True when both paths name the same file, however spelled
// (relative, with "..", through links, hard links), whether it exists yet or not.
bool sameFile(const std::string& a, const std::string& b);
// [main thread] True when `path` names `folder` or a file anywhere inside it: by its
// name, or where the folder a file at `path` would be made in (the nearest that stands,
// links followed) is, by its device and inode, `folder` or any folder inside it (links
// followed, mounts crossed), or lies in one.
bool insideFolder(const std::string& path, const std::string& folder);

// [main thread] Writes bytes as an output (replaceFile).
bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);
// [main thread] At most `limit` bytes; false, with the reason, for a missing,
// unreadable or larger file.
bool readFileBytes(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
                   std::string* error);

} // namespace hostsim
