#include "NameCut.h"

#include <climits>
#include <unistd.h>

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

std::string hiddenNameBeside(const std::string& name, std::size_t longest, const std::string& mark,
                             const std::string& tail) {
    const std::string suffix = mark + tail;
    const std::size_t room = longest > 1 + suffix.size() ? longest - 1 - suffix.size() : 0;
    // The extension is what follows the last dot that does not begin the name.
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && name != "..";
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    const std::string kept = extension.size() <= room ? cutAtCharacter(stem, room - extension.size()) + extension
                                                      : cutAtCharacter(stem + extension, room);
    return "." + kept + suffix;
}

std::size_t longestNameIn(int folder) {
    const long most = ::fpathconf(folder, _PC_NAME_MAX);
    return most > 0 && most < NAME_MAX ? static_cast<std::size_t>(most) : NAME_MAX;
}

} // namespace macos
