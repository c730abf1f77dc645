// A kit bitmap whose picture lives in an offscreen context it owns (the alpha
// renderer's memory), optionally with an aligned block it frees with it.
#pragma once

#include "CBitmap.h"

class COffscreenContext;

class KxBitmap : public CBitmap {
public:
    // [main thread] No image, no context, no block; size 0 x 0.
    KxBitmap();
    // [main thread] Frees the block, then deletes the context.
    ~KxBitmap() override;
    KxBitmap(const KxBitmap&) = delete;
    KxBitmap& operator=(const KxBitmap&) = delete;

    // [main thread] The size the bitmap reports; its owner keeps it equal to
    // the picture's.
    void setPictureSize(long width, long height) { setBitmapSize(width, height); }

    COffscreenContext* offscreen = nullptr;
    void* alignedBlock = nullptr;
};
