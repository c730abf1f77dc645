// The library's text and picture display: a fixed text, a value text made
// from a bound float (by a callback, another control's info text or a number
// format) and/or one frame of a bitmap strip chosen by that float. It follows
// its bound float and text at every frame idle, redrawing only when what it
// shows changes; a drag or the wheel changes its kit value and tells the
// listener (the display never writes the bound float); a right click can open
// a menu. The owner sets the public fields after construction.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"
#include "KxResizableBackground.h"
#include "KxTextLayout.h"

#include <string>

class CBitmap;
class KxCondition;

// Writes the text a display shows when its condition holds.
class KxDisplayTextSource {
public:
    virtual ~KxDisplayTextSource() = default;
    // [main thread]
    virtual void writeText(std::string& out) = 0;
};

class KxDisplay : public KxControl {
public:
    static constexpr size_t kValueTextSize = 256; // value texts are at most 255 characters

    KxDisplay(CRect size, CControlListener* listener, int tag, KxFrame* frame);
    // A non-null text becomes the fixed text.
    KxDisplay(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* text, bool showValue);
    ~KxDisplay() override;

    // Puts the configuration back to its defaults; showValue, roundFrame,
    // noBackground, horizontalStrip, the texts and the callbacks stay.
    void ctrlInit();
    // Replaces the fixed text (null is ignored).
    void setstr(const char* text);
    // out holds kValueTextSize bytes.
    void setstrconvert(void (*convert)(float value, char* out));
    void setstrconvertwithuser(void (*convert)(float value, char* out, void* user), void* user);
    // One "*" at the end of a non-empty text that holds none yet.
    void addAsterixToStringIfNotThere();
    void addMenu(KxControl* menu) override;

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;

    // The value text draw would show now (empty when none is shown).
    std::string valueText();
    // The strip offset draw would use now: frame index times frameHeight, the
    // index held inside the strip.
    int stripOffset() const;

    void (*strConvert)(float value, char* out) = nullptr;
    void (*strConvertUser)(float value, char* out, void* user) = nullptr;
    void* strConvertUserData = nullptr;
    KxResizableBackground resizableBackground;
    KxMultipleColoredText coloredText;
    KxCondition* textCondition = nullptr;       // owned
    KxDisplayTextSource* textSource = nullptr;  // owned
    int lineHeight = 0;
    KxControl* menu = nullptr;
    KxControl* infoSource = nullptr;
    float* switchValue = nullptr;
    float lastSwitchValue = -1.0f;
    CBitmap* frameStrip = nullptr;
    int textAlign = 0;
    std::string* boundText = nullptr;
    std::string text;
    std::string suffix;
    std::string prefix;
    std::string format;
    std::string lowText;
    CPoint lastMousePoint;
    float* valuePtr = nullptr;
    float maxValue = 1.0f;
    float minValue = 0.0f;
    float dragScale = 1.0f;
    float lowThreshold = -300000.0f;
    int digits = 3;
    int decimals = 3;
    int frameHeight = 0;
    int frameCount = 0;
    int lastFrameOffset = -1;
    int insetLeft = 0;
    int insetTop = 0;
    int insetRight = 0;
    int insetBottom = 0;
    int backgroundAlpha = 0;
    int fontStyle = 0;
    bool alphaBackground = false;
    bool showValue = true;
    bool dragging = false;
    bool rawValue = false;
    bool integerValue = false;
    bool horizontalDrag = false;
    bool roundFrame = false;
    bool noBackground = false;
    unsigned char shortenMode = 0;
    bool horizontalStrip = false;

private:
    float boundPosition() const;
    CRect textRect() const;
    // Draws t by the bitmap font or the kit font, one line or in bands.
    void drawText(CDrawContext* context, const std::string& t, const CRect& r, int cutMode);
    bool switchShows(float wanted) const;
};

// [any thread] A user's printf format for one float is taken only when it
// holds exactly one float conversion (flags, width and precision allowed)
// and otherwise only "%%": anything else would read arguments that are not
// there.
bool kxIsSingleFloatFormat(const std::string& format);
