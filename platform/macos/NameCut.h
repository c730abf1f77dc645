// Names made from other names (a new file beside the one it replaces) must fit where
// the original does: the system takes a file name of at most so many bytes, and a name
// cut to that length must still be text, so the cut falls between two characters.
#pragma once

#include <cstddef>
#include <string>

namespace macos {

// [any thread] text cut to at most size bytes, never inside a UTF-8 character: the
// bytes of a character that does not fit whole are all left out.
std::string cutAtCharacter(std::string text, std::size_t size);

// [any thread] ".NAME" + mark + tail, hidden beside NAME (a file name, no folder), within
// `longest` bytes: a long NAME gives up the end of its stem (its extension too, past
// that), so that any name a folder takes has a new file beside it.
std::string hiddenNameBeside(const std::string& name, std::size_t longest, const std::string& mark,
                             const std::string& tail);

// [any thread] The longest file name the folder open as `folder` takes (never more than
// the system's NAME_MAX).
std::size_t longestNameIn(int folder);

} // namespace macos
