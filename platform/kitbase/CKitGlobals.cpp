/*
 * Holds the kit's shared colours and fonts, and the two calls that fill and release them. The
 * colours have their values before any call, while the font pointers stay null until kitStartup
 * walks a table pairing each pointer with a face and a size. kitShutdown walks the same table, so
 * a row added there is both built and released.
 */
#include "CKitGlobals.h"

#include "CGeometry.h"

CColor kTransparentCColor{255, 255, 255, 0};
CColor kBlackCColor{0, 0, 0, 255};
CColor kWhiteCColor{255, 255, 255, 255};
CColor kGreyCColor{127, 127, 127, 255};
CColor kRedCColor{255, 0, 0, 255};
CColor kGreenCColor{0, 255, 0, 255};
CColor kBlueCColor{0, 0, 255, 255};
CColor kYellowCColor{255, 255, 0, 255};
CColor kMagentaCColor{255, 0, 255, 255};
CColor kCyanCColor{0, 255, 255, 255};
CColor kYellowCColor3{255, 255, 100, 0};
CColor kDarkOrange{245, 127, 55, 0};
CColor kBrightBlue{69, 196, 220, 0};
CColor kKxYellow{203, 203, 141, 0};
CColor kKxRed{203, 101, 101, 0};
CColor kKxGreen{101, 203, 101, 0};
CColor kKxBlue{128, 179, 179, 0};
CColor kKxInvalidColor{1, 1, 1, 0};

CFontRef gSystemFont = nullptr;
CFontRef gNormalFontVeryBig = nullptr;
CFontRef gNormalFontBig = nullptr;
CFontRef gNormalFont = nullptr;
CFontRef gNormalFontSmall = nullptr;
CFontRef gNormalFontSmaller = nullptr;
CFontRef gNormalFontVerySmall = nullptr;
CFontRef gSymbolFont = nullptr;

namespace {

// Keeps the address of the global rather than its value, so both loops can write through it.
struct KitFont {
    CFontRef* global;
    const char* face;
    int size;
};

const KitFont kKitFonts[] = {
    {&gSystemFont, "Lucida Grande", 12},     {&gNormalFontVeryBig, "Helvetica", 18},
    {&gNormalFontBig, "Helvetica", 14},      {&gNormalFont, "Helvetica", 12},
    {&gNormalFontSmall, "Helvetica", 11},    {&gNormalFontSmaller, "Helvetica", 10},
    {&gNormalFontVerySmall, "Helvetica", 9}, {&gSymbolFont, "Helvetica", 12},
};

} // namespace

void kitStartup() {
    // The first row stands for the whole table: it is set with the others and nulled by
    // kitShutdown, so a later start builds the fonts again.
    if (gSystemFont != nullptr) return;
    for (const KitFont& f : kKitFonts) *f.global = new CFontDesc(f.face, f.size, 0);

    // The colours are plain variables, so this also undoes changes made to them since program
    // start.
    kTransparentCColor = {255, 255, 255, 0};
    kBlackCColor = {0, 0, 0, 255};
    kWhiteCColor = {255, 255, 255, 255};
    kGreyCColor = {127, 127, 127, 255};
    kRedCColor = {255, 0, 0, 255};
    kGreenCColor = {0, 255, 0, 255};
    kBlueCColor = {0, 0, 255, 255};
    kYellowCColor = {255, 255, 0, 255};
    kMagentaCColor = {255, 0, 255, 255};
    kCyanCColor = {0, 255, 255, 255};
    kYellowCColor3 = {255, 255, 100, 0};
    kDarkOrange = {245, 127, 55, 0};
    kBrightBlue = {69, 196, 220, 0};
    kKxYellow = {203, 203, 141, 0};
    kKxRed = {203, 101, 101, 0};
    kKxGreen = {101, 203, 101, 0};
    kKxBlue = {128, 179, 179, 0};
    kKxInvalidColor = {1, 1, 1, 0};
}

void kitShutdown() {
    for (const KitFont& f : kKitFonts) {
        // The global is cleared before the reference is dropped, so it is not left pointing at a
        // deleted font. A font remembered elsewhere lives on.
        CFontRef font = *f.global;
        *f.global = nullptr;
        if (font != nullptr) font->forget();
    }
}
