// Folder menus: filling a menu from a folder (one submenu per sub-folder),
// the chosen file's path, choices made by the owner, and stepping to the
// next, previous or a random preset file.
#include "KxOptionMenu.h"

#include "Gestalt.h"
#include "KxBoundValue.h"
#include "KxFolderScan.h"
#include "KxFrame.h"
#include "KxLIB.h"
#include "KxNaturalOrder.h"
#include "KxPaths.h"
#include "KxPluginBase.h"
#include "KxRegistry.h"
#include "KxStrings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    // The size test has to come first, because size() - n would wrap round for a shorter name. The
    // comparison is case-sensitive, which is why isAudioName lists both spellings of its endings.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool isAudioName(const std::string& name, bool compressedToo) {
    for (const char* tail : {"wav", "WAV", "aif", "AIF", "aiff", "AIFF"})
        if (endsWith(name, tail)) return true;
    if (compressedToo)
        for (const char* tail : {"m4a", "M4A", "mp3", "MP3"})
            if (endsWith(name, tail)) return true;
    return false;
}

// Copies a path into a caller's buffer of KxOptionMenu::kPathCapacity bytes;
// a path that does not fit is refused.
bool putPath(char* out, const std::string& path) {
    // One byte is kept for the terminating zero, so 1023 characters fit and 1024 are refused, with
    // the buffer left untouched.
    if (path.size() >= KxOptionMenu::kPathCapacity) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

// Generated submenus take these bits over from their parent, so that they look and mark presets
// the same way.
constexpr unsigned long long kInheritedBits = menuNoHoverBar | menuMarkPreset | menuFitWidth | menuHideExtensions;

} // namespace

// The order of these entries is relied on elsewhere: selectCallBack reports the save entry as 1
// behind "Select Folder" and as 0 without it, and the stepping code expects two head entries in
// file submenus.
void KxOptionMenu::addHeadEntries() {
    const bool bracketed = has(menuBracketed);
    if (has(menuSelectFolderEntry)) addEntry(bracketed ? "[Select Folder]" : "Select Folder");
    if (has(menuSaveEntry)) addEntry(bracketed ? "[Save Preset]" : "Save Preset");
    if (has(menuLoadEntry)) {
        if (has(menuFiles)) addEntry(bracketed ? "[Load Sample]" : "Load Sample");
        else if (!loadEntryText.empty()) addEntry(loadEntryText.c_str());
        else addEntry(bracketed ? "[Load Preset]" : "Load Preset");
    }
    if (has(menuHeadingEntry)) {
        const char* heading = !headingText.empty() ? headingText.c_str() : has(menuFiles) ? "--Files--" : "--Presets--";
        addEntry(heading, -1, true);
    }
}

