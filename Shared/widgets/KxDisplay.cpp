/*
 * Draws a text, a formatted value or a picture from a frame strip, and lets the user change the
 * value by dragging or with the wheel. At idle, update copies bound text and values into the
 * control and marks it dirty only when something to be drawn has changed. draw then paints the
 * background, the static text and the value text in that order and clears the mark. A drag
 * suspends reading of the bound value until the button is released or the drag is cancelled, so
 * that the two do not compete.
 */
#include "KxDisplay.h"

#include "CBitmap.h"
#include "CFontDesc.h"
#include "KxBoundValue.h"
#include "KxCondition.h"
#include "KxFrame.h"
#include "KxLabel.h"
#include "KxPictureFont.h"
#include "KxTextFormat.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

// Accepts a format only when it consumes exactly one double, since valueText passes just that to
// snprintf. "%.2f dB" passes; "%d", "%f %f", "%*f" and a text holding only "%%" do not.
bool kxIsSingleFloatFormat(const std::string& f) {
    int conversions = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        ++i;
        if (i < f.size() && f[i] == '%') continue;
        while (i < f.size() && std::strchr("-+ #0", f[i]) != nullptr) ++i;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
        }
        if (i >= f.size() || std::strchr("fFeEgGaA", f[i]) == nullptr) return false;
        ++conversions;
    }
    return conversions == 1;
}

