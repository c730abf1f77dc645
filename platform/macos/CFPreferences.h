// The per-user preference store: one file per application domain in the
// preferences folder ($HOME/Library/Preferences/<domain>.plist), a property list
// in XML or binary form. Values are texts or byte blocks; integers are kept as
// their decimal text; entries of other types are kept untouched. Every read
// re-reads the file; values set are held in memory until the domain is
// synchronised, which reads, merges and writes under a lock that holds across
// processes (taken on the preferences folder), so that no process writes over
// values another has just synchronised. The folders and the file are found one name
// at a time from the home folder (PrefFolder.h): a link on the way is followed only
// where root or the owner of what it leads to made it, and the folders it makes, and a
// new settings file, are the owner's of the folder they are made in where that is
// another user's (root saving a user's settings). The file is written through the
// program's one file replacement (FileReplacement.h) as a file of the store's own: a
// hidden new file beside it replaces it only once whole, with the stop signals and
// SIGXFSZ held meanwhile, so that neither a full disk, a size limit nor a stop signal
// leaves it half written or a new file beside it, and the folder is flushed after the
// rename; it keeps its owner, group, mode and ACL, and a file that would not stay its
// owner's (another user's, which the user's write would take from them) is not
// replaced. Anything but a regular file at its name (a link, a pipe) is left as it is.
// A synchronisation that changes no value the file holds writes nothing, whatever the
// file's form and layout. A file that cannot be read whole reads as holding nothing and is
// never replaced: synchronising such a domain fails and keeps its values pending. So does a
// file nested deeper, or a binary one standing for more values, than a settings file is read
// within (PlistReading.h), which the library's recursive code never meets; and a file is
// never rewritten where a value it holds would be written back otherwise than the file has it
// (a text holding a NUL, an integer past 64 bits): that too fails and keeps the values pending.
// Whatever a write does, the values set stay in memory. A file the user may not
// read, a link not followed, and every save that fails are told of once in the
// program's run, whichever copy of the store in the program (its own, a plug-in's)
// meets them, by a notice ("Preferences") naming the file and the reason; a file past the
// bounds is told as one the user may not read.
#pragma once

#include <optional>
#include <utility>
#include <string>

namespace macos {

struct PrefValue {
    enum Kind { Text, Data };
    Kind kind = Text;
    std::string bytes;

    static PrefValue text(std::string s) { return PrefValue{Text, std::move(s)}; }
    static PrefValue data(std::string b) { return PrefValue{Data, std::move(b)}; }
};

// [any thread] The file that holds a domain.
std::string preferencesFile(const std::string& applicationID);

// [tests] Called with the new file's path once it holds the whole new domain, just
// before it is put in place (the stop signals held), by every settings write of the
// program, a plug-in's among them; null ends it.
void setPreferencesWriteHook(void (*hook)(const char* temporary));

} // namespace macos

// [any thread] The key's value: what was set and not yet synchronised, else what
// the domain's file holds now; empty when the key has no value.
std::optional<macos::PrefValue> CFPreferencesCopyAppValue(const std::string& key, const std::string& applicationID);

// [any thread] The key's text read as a decimal integer. *keyExistsAndHasValidFormat
// (when given) tells whether the key holds a whole decimal integer; 0 otherwise.
long CFPreferencesGetAppIntegerValue(const std::string& key, const std::string& applicationID,
                                     bool* keyExistsAndHasValidFormat);

// [any thread] Sets (or, with null, removes) the key's value in memory.
void CFPreferencesSetAppValue(const std::string& key, const macos::PrefValue* value, const std::string& applicationID);

// [any thread] Writes the values set since the last synchronisation into the
// domain's file, merged with what the file holds now. False when the file could
// not be read whole, the merged domain could not be written so that it reads back
// whole, or the write failed or was refused; the file is then left as it was and
// the pending values are kept for the next try.
bool CFPreferencesAppSynchronize(const std::string& applicationID);
