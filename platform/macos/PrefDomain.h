// The contents of one preference domain's file: a property list whose root is a
// dictionary, in XML or binary form, read and written through libplist. The store
// reads texts, integers (as their decimal text) and byte blocks from it; entries of
// every other type (booleans, reals, dates, arrays, dictionaries, …) are kept as
// they are, so that writing one key never changes or drops another. A file is read only within
// the bounds of PlistReading.h, so that the library's recursive code never meets one nested
// deeper than a settings file ever is.
#pragma once

#include "CFPreferences.h"

#include <cstddef>
#include <optional>
#include <string>

namespace macos {

class PrefDomain {
public:
    // An empty dictionary, written as XML.
    PrefDomain();
    ~PrefDomain();
    PrefDomain(PrefDomain&& other) noexcept;
    PrefDomain& operator=(PrefDomain&& other) noexcept;
    PrefDomain(const PrefDomain&) = delete;
    PrefDomain& operator=(const PrefDomain&) = delete;

    // [any thread] The domain held in a file's bytes; nothing when they are not a
    // whole property list with a dictionary at its root, or lie past the bounds a file is
    // read within, which are then told in *pastBounds (when given) as a reason after "it":
    // "it nests arrays and dictionaries deeper than the 128 levels a settings file is read to".
    static std::optional<PrefDomain> parse(const void* bytes, std::size_t size, std::string* pastBounds = nullptr);

    // [any thread] The key's value as the store reads it: a string as text, an
    // integer as its decimal text, data as a byte block; nothing for a missing key
    // or one of another type.
    std::optional<PrefValue> value(const std::string& key) const;
    // [any thread] Sets the key's value, or removes the key (nullopt); whether that changed
    // the domain (a value other than the key's, or a key it held removed).
    bool set(const std::string& key, const std::optional<PrefValue>& value);
    // [any thread] How many entries the domain holds, of every type.
    size_t size() const;

    // [any thread] Whether the domain, as parsed from the file `bytes` and not set since, would
    // be written back holding every value as the file holds it: written in its form, it reads
    // value for value as the file does (each read by PlistReading.h as the format defines it).
    // Not so where the library read a value otherwise than the file says it (a text cut at a
    // NUL, an integer past 64 bits or spelt "0x10", an entity it misreads) or would write one
    // back otherwise (a set as an array, a real -0.0 as 0.0).
    bool writesBackAsRead(const void* bytes, std::size_t size) const;

    // [any thread] The file's bytes, in the form the domain was read in (XML for a
    // new one); nothing when they would not read back as this very domain, value for
    // value (the binary form, for one, cannot carry a text that is not UTF-8), so that no
    // entry is ever changed by a write of another.
    std::optional<std::string> bytes() const;
    bool binary = false;

private:
    void* dict = nullptr; // the libplist dictionary, owned
};

} // namespace macos
