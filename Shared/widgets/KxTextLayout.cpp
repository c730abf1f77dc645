/*
 * Draws text line by line downwards from a starting rectangle, wraps words into lines, and
 * shortens strings or paths to a pixel width. Plain multi-line drawing goes through eachLine;
 * wrapped drawing first collects its lines in kxBreakLines, which takes its measuring function as
 * an argument and so needs no drawing context. Widths depend on the font the context holds at that
 * moment, so the font must be set before these calls. The two path cutters share cutFront and
 * differ in how they measure and in whether an exact fit counts.
 */
#include "KxTextLayout.h"

#include "KxPictureFont.h"
#include "KxTextFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kLineCopy = 1024;
constexpr size_t kPathCopy = 512;

// Values outside 0 to 2 are pulled to the nearer end before the cast, so 7 becomes 2.
CHoriTxtAlign kitAlign(int align) { return static_cast<CHoriTxtAlign>(std::clamp(align, 0, 2)); }

// Draws every line; measure (when set) sees each line.
template <class Measure>
void eachLine(CDrawContext* ctx, const char* text, int align, CRect rect, int lineHeight, Measure measure) {
    if (ctx == nullptr || text == nullptr) return;
    rect.bottom = rect.top + lineHeight;
    const int lines = getnumLineBreaks(text);
    char line[kLineCopy];
    for (int i = 0; i < lines; ++i) {
        // A refused line ends the loop, so the lines after it are neither drawn nor measured.
        if (!getLine(static_cast<unsigned>(i), line, text, sizeof line)) break;
        ctx->drawString(line, rect, false, kitAlign(align));
        measure(line);
        rect.offset(0, lineHeight);
    }
}

template <class Width>
std::string cutFront(const char* path, double limit, bool wholeMayEqual, Width width) {
    if (path == nullptr) return std::string();
    const double whole = width(path);
    if (whole < limit || (wholeMayEqual && whole == limit)) return path;
    char copy[kPathCopy];
    const size_t n = strnlen(path, kPathCopy - 1);
    std::memcpy(copy, path, n);
    copy[n] = 0;
    // The dots overwrite the two characters before the separator, so the scan starts at 2, where
    // both exist. "/usr/local/lib" cut at index 4 gives "../local/lib". Going from the front finds
    // the longest tail that passes the test.
    for (size_t i = 2; i < n; ++i) {
        if (copy[i] != '/' || !(width(copy + i - 1) < limit)) continue;
        copy[i - 2] = '.';
        copy[i - 1] = '.';
        return std::string(copy + i - 2);
    }
    return path;
}

} // namespace

void drawMultiLineRegular(CDrawContext* ctx, const char* text, int align, CRect rect, int lineHeight) {
    eachLine(ctx, text, align, rect, lineHeight, [](const char*) {});
}

long drawMultiLineRegularFeedback(CDrawContext* ctx, const char* text, int align, CRect rect, int lineHeight) {
    const long W = static_cast<long>(rect.width());
    bool any = false;
    long largest = 0;
    eachLine(ctx, text, align, rect, lineHeight, [&](const char* line) {
        const long excess = std::lround(ctx->getStringWidth(line)) - W;
        largest = any ? std::max(largest, excess) : excess;
        any = true;
    });
    return largest;
}

// Fills line greedily and closes it when the next word no longer fits. At one unit per character
// and width 5, "aa bb cc" gives "aa bb " and "cc": a closed line keeps its trailing blank.
std::vector<std::string> kxBreakLines(const char* text, double width,
                                      const std::function<double(const std::string&)>& measure) {
    std::vector<std::string> lines;
    if (text == nullptr) return lines;
    auto fits = [&](const std::string& s) { return measure(s) <= width; };
    // The longest head of s that fits, at least one character. Grown from
    // the front: a head's width never shrinks as it grows, and a long word
    // in a narrow rectangle then costs one short measure per character.
    auto head = [&](const std::string& s) {
        size_t k = 1;
        while (k < s.size() && fits(s.substr(0, k + 1))) ++k;
        return k;
    };
    std::string line;
    const char* p = text;
    while (true) {
        const char* end = std::strchr(p, ' ');
        const std::string word = end != nullptr ? std::string(p, end) : std::string(p);
        if (!fits(line + word)) {
            if (!line.empty()) {
                lines.push_back(line);
                line = word;
            } else {
                const size_t k = head(word);
                lines.push_back(word.substr(0, k));
                line = word.substr(k);
            }
            // The word moved to a fresh line may itself be too wide, so it is broken here until
            // the rest fits.
            while (!line.empty() && !fits(line)) {
                const size_t k = head(line);
                lines.push_back(line.substr(0, k));
                line.erase(0, k);
            }
        } else {
            line += word;
        }
        if (end == nullptr) break;
        line += ' ';
        p = end + 1;
    }
    // The remainder is added even when empty, so an empty text yields one empty line.
    lines.push_back(line);
    return lines;
}

void drawMultiLineAutoLineBreak(CDrawContext* ctx, const char* text, int align, CRect rect, int lineHeight) {
    if (ctx == nullptr || text == nullptr) return;
    const auto lines =
        kxBreakLines(text, rect.width(), [ctx](const std::string& s) { return ctx->getStringWidth(s.c_str()); });
    CRect r(rect.left, rect.top, rect.right, rect.top + lineHeight);
    for (const std::string& line : lines) {
        ctx->drawString(line.c_str(), r, false, kitAlign(align));
        r.offset(0, lineHeight);
    }
}

std::string cutStringReverseFolder(const char* path, CDrawContext* ctx, const CRect& rect) {
    if (ctx == nullptr) return path != nullptr ? path : "";
    return cutFront(path, rect.width(), false, [ctx](const char* s) { return ctx->getStringWidth(s); });
}

std::string cutStringReverseFolder(const char* path, KxPictureFont* font, const CRect& rect) {
    if (font == nullptr) return path != nullptr ? path : "";
    // An exact fit stays whole here; the context overload tries to cut it.
    return cutFront(path, rect.width(), true,
                    [font](const char* s) { return static_cast<double>(font->getStringWidth(s)); });
}

void KxMultipleColoredText::draw(CRect rect, CDrawContext* ctx, unsigned index) {
    if (ctx == nullptr || index >= segments.size()) return;
    if (font != nullptr) ctx->setFont(font, fontSize, ctx->getFontStyle());
    rect.offset(offsetX, offsetY);
    ctx->setFontColor(segments[index].color);
    ctx->drawString(segments[index].text.c_str(), rect, false, alignment);
}

std::string shortenString(CDrawContext* ctx, std::string& s, int width) {
    std::string copy = s.substr(0, 1023);
    if (ctx == nullptr) return copy;
    bool cut = false;
    while (!copy.empty() && ctx->getStringWidth(copy.c_str()) > width) {
        copy.pop_back();
        cut = true;
    }
    // The dots replace characters instead of being appended: "abcdef" left after cutting becomes
    // "abcd..".
    if (cut && copy.size() >= 5) copy.replace(copy.size() - 2, 2, "..");
    return copy;
}
