// A font description of the kit: family name, size in points and style bits.
// Families are resolved through fontconfig, and every family, known or not,
// lands on a Liberation face ("Arial", "Helvetica", "Lucida Grande" and unknown
// names on Liberation Sans; monospaced and serif families on Liberation Mono
// and Liberation Serif), so text measures and draws the same on every machine.
#pragma once

#include "CBaseObject.h"
#include "CGeometry.h"

#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

enum CTxtFace {
    kNormalFace = 0,
    kBoldFace = 1 << 0,
    kItalicFace = 1 << 1,
    kUnderlineFace = 1 << 2,
    // Honoured by CDrawContext::drawStringUTF8.
    kRotateLeftFace = 1 << 3,  // rotated by -pi/2 (wins over kRotateRightFace)
    kRotateRightFace = 1 << 4, // rotated by +pi/2
    kMultiLineFace = 1 << 5,   // laid out over lines in the clipping rectangle
};

class CFontDesc : public CBaseObject {
public:
    CFontDesc(const char* name = nullptr, const CCoord& size = 0, const long style = 0);
    ~CFontDesc() override;

    // [main thread]
    const char* getName() const { return name.c_str(); }
    CCoord getSize() const { return size; }
    long getStyle() const { return style; }
    void setName(const char* newName);
    void setSize(CCoord newSize) { size = newSize; }
    void setStyle(long newStyle) { style = newStyle; }

    // [main thread] The cairo face fontconfig chose for this family and style
    // (shared and cached; never release it), and that face's family name.
    cairo_font_face_t* getFontFace() const;
    std::string getResolvedFamily() const;

private:
    std::string name;
    CCoord size;
    long style;
};

typedef CFontDesc* CFontRef;
