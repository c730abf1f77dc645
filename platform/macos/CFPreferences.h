// The per-user preference store: one file per application domain in the
// preferences folder ($HOME/Library/Preferences/<domain>.plist), a property list
// in XML or binary form. Values are texts or byte blocks; integers are kept as
// their decimal text; entries of other types are kept untouched. Every read
// re-reads the file; values set are held in memory until the domain is
// synchronised, which writes the file atomically (temporary file + rename, with
// the stop signals held in between, so that a program that cleans up when stopped
// leaves no temporary), reading, merging and writing under a lock that holds
// across processes (taken on the preferences folder), so that no process writes
// over values another has just synchronised.
// A file that cannot be read whole reads as holding nothing and is never
// replaced: synchronising such a domain fails and keeps its values pending.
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

// [tests] Called with the temporary's path once it holds the whole new file, just
// before it is renamed over the domain's file (the stop signals held), by every
// settings write of the program, a plug-in's among them; null ends it.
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
// whole, or the write failed; the file is then left as it was and the pending
// values are kept for the next try.
bool CFPreferencesAppSynchronize(const std::string& applicationID);
