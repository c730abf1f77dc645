/*
 * Draws fixed text without taking mouse input. A lineHeight of 0 sends the text out as one string,
 * and any other value goes through kxDrawLinesInBands, which gives each line its own strip of the
 * rectangle.
 */
#include "KxLabel.h"

#include "KxTextFormat.h"

#include <vector>

void kxDrawLinesInBands(CDrawContext* context, const std::string& text, const CRect& rect, int lineHeight,
                        CHoriTxtAlign align) {
    if (context == nullptr || lineHeight <= 0) return;
    const int lines = getnumLineBreaks(text.c_str());
    // Room for the longest possible line, the whole text, and its terminator.
    std::vector<char> line(text.size() + 1);
    for (int i = 0; i < lines; ++i) {
        if (!getLine(static_cast<unsigned>(i), line.data(), text.c_str(), line.size())) continue;
        const CCoord top = rect.top + static_cast<CCoord>(i) * lineHeight;
        context->drawString(line.data(), CRect(rect.left, top, rect.right, top + lineHeight), false, align);
    }
}

KxLabel::KxLabel(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* t, CFontDesc* f,
                 unsigned fs, CColor colour, unsigned lh, unsigned align)
    : KxControl(size, listener, tag, frame), text(t != nullptr ? t : ""), lineHeight(lh), textAlign(align) {
    controlType = kKxPlainControl;
    font = f;
    fontSize = static_cast<std::int32_t>(fs);
    fontColor = colour;
    setMouseEnabled(false);
}

void KxLabel::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr) return;
    setDirty(false);
    if (text.empty()) return;
    context->setFont(font, fontSize);
    context->setFontColor(fontColor);
    // Values above 2 fall back to 0 before the cast.
    const auto align = static_cast<CHoriTxtAlign>(textAlign <= 2 ? textAlign : 0);
    if (lineHeight == 0) {
        CRect r = size;
        r.left += 1;
        context->drawString(text.c_str(), r, false, align);
        return;
    }
    kxDrawLinesInBands(context, text, size, static_cast<int>(lineHeight), align);
}
