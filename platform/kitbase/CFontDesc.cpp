#include "CFontDesc.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <map>
#include <mutex>
#include <utility>

namespace {

struct ResolvedFace {
    cairo_font_face_t* face = nullptr;
    std::string family;
};

std::mutex& faceMutex() {
    static std::mutex m;
    return m;
}

using FaceCache = std::map<std::pair<std::string, long>, ResolvedFace>;

// Faces live until this copy of the kit is released (views and contexts keep raw
// pointers), so the cache is never destroyed behind them at exit; releasing it
// frees it too, or every load of a bundle would leave its cache behind.
FaceCache*& faceCacheSlot() {
    static FaceCache* cache = nullptr;
    return cache;
}

FaceCache& faceCache() {
    FaceCache*& cache = faceCacheSlot();
    if (cache == nullptr) cache = new FaceCache();
    return *cache;
}

// A loaded plug-in bundle carries its own copy of this kit, with its own
// faces, released when the bundle is unloaded or at exit. cairo's and
// fontconfig's caches may only be dropped once no face of any copy is left,
// so the copies count themselves in the one place they share, the process's
// environment.
constexpr const char* kFaceUsers = "KX_KIT_FACE_USERS";

int countFaceUsers(int change) {
    const char* now = std::getenv(kFaceUsers);
    const int users = std::max(0, (now != nullptr ? std::atoi(now) : 0) + change);
    setenv(kFaceUsers, std::to_string(users).c_str(), 1);
    return users;
}

// The faces are released, and the last copy to go has fontconfig and cairo
// drop their caches, so leak checkers see only what the program itself kept.
void releaseFaces() {
    std::lock_guard<std::mutex> lock(faceMutex());
    for (auto& [key, resolved] : faceCache()) cairo_font_face_destroy(resolved.face);
    delete faceCacheSlot();
    faceCacheSlot() = nullptr;
    if (countFaceUsers(-1) == 0) {
        cairo_debug_reset_static_data();
        FcFini();
    }
}

FcPattern* matchFamily(const std::string& family, long style) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & kBoldFace) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & kItalicFace) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

std::string familyOf(FcPattern* match) {
    FcChar8* name = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
        return reinterpret_cast<const char*>(name);
    return {};
}

// Every family lands on a Liberation face: a family the machine lacks would
// otherwise take the machine's default font, and text would differ between
// machines. Monospaced and serif stand-ins keep their kind. The kind comes from
// fontconfig's own rules for the family (its metric aliases and the generic
// family it files the name under), not from whatever face the machine would
// pick: faces such as Nimbus Roman or Noto Sans Mono say nothing of their kind
// in their names, and some carry no spacing property.
std::string liberationFor(const std::string& requested) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(requested.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    std::string stand = "Liberation Sans";
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        const std::string family = name != nullptr ? reinterpret_cast<const char*>(name) : "";
        if (family.rfind("Liberation ", 0) == 0) {
            stand = family;
            break;
        }
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>("monospace")) == 0) {
            stand = "Liberation Mono";
            break;
        }
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>("serif")) == 0) {
            stand = "Liberation Serif";
            break;
        }
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>("sans-serif")) == 0) break;
    }
    FcPatternDestroy(pattern);
    return stand;
}

ResolvedFace resolve(const std::string& family, long style) {
    static const bool cleanupRegistered = countFaceUsers(+1) > 0 && std::atexit(releaseFaces) == 0;
    (void)cleanupRegistered;
    std::lock_guard<std::mutex> lock(faceMutex());
    auto key = std::make_pair(family, style & (kBoldFace | kItalicFace));
    auto found = faceCache().find(key);
    if (found != faceCache().end()) return found->second;

    ResolvedFace out;
    FcPattern* match = matchFamily(family, style);
    if (familyOf(match).rfind("Liberation", 0) != 0) {
        const std::string stand = liberationFor(family);
        if (match != nullptr) FcPatternDestroy(match);
        match = matchFamily(stand, style);
    }
    if (match != nullptr) {
        out.family = familyOf(match);
        // The machine's hinting settings would make widths differ between
        // machines; measurements use unhinted outlines everywhere.
        FcPatternDel(match, FC_HINTING);
        FcPatternDel(match, FC_HINT_STYLE);
        FcPatternDel(match, FC_AUTOHINT);
        FcPatternAddBool(match, FC_HINTING, FcFalse);
        out.face = cairo_ft_font_face_create_for_pattern(match);
        FcPatternDestroy(match);
    }
    if (out.face == nullptr) {
        out.face = cairo_toy_font_face_create(family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }
    faceCache()[key] = out;
    return out;
}

} // namespace

CFontDesc::CFontDesc(const char* name_, const CCoord& size_, const long style_)
    : name(name_ != nullptr ? name_ : ""), size(size_), style(style_) {}

CFontDesc::~CFontDesc() = default;

void CFontDesc::setName(const char* newName) { name = newName != nullptr ? newName : ""; }

cairo_font_face_t* CFontDesc::getFontFace() const { return resolve(name, style).face; }

std::string CFontDesc::getResolvedFamily() const { return resolve(name, style).family; }
