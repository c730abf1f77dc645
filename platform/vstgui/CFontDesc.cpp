#include "CFontDesc.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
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

// Faces live as long as the process: views and contexts keep raw pointers.
using FaceCache = std::map<std::pair<std::string, long>, ResolvedFace>;
FaceCache* cacheMade = nullptr; // made at the first face

FaceCache& faceCache() {
    if (cacheMade == nullptr) cacheMade = new FaceCache();
    return *cacheMade;
}

// Whether this copy of the kit belongs to the program itself rather than to a
// plug-in library loaded into it (which has a copy of its own, unloaded first).
bool inMainProgram() {
    void* program = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    if (program == nullptr) return false;
    link_map* programMap = nullptr;
    const bool known = dlinfo(program, RTLD_DI_LINKMAP, &programMap) == 0;
    dlclose(program);
    Dl_info info{};
    link_map* ownMap = nullptr;
    if (!known || dladdr1(reinterpret_cast<void*>(&inMainProgram), &info, reinterpret_cast<void**>(&ownMap),
                          RTLD_DL_LINKMAP) == 0)
        return false;
    return ownMap == programMap;
}

// At exit (or when a plug-in library holding this copy is unloaded) the faces
// are released. cairo and fontconfig are shared by every copy in the process:
// only the program's own copy, which goes last, has them drop their caches, so
// leak checkers see only what the program itself kept.
void releaseFaces() {
    std::lock_guard<std::mutex> lock(faceMutex());
    if (cacheMade != nullptr) {
        for (auto& [key, resolved] : *cacheMade) cairo_font_face_destroy(resolved.face);
        delete cacheMade;
        cacheMade = nullptr;
    }
    if (!inMainProgram()) return;
    cairo_debug_reset_static_data();
    FcFini();
}

// Registered as this copy is loaded, not at its first face: exit handlers run
// last-registered first, so the program's copy (loaded first) has cairo and
// fontconfig drop their caches only after every plug-in copy let its faces go.
const bool kReleaseRegistered = std::atexit(releaseFaces) == 0;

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
// machines. Monospaced and serif stand-ins keep their kind.
std::string liberationFor(FcPattern* match) {
    int spacing = 0;
    if (match != nullptr && FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch &&
        spacing == FC_MONO)
        return "Liberation Mono";
    const std::string family = familyOf(match);
    if (family.find("Serif") != std::string::npos && family.find("Sans") == std::string::npos)
        return "Liberation Serif";
    return "Liberation Sans";
}

ResolvedFace resolve(const std::string& family, long style) {
    std::lock_guard<std::mutex> lock(faceMutex());
    auto key = std::make_pair(family, style & (kBoldFace | kItalicFace));
    auto found = faceCache().find(key);
    if (found != faceCache().end()) return found->second;

    ResolvedFace out;
    FcPattern* match = matchFamily(family, style);
    if (familyOf(match).rfind("Liberation", 0) != 0) {
        const std::string stand = liberationFor(match);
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
