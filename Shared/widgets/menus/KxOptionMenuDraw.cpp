// Drawing of an option menu: the open list (rows, hover bar, headings,
// numbering, submenu marks, picture rows, header, scroll bar, frame, shadow)
// and the closed control (current entry, bound preset name, title, arrow).
#include "KxOptionMenu.h"

#include "CBitmap.h"
#include "CKitGlobals.h"
#include "KxBitmapDrawing.h"
#include "KxBoundValue.h"
#include "KxPaths.h"
#include "KxPictureFont.h"
#include "KxResizableBackground.h"
#include "KxScrollbarY.h"

#include <cstdio>

namespace {
// U+203A SINGLE RIGHT-POINTING ANGLE QUOTATION MARK, the submenu mark.
constexpr const char* kSubmenuMark = "\xE2\x80\xBA";
const CColor kMissingPresetColor{255, 71, 22, 255};
// This text is ten characters long, the same number that draw() cuts from a bound name containing
// it; change the two together.
constexpr const char* kMissingPrefix = "not found:";
} // namespace

// Paints the background, then works out the rectangle of the first visible row and hands it to
// drawList, with the scroll bar, frame and shadow following on top. The menu's scrollBar is used
// without a null test, so it has to exist while isOpen is set.
void KxOptionMenu::drawOpen(CDrawContext* context) {
    if (!isOpen || context == nullptr) return;
    const bool background = listBackground != nullptr && listBackground->enabled && listBackground->topLeft != nullptr;
    CBitmap* back = getBackground();
    // The resizable background comes first, then a bitmap at least as large as the list, then a
    // plain fill. A smaller bitmap is passed over because it could not cover the whole list.
    if (background) {
        listBackground->draw(listRect, context);
    } else if (back != nullptr && back->getWidth() >= listRect.width() && back->getHeight() >= listRect.height()) {
        back->drawAlphaBlend(context, listRect, CPoint(0, 0), static_cast<unsigned char>(bitmapAlpha));
    } else {
        context->setFillColor(listBackColor);
        context->fillRect(listRect);
    }
    context->setFillColor(hoverBarColor);
    context->setFontColor(fontColor);
    context->setFont(font != nullptr ? font : gNormalFont, listFontSize());

    // With listRect.top 100, paddingTop 2 and a row height of 18, the first row spans 102 to 120.
    // Picture rows start at the list's very edge because their cells bring their own margin space.
    CRect text(listRect.left + (rowBitmap != nullptr ? 0 : paddingLeft), listRect.top + paddingTop, listRect.right - 1,
               listRect.top + paddingTop + rowHeight());
    if (background && listBackground->topRight != nullptr) text.right -= listBackground->topRight->getWidth();
    if (scrollBar->visible) text.right -= scrollBarWidth;
    // This replaces the right edge worked out above instead of narrowing it further. For a list
    // ending at 200 with no right padding and a visible bar of 11 plus a gap of 2, text ends at
    // 187. The menuSkinned line below replaces it once more, so the order of these lines decides
    // which edge holds.
    if (has(menuFitWidth))
        text.right = listRect.right - paddingRight - (scrollBar->visible ? scrollBarWidth + scrollBarGap : 0);
    if (has(menuSkinned)) text.right = listRect.right - paddingRight + 2;
    drawList(context, text, hoverIndex, false);

    if (scrollBar->visible) scrollBar->draw(context);
    if (drawListFrame) {
        context->setFrameColor(frameColor);
        context->setLineWidth(1);
        context->frameRect(listRect);
    }
    // While a submenu is open this list leaves the shadow out; the shadow belongs to the list at
    // the end of the open chain.
    if ((drawFlags & kKxDrawShadow) && openSubmenu == nullptr) drawShadow(context, &listRect);
}

