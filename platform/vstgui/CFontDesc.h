// A font description of the kit: family name, size in points and style bits.
// Families are resolved through fontconfig ("Arial" and "Helvetica" land on
// Liberation Sans), so text measures the same on every machine.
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
