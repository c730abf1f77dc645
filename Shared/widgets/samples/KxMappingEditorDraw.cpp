// The mapping editor's picture: key columns, velocity lines, the zones, the
// selected zone and the drop preview.
#include "KxMappingEditor.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "KxSampleZone.h"

#include <cstdio>

namespace {

// Zone pictures are blended in at a little over half coverage.
constexpr unsigned char kZoneImageAlpha = 136;
// The key columns and the root marker of a zone the instrument's search found
// are given without coverage for a kit that ignored alpha: drawn opaque here.
const CColor kBlackKey{100, 100, 100, 255};
const CColor kKeyC{220, 220, 220, 255};
const CColor kWhiteKey{150, 150, 150, 255};
const CColor kFoundRoot{205, 200, 150, 255};
const CColor kRoot{255, 200, 50, 255};
const CColor kPreview{150, 150, 250, 254};
// Characters of a name written downwards are this far apart.
constexpr CCoord kLetterStep = 14;

// A key's place in the octave decides: 61 % 12 is 1, so it is black, while 60 % 12 is 0, a C.
bool blackKey(long k)
{
    switch (k % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

} // namespace

// Drawn straight into the context under a clip to the view: the result is the
// same as painting a picture of the view and copying it, without making and
// converting a picture of the frame's size at every draw.
void KxMappingEditor::draw(CDrawContext* context)
{
    if (!isVisible() || zones == nullptr)
        return;
    CRect previousClip;
    context->getClipRect(previousClip);
    CRect clip = size;
    context->setClipRect(clip.bound(previousClip));
    context->setFillColor(backgroundColor);
    context->fillRect(size);
    // The children go under the grid, and the font is chosen only after them, so a font they leave
    // set does not reach the zone names.
    children().draw(context);
    drawGrid(context);
    context->setFont(font, 16);
    context->setFontColor(fontColor);
    drawZones(context);
    drawSelected(context);
    if (previewShown)
        drawPreview(context);
    setDirty(false);
    context->setClipRect(previousClip);
}

void KxMappingEditor::drawGrid(CDrawContext* context)
{
    const CCoord gt = graphRect.top;
    const CCoord gb = graphRect.bottom;
    context->setLineWidth(1);
    context->setFrameColor(kBlackCColor);
    for (long k = 0; k < 128; ++k) {
        context->setFillColor(blackKey(k) ? kBlackKey : k % 12 == 0 ? kKeyC : kWhiteKey);
        // The right edge is the next key's left edge, so neighbouring columns meet without a gap
        // however keytopix() rounds; the last key therefore asks for key 128.
        context->fillRect(CRect(keytopix(k), gt, keytopix(k + 1), gb));
        context->moveTo(CPoint(keytopix(k), gt));
        context->lineTo(CPoint(keytopix(k), gb));
    }
    context->moveTo(CPoint(graphRect.left, gb));
    context->lineTo(CPoint(graphRect.right, gb));
    for (long n = 1; n <= 10; ++n) {
        // Lines mark every twelfth velocity from 12 to 120, measured up from the bottom: with a
        // grid 254 pixels high, n = 1 lies 24 pixels above it and n = 10 lies 240.
        const CCoord y = gb - static_cast<long>(static_cast<float>(gb - gt) * static_cast<float>(12 * n) / 127.0f);
        context->moveTo(CPoint(graphRect.left, y));
        context->lineTo(CPoint(graphRect.right, y));
    }
    context->setFrameColor(outlineColor);
    context->drawRect(graphRect, kDrawStroked);
}

void KxMappingEditor::drawZones(CDrawContext* context)
{
    const bool detailed = zones->size() <= kDetailedZones;
    for (KxSampleZone* z : *zones) {
        CRect r;
        if (z == nullptr || !zoneRect(*z, r))
            continue;
        context->setFrameColor(outlineColor);
        // The outline comes before the test below, so the selected zone and the zones of a crowded
        // list still get one.
        context->drawRect(r, kDrawStroked);
        // drawSelected() paints the selected zone later, over all the others; a fill made here
        // would show through its blended picture.
        if (z == selectedZone || !detailed)
            continue;
        if (z->sample.left == nullptr) {
            context->setFillColor(kRedCColor);
            context->fillRect(r);
        } else {
            if (zoneImage != nullptr) {
                zoneImage->drawAlphaBlend(context, r, CPoint(0, 0), kZoneImageAlpha);
            } else {
                context->setFillColor(kGreenCColor);
                context->fillRect(r);
            }
            context->drawRect(r, kDrawStroked);
        }
        // The zone's own selected flag is separate from selectedZone and changes only the marker's
        // colour here.
        context->setFillColor(z->selected ? kFoundRoot : kRoot);
        context->fillRect(rootMarker(*z));
    }
}

// Puts one character on each line, 14 pixels apart, so the third starts 28 below r.top. Nothing
// stops at r.bottom: a long name runs on until the context's clip cuts it.
void KxMappingEditor::drawDownwards(CDrawContext* context, const std::string& text, const CRect& r)
{
    const auto lineHeight = static_cast<CCoord>(frame != nullptr ? frame->fontSize : 10);
    CCoord y = r.top;
    for (char c : text) {
        const char letter[2] = {c, 0};
        context->drawString(letter, CRect(r.left, y, r.right, y + lineHeight), false, kCenterText);
        y += kLetterStep;
    }
}

void KxMappingEditor::drawSelected(CDrawContext* context)
{
    CRect r;
    // Works from the pointer without looking it up in the list, so selectedZone has to be null or
    // a live zone. The limit on detailed zones does not apply here.
    if (selectedZone == nullptr || !zoneRect(*selectedZone, r))
        return;
    if (selectedZoneImage != nullptr) {
        selectedZoneImage->drawAlphaBlend(context, r, CPoint(0, 0), kZoneImageAlpha);
    } else {
        context->setFillColor(kWhiteCColor);
        context->fillRect(r);
    }
    context->setFrameColor(outlineColor);
    context->drawRect(r, kDrawStroked);
    context->setFillColor(selectedZone->selected ? kFoundRoot : kYellowCColor);
    context->fillRect(rootMarker(*selectedZone));
    drawDownwards(context, selectedZone->sample.name, r);
}

void KxMappingEditor::drawPreview(CDrawContext* context)
{
    const auto defaultSize = static_cast<CCoord>(frame != nullptr ? frame->fontSize : 10);
    for (std::size_t i = 0; i < dropNames.size(); ++i) {
        const auto n = static_cast<long>(i);
        // Stacked drops share two keys and climb by one velocity each: the first file covers 2 to
        // 3, the second 3 to 4.
        long firstKey = previewFirstKey;
        long lastKey = previewFirstKey + 1;
        long low = static_cast<long>(n) + 2;
        long high = static_cast<long>(n) + 3;
        if (!stackDrops) {
            // Side by side, previewKeyWidth counts the keys beyond the first, hence the + 1: from
            // key 60 with a width of 2, the second file covers 63 to 65.
            firstKey = previewFirstKey + n * (previewKeyWidth + 1);
            lastKey = firstKey + previewKeyWidth;
            low = previewLowVelocity;
            high = previewHighVelocity;
        }
        // Ranges are inclusive, so the far edges lie at lastKey + 1 and high + 1; higher
        // velocities are further up, which makes high the top.
        const CRect r(keytopix(firstKey), velotopix(high + 1), keytopix(lastKey + 1), velotopix(low));
        context->setFillColor(kPreview);
        context->fillRect(r);
        context->setFrameColor(outlineColor);
        context->drawRect(r, kDrawStroked);
        if (stackDrops) {
            // Each name is lifted 16 pixels more than the one before, so that names over nearly
            // coinciding rectangles stay apart.
            const CCoord up = 16 * (n + 1);
            context->drawString(dropNames[i].c_str(), CRect(r.left, r.top - up, r.left + 100, r.top + defaultSize - up),
                                false, kCenterText);
            continue;
        }
        drawDownwards(context, dropNames[i], r);
        if (i == 0) {
            char text[16];
            std::snprintf(text, sizeof(text), "%d", previewHighVelocity);
            context->drawString(text, CRect(r.left, r.top, r.right, r.top + 14), false, kLeftText);
            std::snprintf(text, sizeof(text), "%d", previewLowVelocity);
            context->drawString(text, CRect(r.left, r.bottom - 14, r.right, r.bottom), false, kLeftText);
        }
    }
}
