#include "PrefDomain.h"

#include "PlistReading.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace macos {
namespace {

struct FreeWithFree {
    void operator()(void* p) const { std::free(p); }
};
using Malloced = std::unique_ptr<char, FreeWithFree>;

std::string serialise(plist_t dict, bool binary) {
    char* raw = nullptr;
    uint32_t length = 0;
    if (dict == nullptr) return {};
    if (binary) {
        plist_to_bin(dict, &raw, &length);
    } else {
        plist_to_xml(dict, &raw, &length);
    }
    Malloced out(raw);
    return out ? std::string(out.get(), length) : std::string();
}

// Why a file past the bounds is not read, after "it"; empty for one that is no property list.
std::string pastBoundsReason(PlistReading::Outcome outcome) {
    if (outcome == PlistReading::TooDeep) {
        return "it nests arrays and dictionaries deeper than the " + std::to_string(kPlistMaxNesting) +
               " levels a settings file is read to";
    }
    if (outcome == PlistReading::TooLarge) {
        return "it refers to more than the " + std::to_string(kPlistMaxValues) + " values or " +
               std::to_string(kPlistMaxValueBytes >> 20) + " MiB of texts and data a settings file is read up to";
    }
    return {};
}

// Whether two trees hold the same values: texts by their bytes to their full length, integers by
// value and width (the library keeps apart one written past 63 bits), reals and dates to the bit,
// data, booleans, and arrays and dictionaries entry by entry in order. Walked with a stack of
// our own.
bool sameTree(plist_t a, plist_t b) {
    std::vector<std::pair<plist_t, plist_t>> pending{{a, b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x == nullptr || y == nullptr) {
            if (x != y) return false;
            continue;
        }
        const plist_type type = plist_get_node_type(x);
        if (type != plist_get_node_type(y)) return false;
        if (type == PLIST_STRING) {
            uint64_t xLength = 0, yLength = 0;
            const char* xText = plist_get_string_ptr(x, &xLength);
            const char* yText = plist_get_string_ptr(y, &yLength);
            if (xLength != yLength || (xLength > 0 && std::memcmp(xText, yText, xLength) != 0)) return false;
        } else if (type == PLIST_ARRAY) {
            if (plist_array_get_size(x) != plist_array_get_size(y)) return false;
            plist_array_iter xAt = nullptr, yAt = nullptr;
            plist_array_new_iter(x, &xAt);
            plist_array_new_iter(y, &yAt);
            for (;;) {
                plist_t xItem = nullptr, yItem = nullptr;
                plist_array_next_item(x, xAt, &xItem);
                plist_array_next_item(y, yAt, &yItem);
                if (xItem == nullptr && yItem == nullptr) break;
                pending.emplace_back(xItem, yItem);
            }
            std::free(xAt);
            std::free(yAt);
        } else if (type == PLIST_DICT) {
            if (plist_dict_get_size(x) != plist_dict_get_size(y)) return false;
            // Keys are compared as nodes: the library's copying getter of a key stops the program
            // where the key holds a NUL, which PlistReading.h keeps any file from bringing.
            plist_dict_iter xAt = nullptr, yAt = nullptr;
            plist_dict_new_iter(x, &xAt);
            plist_dict_new_iter(y, &yAt);
            bool same = true;
            for (;;) {
                plist_t xItem = nullptr, yItem = nullptr;
                plist_dict_next_item(x, xAt, nullptr, &xItem);
                plist_dict_next_item(y, yAt, nullptr, &yItem);
                if (xItem == nullptr || yItem == nullptr) {
                    same = xItem == yItem;
                    break;
                }
                same = plist_compare_node_value(plist_dict_item_get_key(xItem), plist_dict_item_get_key(yItem));
                if (!same) break;
                pending.emplace_back(xItem, yItem);
            }
            std::free(xAt);
            std::free(yAt);
            if (!same) return false;
        } else if (!plist_compare_node_value(x, y)) {
            // Booleans, integers, reals, dates, UIDs and data, as the library compares them.
            return false;
        }
    }
    return true;
}

// Whether the node holds the value as the store would set it.
bool holds(plist_t node, const PrefValue& value) {
    uint64_t length = 0;
    const char* bytes = nullptr;
    if (value.kind == PrefValue::Text && plist_get_node_type(node) == PLIST_STRING) {
        bytes = plist_get_string_ptr(node, &length);
    } else if (value.kind == PrefValue::Data && plist_get_node_type(node) == PLIST_DATA) {
        bytes = plist_get_data_ptr(node, &length);
    } else {
        return false;
    }
    return length == value.bytes.size() && (length == 0 || std::memcmp(bytes, value.bytes.data(), length) == 0);
}

} // namespace