KxDisplay::KxDisplay(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(size, listener, tag, frame) {
    controlType = kKxDisplay;
    fontColor = kBlackCColor;
}

KxDisplay::KxDisplay(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* t, bool show)
    : KxDisplay(size, listener, tag, frame) {
    showValue = show;
    if (t != nullptr) {
        text = t;
        setDirty(true);
    }
}

// Both objects are owned by the display, so they must come from new and must not be shared with
// another one.
KxDisplay::~KxDisplay() {
    delete textSource;
    delete textCondition;
}

// Clears textCondition and textSource without deleting them, so call it before they are assigned.
// The -1 in lastSwitchValue makes the first poll of a switch at 0 or 1 count as a change.
void KxDisplay::ctrlInit() {
    lineHeight = 0;
    boundText = nullptr;
    maxValue = 1.0f;
    minValue = 0.0f;
    dragScale = 1.0f;
    lowThreshold = -300000.0f;
    digits = 3;
    decimals = 3;
    frameHeight = 0;
    frameCount = 0;
    lastFrameOffset = -1;
    alphaBackground = false;
    rawValue = false;
    integerValue = false;
    horizontalDrag = false;
    shortenMode = 0;
    insetLeft = insetTop = insetRight = insetBottom = 0;
    backgroundAlpha = 0;
    fontColor = kBlackCColor;
    controlType = kKxDisplay;
    textAlign = 0;
    switchValue = nullptr;
    lastSwitchValue = -1.0f;
    textCondition = nullptr;
    textSource = nullptr;
}

void KxDisplay::setstr(const char* t) {
    if (t == nullptr) return;
    text = t;
    setDirty(true);
}

void KxDisplay::setstrconvert(void (*convert)(float, char*)) { strConvert = convert; }

void KxDisplay::setstrconvertwithuser(void (*convert)(float, char*, void*), void* user) {
    strConvertUser = convert;
    strConvertUserData = user;
}

// An asterisk anywhere in the text counts as present, and an empty text stays empty.
void KxDisplay::addAsterixToStringIfNotThere() {
    if (text.empty()) return;
    if (text.find('*') == std::string::npos) text += "*";
    setDirty(true);
}

void KxDisplay::addMenu(KxControl* m) { menu = m; }

// Maps the bound float to its place in the range: with limits -20 and 20, a bound 10 gives 30 / 40
// = 0.75. maxValue must differ from minValue.
float KxDisplay::boundPosition() const {
    return (kxPollBound(valuePtr) - minValue) / (maxValue - minValue);
}

// Gives the pixel offset of the picture to draw. In raw mode the bound float is the index itself;
// otherwise the position is spread over frameCount - 1 steps. With 11 frames and position 0.37 the
// index is 3.7, and roundFrame makes it 4.2, so that the cut to an integer rounds to the nearest
// picture.
int KxDisplay::stripOffset() const {
    float index;
    if (valuePtr != nullptr)
        index = rawValue ? kxPollBound(valuePtr)
                         : static_cast<float>(frameCount - 1) * boundPosition() + (roundFrame ? 0.5f : 0.0f);
    else
        index = static_cast<float>(frameCount - 1) * value;
    return static_cast<int>(kxDrawIndex(index, frameCount)) * frameHeight;
}

// A switch at 0 selects the static text and at 1 the value text. Without a switch both questions
// are answered with true, so both can be drawn.
bool KxDisplay::switchShows(float wanted) const {
    return switchValue == nullptr || kxPollBound(switchValue) == wanted;
}

void KxDisplay::update(CDrawContext* context) {
    if (!isVisible()) return;
    if (boundText != nullptr && *boundText != text) {
        text = *boundText;
        setDirty(true);
    }
    if (switchValue != nullptr) {
        const float s = kxPollBound(switchValue);
        if (!kxSameFloat(s, lastSwitchValue)) {
            setDirty(true);
            lastSwitchValue = s;
        }
    }
    // While dragging, value belongs to the user; reading the bound float now could pull it back
    // between two moves.
    if (valuePtr != nullptr && !dragging) {
        const float next = rawValue ? kxPollBound(valuePtr) : boundPosition();
        if (!kxSameFloat(next, value)) {
            setValue(next);
            // lastFrameOffset is recorded by draw only for a bound strip. A display without a
            // strip therefore compares 0 with the initial -1 and redraws for each new value, while
            // a strip redraws only when another picture is due.
            const int offset = frameStrip != nullptr ? stripOffset() : 0;
            if (offset != lastFrameOffset) setDirty(true);
            else setOldValue(next); // the same picture: no redraw for this value
        }
    }
    // The condition is polled last and only when there is a source to write the text.
    if (textCondition != nullptr && textSource != nullptr && textCondition->isTrue()) {
        textSource->writeText(text);
        setDirty(true);
    }
    KxControl::update(context);
}

CRect KxDisplay::textRect() const {
    return CRect(size.left + insetLeft, size.top + insetTop, size.right - insetRight, size.bottom - insetBottom);
}

void KxDisplay::drawText(CDrawContext* context, const std::string& t, const CRect& r, int cutMode) {
    if (pictureFont != nullptr) {
        // Picture fonts take 3 for right alignment where the kit takes 2.
        const unsigned align = textAlign == 2 ? 3u : static_cast<unsigned>(textAlign);
        if (lineHeight > 0) {
            const int lines = getnumLineBreaks(t.c_str());
            // One byte more than the whole text is enough for any single line and its terminator.
            std::vector<char> line(t.size() + 1);
            for (int i = 0; i < lines; ++i) {
                if (!getLine(static_cast<unsigned>(i), line.data(), t.c_str(), line.size())) continue;
                const CCoord top = r.top + static_cast<CCoord>(i) * lineHeight;
                pictureFont->draw(context, CRect(r.left, top, r.right, top + lineHeight), line.data(), align, true,
                                  cutMode);
            }
        } else {
            pictureFont->draw(context, r, t.c_str(), align, true, cutMode);
        }
        return;
    }
    const auto align = static_cast<CHoriTxtAlign>(textAlign >= 0 && textAlign <= 2 ? textAlign : 0);
    if (lineHeight > 0) kxDrawLinesInBands(context, t, r, lineHeight, align);
    else context->drawString(t.c_str(), r, false, align);
}

// The first source that is set wins: info text, converter, converter with user data, integer, then
// the built-in format. The result is empty when values are off or the switch selects the static
// text.
std::string KxDisplay::valueText() {
    if (!showValue || !switchShows(1.0f)) return std::string();
    char out[kValueTextSize] = {};
    if (infoSource != nullptr) {
        const char* info = infoSource->getInfoText();
        std::snprintf(out, sizeof out, "%s", info != nullptr ? info : "");
    } else if (strConvert != nullptr) {
        char converted[kValueTextSize] = {};
        strConvert(value, converted);
        // The terminator bounds later reading only; the converter itself must write no more than
        // kValueTextSize bytes.
        converted[kValueTextSize - 1] = 0;
        std::snprintf(out, sizeof out, "%s%s", prefix.c_str(), converted);
    } else if (strConvertUser != nullptr) {
        strConvertUser(value, out, strConvertUserData);
        out[kValueTextSize - 1] = 0;
    } else if (integerValue) {
        std::snprintf(out, sizeof out, "%d%s", kxTruncInt(value), suffix.c_str());
    } else {
        // Width and precision of the built-in format stay where a 256-byte text holds them.
        const int width = digits < 0 ? 0 : (digits > 200 ? 200 : digits);
        const int precision = decimals < 0 ? 0 : (decimals > 200 ? 200 : decimals);
        char number[kValueTextSize] = {};
        // A prefix takes precedence over a custom format. With digits 3, decimals 1, prefix "G",
        // suffix " dB" and value 2.5, the text is "G 2.5 dB".
        if (!prefix.empty())
            std::snprintf(number, sizeof number, "%s %*.*f", prefix.c_str(), width, precision, double(value));
        else if (!format.empty() && kxIsSingleFloatFormat(format))
            std::snprintf(number, sizeof number, format.c_str(), double(value));
        else
            std::snprintf(number, sizeof number, "%*.*f", width, precision, double(value));
        std::snprintf(out, sizeof out, "%s%s", number, suffix.c_str());
    }
    // Written as a negated comparison so that NaN, for which every comparison is false, also shows
    // lowText.
    if (!(value >= lowThreshold)) return lowText.substr(0, kValueTextSize - 1);
    return out;
}

void KxDisplay::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr) return;
    if (pBackground != nullptr) {
        if (alphaBackground)
            pBackground->drawAlphaBlend(context, size, CPoint(0, 0),
                                        static_cast<unsigned char>(backgroundAlpha & 0xFF));
        else if (getTransparency())
            pBackground->drawTransparent(context, size, CPoint(0, 0));
        else
            pBackground->draw(context, size, CPoint(0, 0));
    } else if (frameStrip != nullptr) {
        const int offset = stripOffset();
        // Remembered so that update can tell whether a new bound value needs another picture.
        if (valuePtr != nullptr) lastFrameOffset = offset;
        const CPoint source = horizontalStrip ? CPoint(offset, 0) : CPoint(0, offset);
        if (getTransparency()) frameStrip->drawTransparent(context, size, source);
        else frameStrip->draw(context, size, source);
    } else if (!noBackground) {
        resizableBackground.draw(size, context);
    }
    const CRect r = textRect();
    const bool kitFont = pictureFont == nullptr;
    auto setUpKitFont = [&] {
        if (font != nullptr) font->setStyle(fontStyle);
        context->setFont(font, fontSize);
        context->setFontColor(fontColor);
        context->setFontSpace(fontSpace);
    };
    // The font object may be the one shared through the frame, so style and spacing are put back
    // before other controls draw with them.
    auto resetKitFont = [&] {
        context->setFontSpace(0.0f);
        if (font != nullptr) font->setStyle(0);
    };

    const bool hasColoredText = !coloredText.segments.empty();
    if (!(text.empty() && !hasColoredText) && switchShows(0.0f)) {
        if (kitFont) setUpKitFont();
        if (lineHeight > 0 || !(hasColoredText && valuePtr != nullptr)) {
            drawText(context, text, r, kitFont ? 0 : shortenMode);
        } else {
            // The entry by the bound float; an index outside the entries shows "Err".
            const float v = kxPollBound(valuePtr);
            // The range is checked before the conversion because casting NaN, a negative or a too
            // large float to unsigned is undefined; index 0 stands in for those.
            const bool inside = v >= 0.0f && v < static_cast<float>(coloredText.segments.size());
            const auto entry = static_cast<unsigned>(inside ? v : 0.0f);
            if (!kitFont) {
                const unsigned align = coloredText.alignment == kRightText ? 3u : unsigned(coloredText.alignment);
                pictureFont->draw(context, r, inside ? coloredText.segments[entry].text.c_str() : "Err", align,
                                  true, shortenMode);
            } else if (inside) {
                coloredText.draw(size, context, entry);
            }
        }
        if (kitFont) resetKitFont();
    }

    const std::string shown = valueText();
    if (showValue && switchShows(1.0f)) {
        if (kitFont) setUpKitFont();
        drawText(context, shown, r, 0);
        if (kitFont) resetKitFont();
        else context->setFontSpace(0.0f);
    }
    setDirty(false);
}

