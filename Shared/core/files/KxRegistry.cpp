/*
 * Reads and writes settings in one preference domain and keeps recent-entry lists on top of them.
 * A KxRegistry holds just the domain string, so the free functions build a temporary one for each
 * call. Reads synchronise before they fetch, and writes end in storeValue, which synchronises
 * afterwards and reports whether that worked. A recent list is a run of numbered text keys, so
 * changing its order takes several separate saves.
 */
#include "KxRegistry.h"

#include "CFPreferences.h"
#include "KxLIB.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

std::string recentKey(const char* prefix, int n) {
    char key[600];
    std::snprintf(key, sizeof key, "%s%d", prefix, n);
    return key;
}

// Hands the value to the store and writes the domain. 1 only when the value reached
// the domain's file: a store that refuses the write (a settings file it cannot read
// whole, a domain that would not read back as written) keeps the value in memory
// alone, and that is no save.
int storeValue(const std::string& domain, const char* key, const macos::PrefValue& value) {
    CFPreferencesSetAppValue(key, &value, domain);
    return CFPreferencesAppSynchronize(domain) ? 1 : 0;
}

} // namespace

KxRegistry::KxRegistry(const char* name, const char*) {
    // A null name gives a domain that ends in the dot.
    domain = std::string(kMakerPrefix) + "." + (name != nullptr ? name : "");
}

KxRegistry::~KxRegistry() = default;

int KxRegistry::getkeyvalue(const char* key, char* dst) { return getkeyvalue(key, dst, kTextCapacity); }

int KxRegistry::getkeyvalue(const char* key, char* dst, size_t capacity) {
    if (key == nullptr || dst == nullptr) return 0;
    CFPreferencesAppSynchronize(domain);
    std::optional<macos::PrefValue> v = CFPreferencesCopyAppValue(key, domain);
    if (!v || v->kind != macos::PrefValue::Text) return 0;
    // Measured up to the first NUL, so a stored text with a NUL inside is returned only that far.
    size_t n = std::strlen(v->bytes.c_str());
    // Too long a value is refused rather than cut, and dst keeps its content.
    if (n + 1 > capacity) return 0;
    std::memcpy(dst, v->bytes.c_str(), n + 1);
    return 1;
}

int KxRegistry::setkeyvalue(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return 0;
    return storeValue(domain, key, macos::PrefValue::text(value));
}

int KxRegistry::getkeyvalue(const char* key, int* value) {
    if (key == nullptr || value == nullptr) return 0;
    CFPreferencesAppSynchronize(domain);
    bool valid = false;
    long n = CFPreferencesGetAppIntegerValue(key, domain, &valid);
    // A long can be wider than an int, so the range is checked before the narrowing cast.
    if (!valid || n < INT_MIN || n > INT_MAX) return 0;
    *value = static_cast<int>(n);
    return 1;
}

int KxRegistry::setkeyvalue(const char* key, int value) {
    // The longest int, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    if (std::snprintf(text, sizeof text, "%d", value) <= 0) return 0;
    return setkeyvalue(key, text);
}

int KxRegistry::getkeyvalue(const char* key, unsigned char** data, unsigned* len) {
    if (key == nullptr || data == nullptr || len == nullptr) return 0;
    CFPreferencesAppSynchronize(domain);
    std::optional<macos::PrefValue> v = CFPreferencesCopyAppValue(key, domain);
    // The kind is not checked, so a text value is returned as its bytes as well. The size limit
    // keeps the count from being cut in the cast.
    if (!v || v->bytes.size() > UINT_MAX) return 0;
    *len = static_cast<unsigned>(v->bytes.size());
    // For an empty value *data is left as the caller had it, so only a *len above 0 means there is
    // an array to release.
    if (*len != 0) {
        *data = new unsigned char[*len];
        std::memcpy(*data, v->bytes.data(), *len);
    }
    return 1;
}

int KxRegistry::setkeyvalue(const char* key, const unsigned char* data, unsigned len) {
    // Null data is accepted with len 0, which stores an empty block.
    if (key == nullptr || (data == nullptr && len != 0)) return 0;
    return storeValue(domain, key, macos::PrefValue::data(std::string(reinterpret_cast<const char*>(data), len)));
}

int getkeyvalue(const char* key, char* dst) { return KxRegistry(KxLIB::getApplicationName()).getkeyvalue(key, dst); }

int setkeyvalue(const char* key, const char* value) {
    return KxRegistry(KxLIB::getApplicationName()).setkeyvalue(key, value);
}

int getkeyvalue(const char* key, int* value) {
    return KxRegistry(KxLIB::getApplicationName()).getkeyvalue(key, value);
}

// A missing key and a stored 0 look the same here; the overload with a pointer tells them apart.
int getkeyvalue(const char* key) {
    int value = 0;
    KxRegistry(KxLIB::getApplicationName()).getkeyvalue(key, &value);
    return value;
}

int setkeyvalue(const char* key, int value) { return KxRegistry(KxLIB::getApplicationName()).setkeyvalue(key, value); }

int setkeyvalue(const char* key, const unsigned char* data, unsigned len) {
    return KxRegistry(KxLIB::getApplicationName()).setkeyvalue(key, data, len);
}

bool getKxRecentList(const char* prefix, std::vector<std::string>& out, int count) {
    if (prefix == nullptr) return true;
    KxRegistry reg(KxLIB::getApplicationName());
    char text[KxRegistry::kTextCapacity];
    for (int n = 0; n < count; ++n) {
        // Missing numbers are skipped and out is not cleared first. A failed read leaves the
        // previous text in the buffer, hence the test.
        if (reg.getkeyvalue(recentKey(prefix, n).c_str(), text) == 1) out.emplace_back(text);
    }
    return true;
}

void setRecentEntry(const char* prefix, const char* value, int count) {
    if (prefix == nullptr || value == nullptr) return;
    KxRegistry reg(KxLIB::getApplicationName());
    char text[KxRegistry::kTextCapacity];
    if (count >= 0) {
        // A value not found counts as sitting at place count, so the whole list shifts.
        int start = count;
        for (int n = count; n >= 0; --n) {
            if (reg.getkeyvalue(recentKey(prefix, n).c_str(), text) == 1 && std::strcmp(text, value) == 0) {
                start = n;
                break;
            }
        }
        // Runs from the back so that each entry is copied before it is overwritten. With A, B, C
        // and count 3, putting C first has start = 2: B goes to 2, A to 1, and the list is C, A,
        // B. A new D has start = 3 and gives D, A, B, C, where key 3 is beyond what
        // getKxRecentList reads for count 3.
        for (int i = start; i >= 1; --i) {
            if (reg.getkeyvalue(recentKey(prefix, i - 1).c_str(), text) == 1) {
                reg.setkeyvalue(recentKey(prefix, i).c_str(), text);
            }
        }
    }
    // Written last, as the loop still needs the old first entry. With a count of 0 or less this is
    // the only write.
    reg.setkeyvalue(recentKey(prefix, 0).c_str(), value);
}
