// The instrument's sample files: import of a folder of WAV files named after
// their root keys, export of every sample and reloading them by name.
#include "KxRompler.h"

#include "KxFolderScan.h"
#include "KxPlainName.h"

#include <algorithm>

namespace {

struct CharToAdd {
    char c;
    int add;
};

// Note names (German "h" for B, "#" raising by one) and octave digits.
constexpr CharToAdd adds[] = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5}, {'g', 7}, {'a', 9}, {'h', 11}, {'#', 1}};
constexpr CharToAdd addsoct[] = {{'0', 12}, {'1', 24}, {'2', 36}, {'3', 48}, {'4', 60},
                                 {'5', 72}, {'6', 84}, {'7', 96}, {'8', 108}, {'9', 120}};

template <size_t N>
int getValFor(char c, const CharToAdd (&table)[N]) {
    for (const CharToAdd& e : table)
        if (e.c == c) return e.add;
    return 0;
}

// The root key a file name ends in: "…c#3" 49, "…_a-1" 9; characters that name no
// note add nothing.
int rootKeyOf(const std::string& fileName) {
    std::string base = fileName.substr(fileName.find_last_of("/\\") + 1);
    base = base.substr(0, base.find('.'));
    const long n = static_cast<long>(base.size());
    auto at = [&](long i) { return i >= 0 && i < n ? base[static_cast<size_t>(i)] : '\0'; };
    int octave = 0;
    long p = n - 2;
    if (at(n - 2) == '-') p = n - 3;
    else octave = getValFor(at(n - 1), addsoct);
    return octave + getValFor(at(p), adds) + getValFor(at(p - 1), adds);
}

bool endsInWav(const std::string& s) {
    if (s.size() < 3) return false;
    const std::string tail = s.substr(s.size() - 2);
    return tail == "av" || tail == "AV";
}

} // namespace

void KxRompler::importByRootkeyName(const char* folder) {
    if (folder == nullptr) return;
    std::vector<std::string> names;
    Kx_ScanFolder(folder, names, kKxFolderFiles);
    // The folder's listing order is the file system's; zones follow the names.
    std::sort(names.begin(), names.end());
    for (const std::string& fileName : names) {
        const std::string full = std::string(folder) + fileName;
        if (!endsInWav(full)) continue;
        const int key = rootKeyOf(full);
        addZone(key, key, full.c_str());
    }
}

void KxRompler::extractFiles(const char* folder) {
    for (KxSampleZone* z : zones) z->sample.save(folder);
}

void KxRompler::reaload(const char* folder, std::string& errors) {
    std::string base = folder != nullptr ? folder : "";
    if (base.empty() || base.back() != '/') base += '/';
    for (KxSampleZone* z : zones) {
        // A name stored in a ROM file is looked up only as a plain file name.
        const bool plain = isPlainPathComponent(z->sample.name);
        std::string tried;
        bool loaded = false;
        for (const char* extension : {".wav", ".Wav", ".WAV"}) {
            tried = base + z->sample.name + extension;
            if (plain && z->sample.load(tried.c_str())) {
                loaded = true;
                break;
            }
        }
        if (!loaded) errors += tried + "\n";
    }
}