CMouseEventResult KxDisplay::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!size.pointInsideInclusive(where) || !getMouseEnabled() || !isVisible()) return kMouseEventNotHandled;
    // The menu takes over the pointer, so no drag is started and no moves or release are
    // requested.
    if ((buttons & kRButton) && menu != nullptr) {
        CPoint at = where;
        CRect area = mouseableArea;
        menu->showModal(kModalCloseOutside, &at, tag, &area, false);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    dragging = true;
    lastMousePoint = where;
    return kMouseEventHandled;
}

CMouseEventResult KxDisplay::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!showValue || !(buttons & (kLButton | kRButton)) || !dragging) return kMouseEventNotHandled;
    // Moving up lowers y, and the negative step turns that into an increase: 10 pixels up add 0.1
    // at dragScale 1, or 0.005 with shift. The horizontal distance is negated so that moving right
    // increases too.
    const float delta = horizontalDrag ? -static_cast<float>(where.x - lastMousePoint.x)
                                       : static_cast<float>(where.y - lastMousePoint.y);
    lastMousePoint = where;
    const float step = (buttons & kShift) ? -0.0005f : -0.01f;
    // The value is set before the listener is called, so valueChanged reads the new one.
    setValue(kxHoldIn(value + delta * step * dragScale, getMin(), getMax()));
    if (listener != nullptr) listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult KxDisplay::onMouseUp(CPoint&, const long&, unsigned) {
    dragging = false;
    // Cutting to a whole number waits for the release; done at each move, it would discard the
    // small steps and the value could hardly rise.
    if (integerValue) setValue(static_cast<float>(kxTruncInt(value)));
    setDirty(true);
    return kMouseEventNotHandled;
}

// Ends the drag so that update follows the bound value again; the value reached so far is not
// restored here.
void KxDisplay::onMouseCancelled(unsigned) {
    dragging = false;
    setDirty(true);
}

// One wheel unit changes the value by 0.0175, regardless of dragScale and shift.
bool KxDisplay::onWheel(const CPoint&, const float& distance, const long&) {
    if (!getMouseEnabled() || !isVisible()) return false;
    setValue(kxHoldIn(value + distance * 0.0175f, getMin(), getMax()));
    if (listener != nullptr) listener->valueChanged(this);
    setDirty(true);
    return true;
}