// With rebuild the menu is emptied and filled from folderPath, which a given path replaces; a null
// path reads the same folder again. Without rebuild the files of a second folder are added behind
// the present entries and folderPath stays as it is. A newLayer of -1 keeps the present layer.
void KxOptionMenu::ScanFolder(const char* path, const char* ext, int newLayer, bool rebuild) {
    if (newLayer != -1) layer = newLayer;
    if (!has(menuFolder)) return;
    const std::string wanted = ext != nullptr ? ext : "";
    std::string scanPath;
    if (rebuild) {
        // A caller may pass the menu's own folderPath; it is then left alone, since strcpy must
        // not copy a buffer onto itself.
        if (path != nullptr && path != folderPath) {
            // A folder that leaves no room for a file name is no folder to list.
            if (std::strlen(path) > kPathCapacity - 2) {
                folderPath[0] = 0;
            } else {
                // The longest path accepted has 1022 characters, which with an added separator and
                // the terminating zero fills the 1024 bytes exactly.
                std::strcpy(folderPath, path);
                catseperatorifnotthere(folderPath);
            }
        }
        removeAllEntry();
        // Head entries go in before the files so that they keep the lowest indices.
        addHeadEntries();
        scanPath = folderPath;
    } else {
        if (path == nullptr) return;
        additionalFolder = path;
        scanPath = path;
    }
    // This has to be set before addEntries runs, which reads the member to tell whether it is
    // filling an audio menu.
    extension = wanted;

    if (!has(menuSubfolders)) {
        std::vector<std::string> names;
        if (!scanPath.empty()) Kx_ScanFolder(scanPath.c_str(), names, kKxFolderFiles);
        // Entries from the second folder are flagged, and getFilePath uses that flag to build
        // their path from additionalFolder.
        addEntries(std::move(names), wanted.c_str(), !rebuild);
        return;
    }

    std::vector<KxDirHelper> folders;
    if (!scanPath.empty()) Kx_ScanFolder(scanPath.c_str(), folders, kKxFolderFolders);
    const unsigned long long inherited = flags & kInheritedBits;
    // Builds a submenu that reports to this menu and copies its look. The random functions are
    // passed on as well, so replacements made on the parent reach submenus generated afterwards.
    auto generated = [&](unsigned long long submenuFlags) {
        auto* s = new KxOptionMenu(size, this, tag, frame, nullptr, submenuFlags);
        s->offsetX = 0;
        s->offsetY = -rowHeight();
        s->minWidth = minWidth;
        s->maxWidth = maxWidth;
        s->font = font;
        s->fontSize = fontSize;
        s->fontColor = fontColor;
        s->scrollBarWidth = scrollBarWidth;
        copyGuiSetinngs(s);
        s->seedRandom = seedRandom;
        s->random = random;
        return s;
    };
    if (has(menuFiles)) {
        KxRegistry registry(KxLIB::getApplicationName());
        // The four custom folders use the keys presetuserpath100 to presetuserpath103 and the same
        // numbers as their layers. They are added before the scanned folders and so stay outside
        // the sorting.
        for (int n = 1; n <= 4; ++n) {
            char key[32];
            std::snprintf(key, sizeof key, "presetuserpath%d", n + 99);
            char custom[kPathCapacity] = {0};
            registry.getkeyvalue(key, custom, sizeof custom);
            // These bits are menuHidden, menuFolder, menuSelectFolderEntry, menuHeadingEntry,
            // menuGenerated and menuFiles. Each such submenu therefore starts with two head
            // entries, and its first file has index 2.
            KxOptionMenu* s = generated(0x2001119ull | inherited);
            s->ScanFolder(custom, wanted.c_str(), n + 99, true);
            char text[32];
            std::snprintf(text, sizeof text, "Custom Folder %d", n);
            addEntry(s, text, false);
        }
    }
    sortCaseInsensitiveFolders(folders);
    for (const KxDirHelper& d : folders) {
        if (!d.isFolder) continue;
        std::string sub = d.path;
        if (!sub.empty() && sub.back() != '/') sub += '/';
        sub += d.name;
        // The bits are menuHidden, menuFolder, menuGenerated and menuNumbered. Without
        // menuSubfolders the scan below lists files alone, so the nesting ends after one level.
        KxOptionMenu* s = generated(0x3009ull | inherited | (wanted == "wav" ? menuHideExtensions : 0ull));
        s->ScanFolder(sub.c_str(), wanted.c_str(), -1, true);
        addEntry(s, d.name.c_str(), d.userFlag);
    }
}

bool KxOptionMenu::addEntries(std::vector<std::string> names, const char* ext, bool inAdditionalFolder) {
    if (names.empty()) return true;
    // Sorting covers the names of this call, so files of an additional folder form their own
    // sorted block behind the earlier ones.
    sortCaseInsensitive(names);
    SInt32 version = 0;
    Gestalt(gestaltSystemVersion, &version);
    // Gestalt packs the version into hexadecimal digits, 0x1068 for 10.6.8, so compressed files
    // are listed from 10.7 on. If the call sets nothing, version stays 0 and they are left out.
    const bool compressedToo = version > 0x106F;
    const bool audioMenu = extension == "wav";
    const std::size_t extLength = ext != nullptr ? std::strlen(ext) : 0;
    std::vector<std::string> taken;
    taken.reserve(names.size());
    for (std::string& name : names) {
        if (audioMenu) {
            // Audio names keep their extension, because one list can mix several file types.
            if (isAudioName(name, compressedToo)) taken.push_back(std::move(name));
        } else if (extLength > 0) {
            // The name must be longer than the extension, as one more character, the dot, is cut
            // with it: "Bass.fxp" with "fxp" shrinks from 8 to 4 characters and becomes "Bass".
            if (name.size() > extLength && endsWith(name, ext)) {
                name.resize(name.size() - extLength - 1);
                taken.push_back(std::move(name));
            }
        } else {
            taken.push_back(std::move(name));
        }
    }
    // Room for what will be added, in the array's own steps of 32, at once.
    const int wanted = std::min<int>(kMaxTextEntries, entryCount + static_cast<int>(taken.size()));
    // The shortfall is rounded up to whole steps: with a capacity of 32 and 70 entries wanted, 38
    // are missing and 64 are added.
    if (wanted > capacity) doAllocate((wanted - capacity + kGrowStep - 1) / kGrowStep * kGrowStep);
    for (const std::string& name : taken) addEntry(name.c_str(), -1, false, nullptr, inAdditionalFolder);
    return true;
}