// Walks the entries from the first visible one and moves one rectangle down row by row. A row is
// drawn in one of three ways: as a cell of a picture strip, by the ownerDraw callback, or as text
// with its hover bar and submenu mark.
void KxOptionMenu::drawList(CDrawContext* context, const CRect& textRect, int hover, bool) {
    CRect r = textRect;
    int advance = rowHeight();
    const int first = firstVisibleRow();
    if (has(menuSkinned) && headerBitmap != nullptr) {
        if (hoverPictureFont != nullptr) {
            CRect header = r;
            header.offset(0, -15);
            hoverPictureFont->draw(context, header, headerText.c_str(), 0, true, 0);
        }
        context->setFillColor(kBlueCColor);
        const CCoord tile = headerBitmap->getWidth();
        // Every second visible row gets a band of header tiles. n counts from the first visible
        // row, so the bands stay in place while the entries scroll. The test on tile matters: with
        // a bitmap of zero width the inner loop would not advance.
        for (int i = first, n = 0; i < entryCount && tile > 0; ++i, ++n) {
            if (n % 2 != 0) continue;
            const CCoord top = r.top + 2 + n * (fontSize - 2);
            for (CCoord x = r.left - 3; x < r.right; x += tile) {
                const CCoord right = x + tile < r.right ? x + tile : r.right;
                headerBitmap->draw(context, CRect(x, top, right, top + (fontSize - 2)));
            }
        }
        // The bands above were placed two units down and fontSize - 2 apart, so the text rows take
        // the same shift and step to stay aligned with them.
        r.offset(0, 2);
        advance = fontSize - 2;
    }
    const int value = kxTruncInt(getValue());
    char numbered[kPathCapacity + 16];
    // The rectangle moves in the loop header, so the continue statements below still advance to
    // the next row.
    for (int i = first; i < entryCount; ++i, r.offset(0, advance)) {
        // A row that does not fit whole is left out. With the list ending at 300 and a bottom
        // padding of 2, a row ending at 298 is drawn and one ending at 299 is not.
        if (r.bottom > listRect.bottom - paddingBottom) break;
        const KxOptionMenuEntryInfo& e = entries[i];
        if (rowBitmap != nullptr) {
            // Picture rows: the strips hold one cell per entry.
            CBitmap* cell = i == current && currentRowBitmap != nullptr ? currentRowBitmap
                            : i == hover                               ? rowBitmap
                                                                       : getBackground();
            // The source offset follows the entry index and not the visible row, so a scrolled
            // list still shows the right cell: entry 3 with a fontSize of 20 and a paddingTop of 2
            // is read from y = 62.
            if (cell != nullptr)
                cell->drawAlphaBlend(context, r, CPoint(0, fontSize * i + paddingTop),
                                     static_cast<unsigned char>(bitmapAlpha));
            continue;
        }
        // The callback takes over the whole row, including the hover bar and the submenu mark.
        if (ownerDraw != nullptr) {
            ownerDraw(this, context, r, &entries[i], i == hover, i);
            continue;
        }
        std::string shown = has(menuHideExtensions) ? getFileNameWithoutExtension(e.text) : e.text;
        // The number is the entry's index, so it starts at 0 and counts head entries too. snprintf
        // cuts a text that is too long for the buffer.
        if (has(menuNumbered)) {
            std::snprintf(numbered, sizeof numbered, "%d. %s", i, shown.c_str());
            shown = numbered;
        }
        // A marked row, set by chooseInSubmenu while stepping, looks the same as the row under the
        // pointer. Headings are excluded from both.
        const bool hoverRow = (i == hover || i == markedIndex) && !e.heading;
        KxPictureFont* picture = pictureFont;
        unsigned align = 0;
        CColor colour = fontColor;
        if (hoverRow) {
            colour = hoverTextColor;
            if (!has(menuNoHoverBar)) {
                context->setFillColor(hoverBarColor);
                context->fillRect(r);
            }
            if (hoverPictureFont != nullptr) picture = hoverPictureFont;
        } else if (e.heading) {
            align = 1;
            if (headingPictureFont != nullptr) picture = headingPictureFont;
        } else {
            if (has(menuNumbered) && !e.enabled && headingPictureFont != nullptr) picture = headingPictureFont;
            // The current entry's colour applies when the menu has no picture font at all, since
            // picture fonts are drawn without a colour argument.
            if (pictureFont == nullptr && hoverPictureFont == nullptr && headingPictureFont == nullptr &&
                has(menuCurrentColor) && i == value)
                colour = currentTextColor;
            if (picture == pictureFont && pictureFont != nullptr && i == 0 && has(menuSaveEntry) && has(menuBracketed))
                align = 1;
        }
        if (picture != nullptr) {
            picture->draw(context, r, shown.c_str(), align, true, 0);
        } else {
            context->setFontColor(colour);
            context->drawString(shown.c_str(), r, false, align == 1 ? kCenterText : kLeftText);
        }
        // A submenu without entries gets no mark.
        if (e.submenu != nullptr && e.submenu->entryCount > 0) {
            if (arrowBitmap != nullptr) {
                const CCoord w = arrowBitmap->getWidth(), h = arrowBitmap->getHeight() / 2;
                CCoord right = r.right - 1 - (scrollBar->visible ? 13 : 0);
                arrowBitmap->draw(context, CRect(right - w, r.top, right, r.top + h), CPoint(0, hoverRow ? fontSize : 0));
            } else if (picture != nullptr) {
                picture->draw(context, r, ">  ", 3, true, 0);
            } else {
                CRect mark = r;
                // With menuFitWidth, drawOpen has already taken paddingRight off the row; taking
                // it off here again would shift the mark inwards twice.
                if (!has(menuFitWidth)) mark.right -= paddingRight;
                context->setFontColor(colour);
                context->drawString(kSubmenuMark, mark, false, kRightText);
            }
        }
    }
}

