/*
 * Paints the background bitmap from imageOffset, whole in draw or clipped to the update area in
 * drawRect, and clears the dirty flag even when nothing was drawn.
 */
#include "KxBackgroundImage.h"

#include "CBitmap.h"

KxBackgroundImage::KxBackgroundImage(CRect r, CControlListener* l, int t, KxFrame* f, CBitmap* image)
    : KxControl(r, l, t, f) {
    setBackground(image);
}

void KxBackgroundImage::draw(CDrawContext* context) {
    CBitmap* image = getBackground();
    if (context != nullptr && isVisible() && image != nullptr) image->draw(context, size, imageOffset);
    setDirty(false);
}

void KxBackgroundImage::drawRect(CDrawContext* context, const CRect& updateRect) {
    CBitmap* image = getBackground();
    if (context != nullptr && isVisible() && image != nullptr) {
        CRect r = updateRect;
        // With the view at left 100 and no offset, an update starting at 130 copies from 30 pixels
        // into the image.
        r.bound(size);
        if (!r.isEmpty())
            image->draw(context, r,
                        CPoint(imageOffset.x + r.left - size.left, imageOffset.y + r.top - size.top));
    }
    setDirty(false);
}