// Fills the menu from the folder that holds the given file and then selects that file.
// "/Sounds/Bass.fxp" leads to a scan of "/Sounds/"; a name without a separator gives an empty
// folder.
void KxOptionMenu::doPathCheck(const char* filePath, const char* ext) {
    if (filePath == nullptr) return;
    std::string folder = filePath;
    const std::size_t cut = folder.find_last_of("/\\");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    const std::string wanted = ext != nullptr ? ext : "";
    ScanFolder(folder.c_str(), wanted.c_str(), -1, true);
    // The value is reset first, so a file that is not found in the list leaves the menu on entry 0
    // and not on an index from the previous folder.
    setValue(0.0f);
    const int at = getIndex(getFileNameWithoutExtension(filePath).c_str());
    if (at >= 0) setValue(static_cast<float>(at));
}

// The sources are tried in a fixed order: a dropped file, then the path chosen in a submenu, then
// the entry at the current value. "none" is the initial chosenPath and means that no choice has
// been made yet.
bool KxOptionMenu::getFilePath(char* out, const char* ext) {
    if (out == nullptr || !has(menuFolder)) return false;
    if (!droppedPath.empty()) return putPath(out, droppedPath);
    if (has(menuSubfolders) && chosenPath != "none") return putPath(out, chosenPath);
    const int i = kxTruncInt(getValue());
    if (i < 0 || i >= entryCount) return false;
    std::string path =
        entries[i].inAdditionalFolder && !additionalFolder.empty() ? additionalFolder : std::string(folderPath);
    if (!path.empty() && path.back() != '/') path += '/';
    path += entries[i].text;
    const std::string wanted = ext != nullptr ? ext : "";
    if (!wanted.empty()) {
        // Audio entries already carry one of several extensions, so for "wav" the check is not
        // tied to a particular one. Other entries were stored without theirs and get it back here:
        // "Bass" with "fxp" becomes "Bass.fxp".
        const bool keep = wanted == "wav" ? hasExtension(path.c_str(), nullptr) : hasExtension(path.c_str(), wanted.c_str());
        if (!keep) path += "." + wanted;
    }
    return putPath(out, path);
}

bool KxOptionMenu::getFileName(char* out) {
    if (out == nullptr || !has(menuFolder)) return false;
    // chosenName belongs to chosenPath, and the condition tests the path alone; code that sets one
    // has to set the other.
    if (has(menuSubfolders) && chosenPath != "none") return putPath(out, chosenName);
    const int i = kxTruncInt(getValue());
    if (i < 0 || i >= entryCount) return false;
    return putPath(out, entries[i].text);
}

// Applies a choice made from outside the list. Kind 0 picks by position, 1 the save entry, 2 reads
// the folder again, and 3 and 4 take over a path and name. Kind 2 and unknown kinds return without
// telling the listener.
void KxOptionMenu::selectCallBack(int kind, int index, int subIndex, std::string path, std::string name) {
    switch (kind) {
    case 0: {
        // index counts from the first entry behind the head entries.
        const int at = getFirstValidIndex() + index;
        if (has(menuSubfolders)) {
            KxOptionMenu* s = getSubMenu(at);
            if (s == nullptr) return;
            s->setValue(static_cast<float>(subIndex));
            char file[kPathCapacity];
            if (s->getFilePath(file, has(menuFiles) ? "" : extension.c_str())) {
                chosenPath = file;
                chosenName = getFileNameWithoutExtension(chosenPath);
            }
            setValue(static_cast<float>(1 + saveAndLoadEntries()));
        } else if (has(menuAbsoluteValue)) {
            // Turns the pair of indices into one running position. With no head entries, submenus
            // of 3 and 4 files before the target and a subIndex of 1, the value is 8. It goes
            // through CControl::setValue because it may exceed the number of entries here, to
            // which the menu's own setValue holds current.
            int count = 0;
            for (int i = getFirstValidIndex(); i < at && i < entryCount; ++i)
                count += entries[i].submenu != nullptr ? entries[i].submenu->entryCount : 1;
            CControl::setValue(static_cast<float>(subIndex + count));
        } else {
            setValue(static_cast<float>(at));
        }
        break;
    }
    case 1:
        setValue(has(menuSelectFolderEntry) ? 1.0f : 0.0f);
        break;
    case 2: {
        // A copy is passed because ScanFolder assigns the extension member.
        const std::string wanted = extension;
        ScanFolder(nullptr, wanted.c_str(), -1, true);
        if (frame != nullptr && frame->effect != nullptr) frame->effect->rescanBankManager();
        return;
    }
    case 3:
    case 4:
        if (!path.empty()) {
            chosenPath = path;
            chosenName = name;
            setValue(kind == 3 ? static_cast<float>(1 + saveAndLoadEntries()) : 0.0f);
        }
        break;
    default:
        return;
    }
    tellListener(this);
}