PrefDomain::PrefDomain() : dict(plist_new_dict()) {}

PrefDomain::~PrefDomain() {
    if (dict != nullptr) plist_free(static_cast<plist_t>(dict));
}

PrefDomain::PrefDomain(PrefDomain&& other) noexcept : binary(other.binary), dict(std::exchange(other.dict, nullptr)) {}

PrefDomain& PrefDomain::operator=(PrefDomain&& other) noexcept {
    if (this != &other) {
        if (dict != nullptr) plist_free(static_cast<plist_t>(dict));
        dict = std::exchange(other.dict, nullptr);
        binary = other.binary;
    }
    return *this;
}

std::optional<PrefDomain> PrefDomain::parse(const void* bytes, std::size_t size, std::string* pastBounds) {
    if (bytes == nullptr || size == 0 || size > UINT32_MAX) return std::nullopt;
    const char* text = static_cast<const char*>(bytes);
    // Our own bounded reading first: the library's reader and the freeing of what it read recurse
    // once a level, and its binary reader makes a value of its own for every reference.
    const PlistReading reading = readPlist(text, size, false);
    if (reading.outcome != PlistReading::Read) {
        if (pastBounds != nullptr) *pastBounds = pastBoundsReason(reading.outcome);
        return std::nullopt;
    }
    // Either form by its own reader: these two calls read the same in every library version.
    const bool isBinary = plist_is_binary(text, static_cast<uint32_t>(size)) != 0;
    plist_t root = nullptr;
    if (isBinary) {
        plist_from_bin(text, static_cast<uint32_t>(size), &root);
    } else {
        plist_from_xml(text, static_cast<uint32_t>(size), &root);
    }
    if (root == nullptr) return std::nullopt;
    if (plist_get_node_type(root) != PLIST_DICT) {
        plist_free(root);
        return std::nullopt;
    }
    PrefDomain domain;
    plist_free(static_cast<plist_t>(domain.dict));
    domain.dict = root;
    domain.binary = isBinary;
    return domain;
}

std::optional<PrefValue> PrefDomain::value(const std::string& key) const {
    if (dict == nullptr) return std::nullopt;
    plist_t node = plist_dict_get_item(static_cast<plist_t>(dict), key.c_str());
    if (node == nullptr) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        // By pointer and length: the copying getter gives up on a text holding a NUL byte.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return PrefValue::text(text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string());
    }
    case PLIST_UINT: {
        // Integers written by other tools read as their decimal text, as the store
        // keeps its own; the library hands every integer over as 64 bits, negative
        // ones in two's complement.
        uint64_t n = 0;
        plist_get_uint_val(node, &n);
        return PrefValue::text(std::to_string(static_cast<int64_t>(n)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* data = plist_get_data_ptr(node, &length);
        return PrefValue::data(data != nullptr ? std::string(data, static_cast<size_t>(length)) : std::string());
    }
    default:
        return std::nullopt;
    }
}

bool PrefDomain::set(const std::string& key, const std::optional<PrefValue>& value) {
    if (dict == nullptr) dict = plist_new_dict();
    plist_t d = static_cast<plist_t>(dict);
    plist_t old = plist_dict_get_item(d, key.c_str());
    if (!value) {
        if (old == nullptr) return false;
        plist_dict_remove_item(d, key.c_str());
        return true;
    }
    if (old != nullptr && holds(old, *value)) return false;
    const std::string& b = value->bytes;
    plist_t node = value->kind == PrefValue::Data ? plist_new_data(b.data(), b.size()) : plist_new_string(b.c_str());
    plist_dict_set_item(d, key.c_str(), node);
    return true;
}

size_t PrefDomain::size() const { return dict != nullptr ? plist_dict_get_size(static_cast<plist_t>(dict)) : 0; }

bool PrefDomain::writesBackAsRead(const void* bytes, std::size_t size) const {
    const PlistReading file = readPlist(static_cast<const char*>(bytes), size, true);
    if (file.outcome != PlistReading::Read || !file.values) return false;
    const std::string out = serialise(static_cast<plist_t>(dict), binary);
    if (out.empty()) return false;
    const PlistReading back = readPlist(out.data(), out.size(), true);
    return back.outcome == PlistReading::Read && back.values == file.values;
}

std::optional<std::string> PrefDomain::bytes() const {
    const std::string out = serialise(static_cast<plist_t>(dict), binary);
    if (out.empty()) return std::nullopt;
    std::optional<PrefDomain> back = parse(out.data(), out.size());
    if (!back || back->binary != binary || !sameTree(static_cast<plist_t>(back->dict), static_cast<plist_t>(dict)))
        return std::nullopt;
    return out;
}

} // namespace macos
