#include "PrefDomain.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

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

std::optional<PrefDomain> PrefDomain::parse(const void* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0 || size > UINT32_MAX) return std::nullopt;
    const char* text = static_cast<const char*>(bytes);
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

void PrefDomain::set(const std::string& key, const std::optional<PrefValue>& value) {
    if (dict == nullptr) dict = plist_new_dict();
    plist_t d = static_cast<plist_t>(dict);
    if (!value) {
        plist_dict_remove_item(d, key.c_str());
        return;
    }
    const std::string& b = value->bytes;
    plist_t node = value->kind == PrefValue::Data ? plist_new_data(b.data(), b.size()) : plist_new_string(b.c_str());
    plist_dict_set_item(d, key.c_str(), node);
}

size_t PrefDomain::size() const { return dict != nullptr ? plist_dict_get_size(static_cast<plist_t>(dict)) : 0; }

std::optional<std::string> PrefDomain::bytes() const {
    const std::string out = serialise(static_cast<plist_t>(dict), binary);
    if (out.empty()) return std::nullopt;
    // The text form shows every value of both, so equal texts mean equal domains.
    std::optional<PrefDomain> back = parse(out.data(), out.size());
    if (!back || serialise(static_cast<plist_t>(back->dict), false) != serialise(static_cast<plist_t>(dict), false))
        return std::nullopt;
    return out;
}

} // namespace macos