// ---- stepping ----

bool KxOptionMenu::usableSubmenu(int index, int minimum) const {
    if (index < 0 || index >= entryCount) return false;
    const KxOptionMenu* s = entries[index].submenu;
    if (s == nullptr) return false;
    // File submenus begin with two head entries, so they need three to contain at least one file,
    // whatever minimum the caller asks for.
    return s->entryCount >= ((s->flags & menuFiles) ? 3 : minimum);
}

bool KxOptionMenu::chooseInSubmenu(int index, int target, bool) {
    KxOptionMenu* s = entries[index].submenu;
    s->setValue(static_cast<float>(target));
    // The old marks in all submenus are cleared before the new one is set, so one submenu and one
    // entry in it remain highlighted.
    if (has(menuMarkPreset)) {
        for (int i = 0; i < entryCount; ++i)
            if (entries[i].submenu != nullptr) entries[i].submenu->markedIndex = -1;
        markedIndex = index;
        s->markedIndex = kxTruncInt(s->getValue());
    }
    char path[kPathCapacity];
    if (!s->getFilePath(path, extension.c_str())) return false;
    lastSteppedSubmenu = s;
    chosenPath = path;
    chosenName = getFileNameWithoutExtension(chosenPath);
    // The value reported is a fixed code and not a position. The listener gets the file from
    // chosenPath, and the next step finds its place through the submenu's current entry and
    // lastSteppedSubmenu.
    setValue(kReportDropped);
    tellListener(this);
    return true;
}

void KxOptionMenu::reportFlatChoice(int index) {
    // getFilePath works from the value, so the new index has to be set before asking. If no path
    // results, the old value is put back and the listener hears nothing.
    const float before = getValue();
    setValue(static_cast<float>(index));
    char path[kPathCapacity];
    if (!getFilePath(path, extension.c_str())) {
        CControl::setValue(before);
        return;
    }
    chosenPath = path;
    chosenName = getFileNameWithoutExtension(chosenPath);
    tellListener(this);
}

// Steps from the bound preset name to the file before or after it. A menu without submenus steps
// through its own entries; otherwise the name is located in a submenu, and a step past its end
// moves on to the next submenu with files.
void KxOptionMenu::changePreset(bool next) {
    const std::string name = boundName != nullptr ? *boundName : std::string();
    const int step = next ? 1 : -1;
    bool anyUsable = false;
    for (int i = 0; i < entryCount && !anyUsable; ++i) anyUsable = usableSubmenu(i, 1);

    if (!anyUsable && !has(menuSubfolders)) {
        const int first = getFirstValidIndex();
        if (entryCount <= first) return;
        int at = getIndex(name.c_str()) + step;
        // Both ends wrap round past the head entries. With the first file at 2 and 10 entries,
        // next from 9 gives 10 and then 2, and previous from 2 gives 1 and then 9.
        if (at < first) at = next ? first : entryCount - 1;
        if (at >= entryCount) at = first;
        reportFlatChoice(at);
        return;
    }

    // Where the current preset is: first by each submenu's current entry
    // (the submenu stepped last settles it), then by any entry of that name.
    const std::string bare = getFileNameWithoutExtension(name);
    const bool nameHasExtension = bare != name;
    int sub = -1, target = 0;
    bool settled = false;
    for (int i = 0; i < entryCount; ++i) {
        KxOptionMenu* s = entries[i].submenu;
        if (s == nullptr || s->current < 0 || s->current >= s->entryCount) continue;
        std::string shown = s->entries[s->current].text;
        if (!nameHasExtension) shown = getFileNameWithoutExtension(shown);
        if (shown != name) continue;
        sub = i;
        target = s->current + step;
        // The same file name can occur in several folders; the submenu stepped last takes
        // precedence, so stepping does not jump to a namesake.
        if (s == lastSteppedSubmenu) {
            settled = true;
            break;
        }
    }
    // This loop does not stop at a match, so the last submenu holding the name wins and replaces a
    // match from the loop above.
    if (!settled)
        for (int i = 0; i < entryCount; ++i) {
            KxOptionMenu* s = entries[i].submenu;
            if (s == nullptr) continue;
            const int at = s->getIndexNoExtension(bare.c_str());
            if (at >= 0) {
                sub = i;
                target = at + step;
            }
        }
    // Indices 0 and 1 of a file submenu are head entries. Stepping forward skips to the first file
    // at 2; stepping back from 2 gives 1, which becomes -1 and so counts as past the front.
    if (sub >= 0 && (entries[sub].submenu->flags & menuFiles) && (target == 0 || target == 1)) target = next ? 2 : -1;
    if (sub < 0 && name != "Empty")
        for (int i = 0; i < entryCount; ++i) {
            KxOptionMenu* s = entries[i].submenu;
            if (s == nullptr) continue;
            const int at = s->getIndex(name.c_str());
            if (at >= 0) {
                sub = i;
                target = at + step;
            }
        }

    auto firstFile = [this](int i) { return (entries[i].submenu->flags & menuFiles) ? 2 : 0; };
    // When the name is found nowhere, both directions start at the first file of the first usable
    // submenu.
    if (sub < 0) {
        for (int i = 0; i < entryCount; ++i)
            if (usableSubmenu(i, 1)) {
                chooseInSubmenu(i, firstFile(i), next);
                return;
            }
        return;
    }
    KxOptionMenu* s = entries[sub].submenu;
    if (target < 0 || target >= s->entryCount) {
        // Past either end: the nearest bank that has files in that direction,
        // wrapping round (to this bank itself when it is the only one).
        const int direction = target < 0 ? -1 : 1;
        for (int k = 1; k <= entryCount; ++k) {
            // The remainder of a negative number is negative in C++, hence the added entryCount:
            // from submenu 0 of 4 going back, -1 becomes 3. At k = entryCount the search arrives
            // at the starting submenu again.
            const int i = ((sub + direction * k) % entryCount + entryCount) % entryCount;
            if (!usableSubmenu(i, 1)) continue;
            // Going back enters a folder at its last file, going forward at its first.
            chooseInSubmenu(i, direction < 0 ? entries[i].submenu->entryCount - 1 : firstFile(i), next);
            return;
        }
        return;
    }
    chooseInSubmenu(sub, target, next);
}

