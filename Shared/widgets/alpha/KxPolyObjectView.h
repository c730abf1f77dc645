// Many small objects whose geometry and colours live in the owner's float
// arrays: sprites cut from one source bitmap, filled rectangles, lines,
// dashed lines or arcs. The view notices when the owner's values change,
// reports presses on objects with drag deltas to its listener, and can
// composite its sprites in software into a pixel picture (the super blit),
// optionally one picture shared by a group of views that draw into it in
// turn. The owner writes the data pointers and settings directly.
// Everything runs on the main (GUI) thread.
//
// Pixel memory here (the super-blit picture, the source copy and every pixel
// helper) holds each pixel as the bytes alpha, red, green, blue, premultiplied.
#pragma once

#include "KxBitmap.h"
#include "KxControl.h"

#include <cstdint>

class KxPolyObjectView;

// A super-blit group: made, zeroed and released by the owner, then set into
// blitGroup of every member before setupSuperBlit.
struct KxBlitGroup {
    KxPolyObjectView* leader;
    int frameStamp;
    int memberCount;
    int drawCount;
};

// Does nothing; kept for callers of the library.
void draw_line_antialias(unsigned*, unsigned, unsigned, unsigned, unsigned, unsigned char, unsigned char,
                         unsigned char);

class KxPolyObjectView : public KxControl {
public:
    // The owner's per-object arrays, in their order.
    enum ObjectArray { kPosX, kPosY, kSizeW, kSizeH, kAlphaOrWidth, kSrcX, kSrcY, kRed, kGreen, kBlue, kObjectArrays };
    // Draw modes.
    enum { kSprites, kFilledRects, kLines, kDashedLines, kArcs, kDashedArcs, kFilledArcs, kTintedSprites };

    // [main thread] No background, no view transparency, no data.
    KxPolyObjectView(CRect size, CControlListener* listener, int tag, KxFrame* frame);
    // [main thread] Deletes an owned destination and every local copy.
    ~KxPolyObjectView() override;
    KxPolyObjectView(const KxPolyObjectView&) = delete;
    KxPolyObjectView& operator=(const KxPolyObjectView&) = delete;

    // [main thread] Takes the owner's count and values; grows the local
    // arrays (allocates) when the count exceeds them.
    void saveLocal();
    // [main thread] An owner value differs from its local copy (a change of
    // the count alone is not seen).
    bool isObjDirty() const;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& area) override;
    void MydrawRect(CDrawContext* context, const CRect& area);
    void setupDrawRects();
    // [main thread] Prepares the super blit into dest (shared), into a
    // picture of its own (dest null) or not at all (none). Allocates.
    void setupSuperBlit(KxBitmap* dest, bool none);
    // [main thread] Copies the source bitmap's pixels (allocates).
    void initUseBmpData();
    // [main thread] Composites the sprites into the destination. No allocation
    // once the source is loaded.
    void DrawSuperBlit();
    void clearDestination();
    int mouseToObjectIndex(CPoint& where);
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;

    // [main thread] Pixel helpers on the destination's memory (alpha, red,
    // green, blue); every write stays inside the picture.
    void setPixel(int x, int y, CColor colour);
    void setNewAlpha(CColor& colour, unsigned char alpha);
    void mixColor(CColor& dst, CColor& src);
    void preMultDestination();
    void BlitFun();
    void deinit();

    uint32_t* sourcePixels = nullptr;
    KxBitmap* destination = nullptr;
    bool destinationShared = false;
    KxBlitGroup* blitGroup = nullptr;
    CPoint lastMouse;
    float* countPtr = nullptr;
    float* posX = nullptr;
    float* posY = nullptr;
    float* sizeW = nullptr;
    float* sizeH = nullptr;
    float* alphaOrWidth = nullptr;
    float* srcX = nullptr;
    float* srcY = nullptr;
    float* red = nullptr;
    float* green = nullptr;
    float* blue = nullptr;
    int objectCount = 0;
    int* local[kObjectArrays] = {};
    CRect* drawRects = nullptr;
    float* widthOut = nullptr;
    float* heightOut = nullptr;
    float pressed = 0.0f;
    float rightButton = 0.0f;
    float pressedObject = 0.0f;
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    CBitmap* sourceBitmap = nullptr;
    int selectedObject = -1;
    int drawMode = kSprites;
    bool drawBackground = true;
    bool objectsClickable = true;
    bool needsBlit = true;

private:
    const float* owner(int array) const;
    // Object i's rectangle of modes 0 and 1 (posY from the bottom, ordered).
    CRect spriteRect(int i) const;
    CColor colourOf(int i) const;
    int widthOf(int i) const { return local[kAlphaOrWidth][i]; }
    // The destination's memory when it measures width x height, else null.
    unsigned char* destinationPixels(long width, long height) const;
    long destinationWidth() const;
    long destinationHeight() const;
    void blitObject(int i, unsigned char* memory, long memoryWidth);
    void drawShapes(CDrawContext* context);
    void drawSprites(CDrawContext* context, const CRect& area);
    void report();

    int capacity = 0; // objects the local arrays hold
    long sourceWidth = 0;
    long sourceHeight = 0;
};
