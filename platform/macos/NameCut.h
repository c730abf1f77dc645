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

} // namespace macos