// Draws a random file. A bound folder value overrides the argument; zero or more names a fixed
// entry, and a negative number draws the folder too, among submenus with at least two entries.
void KxOptionMenu::changePresetRandom(int folder, bool notify) {
    const int wantedFolder = randomFolderValue != nullptr ? kxTruncInt(kxPollBound(randomFolderValue)) : folder;
    if (entryCount == 0) return;
    KxOptionMenu* s = nullptr;
    if (wantedFolder >= 0) {
        if (wantedFolder < entryCount) {
            s = entries[wantedFolder].submenu;
        } else if (entryCount > 1) {
            // An index past the end falls back to the last entry that has a submenu.
            for (int i = entryCount - 1; i >= 0 && s == nullptr; --i) s = entries[i].submenu;
        }
        // An entry without files has nothing to draw from.
        if (s == nullptr || s->entryCount == 0) return;
    } else {
        std::vector<int> candidates;
        for (int i = 0; i < entryCount; ++i)
            if (entries[i].submenu != nullptr && entries[i].submenu->entryCount >= 2) candidates.push_back(i);
        if (candidates.empty()) return;
        // The menu's address is mixed in, so two menus drawing within the same second get
        // different seeds.
        seedRandom(static_cast<unsigned>(std::time(nullptr)) + static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
        s = entries[candidates[static_cast<unsigned>(random()) % candidates.size()]].submenu;
    }
    // The unsigned conversion keeps the remainder between 0 and entryCount - 1 even if the random
    // function returns a negative number.
    const int drawn = static_cast<int>(static_cast<unsigned>(random()) % static_cast<unsigned>(s->entryCount));
    s->setValue(static_cast<float>(drawn));
    char path[kPathCapacity];
    if (!s->getFilePath(path, extension.c_str())) return;
    const std::string text = s->entries[drawn].text;
    std::string file = std::string(s->folderPath != nullptr ? s->folderPath : "") + text;
    if (text.find('.') == std::string::npos && !extension.empty()) file += "." + extension;
    // A path that is too long is refused here, before this menu's own value and chosen file are
    // changed.
    if (file.size() >= kPathCapacity) return;
    setValue(static_cast<float>(drawn));
    chosenName = text;
    chosenPath = file;
    if (notify) {
        // For the listener the value is replaced by the first index behind the head entries, which
        // cannot be taken for a head entry; the drawn file itself is in chosenPath. Without notify
        // the value stays at the drawn index.
        setValue(static_cast<float>(getFirstValidIndex()));
        tellListener(this);
    }
}
