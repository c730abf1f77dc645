#include "NameCut.h"

namespace macos {

std::string cutAtCharacter(std::string text, std::size_t size) {
    if (text.size() > size) {
        // A continuation byte (10xxxxxx) at the cut belongs to the character before it.
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
            --size;
        }
        text.resize(size);
    }
    return text;
}

} // namespace macos
