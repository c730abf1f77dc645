// Text layout with the kit's fonts: multi-line text (lines end at a line feed
// or at the two characters "\" "n"), word wrapping, paths shortened from the
// front to keep their last folders, and a list of coloured texts of which one
// is shown. Fixed buffers bound every copy: a line is cut to 1023 characters,
// a path to 511.
#pragma once

#include "CDrawContext.h"
#include "CGeometry.h"

#include <functional>
#include <string>
#include <vector>

class KxPictureFont;

// [main thread] all of these.
// s cut from the end until it fits width pixels ("..": the last two characters kept
// when something was cut and 5 or more remain).
std::string shortenString(CDrawContext* ctx, std::string& s, int width);
void drawMultiLineRegular(CDrawContext* ctx, const char* text, int align, CRect rect, int lineHeight);
// As drawMultiLineRegular; answers the largest (line width - rect width): how
// far the widest line passes the rectangle, or minus the smallest spare.
long drawMultiLineRegularFeedback(CDrawContext* ctx, const char* text, int align, CRect rect, int lineHeight);
// Word wrap at blanks; a word wider than the rectangle is broken, at least one
// character per line, so the layout always ends.
void drawMultiLineAutoLineBreak(CDrawContext* ctx, const char* text, int align, CRect rect, int lineHeight);
// The lines drawMultiLineAutoLineBreak draws, measured by measure.
std::vector<std::string> kxBreakLines(const char* text, double width,
                                      const std::function<double(const std::string&)>& measure);

// ".." and the path's tail from the first folder separator whose tail fits;
// the path unchanged when it fits or nothing does.
std::string cutStringReverseFolder(const char* path, CDrawContext* ctx, const CRect& rect);
std::string cutStringReverseFolder(const char* path, KxPictureFont* font, const CRect& rect);

struct KxTextAndColor {
    std::string text;
    CColor color;
};

class KxMultipleColoredText {
public:
    // [main thread] Draws segment index (nothing past the last) in its colour,
    // with the font at fontSize, in rect moved by the offsets.
    void draw(CRect rect, CDrawContext* ctx, unsigned index);

    CFontDesc* font = nullptr;
    int offsetX = 0;
    int offsetY = 0;
    int fontSize = 12;
    CHoriTxtAlign alignment = kLeftText;
    std::vector<KxTextAndColor> segments;
};