void KxOptionMenu::drawClosedText(CDrawContext* context, const char* text, CColor colour, unsigned align,
                                  const CRect& r) {
    if (closedPictureFont != nullptr) {
        closedPictureFont->draw(context, r, text, align, true, 0);
        return;
    }
    // The closed text is smaller than the list's nominal size: a fontSize of 16 with the default
    // reduction of 4 gives 12.
    context->setFont(closedFont != nullptr ? closedFont : font != nullptr ? font : gNormalFont,
                     fontSize - fontSizeReduction);
    context->setFontColor(colour);
    context->setFontSpace(closedFontSpace);
    drawStringAligned(context, r, text, align);
    // The letter spacing is state of the context, so it goes back to zero here; otherwise later
    // text in the same context would inherit it.
    context->setFontSpace(0.0f);
}

const char* KxOptionMenu::currentText() const {
    // An absolute current counts the entries of submenus in their place.
    int k = current;
    // With entry A, a submenu of three and entry B, a current of 2 gives the submenu's second
    // entry and a current of 4 gives B. An empty submenu takes up no place, and a negative current
    // ends the loop at once with null. The returned pointer refers to the entry's own string, so
    // it lasts no longer than that text stays unchanged.
    for (int i = 0; i < entryCount && k >= 0; ++i) {
        const KxOptionMenu* s = entries[i].submenu;
        if (s != nullptr) {
            if (k < s->entryCount) return s->entries[k].text.c_str();
            k -= s->entryCount;
        } else {
            if (k == 0) return entries[i].text.c_str();
            --k;
        }
    }
    return nullptr;
}

void KxOptionMenu::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        setDirty(false);
        return;
    }
    // When several alignment bits are set, the first one tested here wins; without any of them the
    // text is centred.
    const unsigned align = has(menuAlignMode3) ? 3 : has(menuAlignRight) ? 2 : has(menuAlignLeft) ? 0 : 1;
    CRect r = size;
    r.left += closedTextOffset;
    if (closedArrowBitmap != nullptr && has(menuArrowLeft)) r.left += closedArrowBitmap->getWidth();
    // kKxInvalidColor marks a colour as not set, so an unset hover colour falls back to the closed
    // text colour and that one to hoverTextColor.
    const CColor colour = hoverHighlight && !(closedHoverColor == kKxInvalidColor) ? closedHoverColor
                          : !(closedTextColor == kKxInvalidColor)                  ? closedTextColor
                                                                                   : hoverTextColor;
    CBitmap* back = getBackground();
    if (has(menuShowsCurrent) && current >= 0) {
        // Strips hold one cell per index below each other: current 3 with cells 20 high is read
        // from y = 60.
        if (closedStrip != nullptr) {
            closedStrip->draw(context, size, CPoint(0, current * stripCellHeight));
        } else if (rowBitmap != nullptr && back != nullptr) {
            back->draw(context, size, CPoint(0, current * fontSize));
        } else if (const char* text = currentText()) {
            drawClosedText(context, text, colour, align, r);
        }
    } else if (has(menuPresetStepping) && boundName != nullptr) {
        if (back != nullptr) back->draw(context, size);
        std::string name = *boundName;
        CColor nameColour = colour;
        // A bound name "not found:Bass" is shown as "Bass" in the warning colour; a name that is
        // nothing but the prefix becomes empty.
        if (name.find(kMissingPrefix) != std::string::npos) {
            name = name.size() > 10 ? name.substr(10) : std::string();
            nameColour = kMissingPresetColor;
        }
        // With a folder name bound and switched on, the area is split in half: for 0 to 30 the
        // folder takes 0 to 15 and the preset 15 to 30.
        if (boundFolderName != nullptr && showFolderName != 0) {
            const CCoord middle = r.top + (r.bottom - r.top) / 2;
            drawClosedText(context, boundFolderName->c_str(), colour, align, CRect(r.left, r.top, r.right, middle));
            drawClosedText(context, name.c_str(), nameColour, align, CRect(r.left, middle, r.right, r.bottom));
        } else {
            drawClosedText(context, name.c_str(), nameColour, align, r);
        }
    } else if (has(menuSkinned)) {
        // Only the arrow below.
    } else if (!has(menuHidden)) {
        drawClosedText(context, title != nullptr ? title : "MENU", fontColor, align, r);
    }
    // The arrow bitmap holds two cells, closed above open. One 24 high is drawn 12 high, from y =
    // 12 while the list is open.
    if (!has(menuHidden) && closedArrowBitmap != nullptr) {
        const CCoord w = closedArrowBitmap->getWidth(), h = closedArrowBitmap->getHeight() / 2;
        const CCoord left = has(menuArrowLeft) ? size.left : size.right - w;
        closedArrowBitmap->draw(context, CRect(left, size.top, left + w, size.top + h), CPoint(0, isOpen ? h : 0));
    }
    setDirty(false);
}
