// A fixed text in a kit font, on one line or over several lines (a line ends
// at a line feed or at the two characters backslash and n), each line in its
// own band of lineHeight pixels. The about box's version text is one.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <string>

class KxLabel : public KxControl {
public:
    // A null text is kept as an empty one, which draws nothing. The mouse is
    // disabled: a label takes no presses.
    KxLabel(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* text, CFontDesc* font,
            unsigned fontSize, CColor colour, unsigned lineHeight, unsigned textAlign);

    void draw(CDrawContext* context) override;

    std::string text;
    unsigned lineHeight = 0; // 0: one line
    unsigned textAlign = 0;  // 0 left, 1 centre, 2 right
};

// [main thread] Draws every existing line of text into its band of lineHeight
// pixels from rect's top, across rect's width, in the context's font.
void kxDrawLinesInBands(CDrawContext* context, const std::string& text, const CRect& rect, int lineHeight,
                        CHoriTxtAlign align);
