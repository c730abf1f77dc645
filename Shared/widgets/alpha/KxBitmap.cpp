/*
 * Starts a bitmap without picture memory and releases block and context with it.
 */
#include "KxBitmap.h"

#include "COffscreenContext.h"
#include "KxAligned.h"

KxBitmap::KxBitmap() : CBitmap(CResourceDescription(0L), 1, nullptr) {}

KxBitmap::~KxBitmap() {
    if (alignedBlock != nullptr) KxDeAlocAligned(alignedBlock);
    delete offscreen;
}
