// Where the cloud's words go: the list layout in rows by size level, the
// spreading step after it, and the ring layout.
#include "KxPresetTagCloud.h"

#include "CDrawContext.h"
#include "CFontDesc.h"
#include "KxPictureFont.h"

#include <algorithm>

namespace {

// One row of the list layout: its top relative to the middle line and the
// room it leaves free at the sides.
struct RowPlace {
    int offset;
    int margin;
};

// Rows are filled in the order listed. In a control 400 wide a margin of 130 leaves 270 pixels for
// words, in one row starting 56 above the middle line and one starting 28 below it.
constexpr RowPlace kLevel3Rows[] = {{-56, 130}, {28, 130}};
constexpr RowPlace kLevel2Rows[] = {{-90, 130}, {70, 130}};
constexpr RowPlace kLevel1Rows[] = {{-70, 80}, {56, 80}};
// The rows alternate above and below the middle, the first pair close to it and the later ones
// further out, so the more frequent of the smallest words stay nearer the centre.
constexpr RowPlace kLevel0Rows[] = {{-28, 80}, {16, 80}, {-102, 80}, {90, 80}, {-114, 80}, {102, 80}, {-126, 80}, {114, 80}};
constexpr int kHeadOffset = -16;
constexpr int kBesideHeadOffset = -10;

} // namespace

// After this, each entry names an existing word, which lets the layouts use wordOf without a range
// check. The first entry becomes the head word.
void KxPresetTagCloud::sortForLayout() {
    // Entries naming no word (a tag list rebuilt after the filter) have no place.
    std::erase_if(drawList, [this](const KxTagInfoToDraw& e) {
        return e.tag < 0 || static_cast<size_t>(e.tag) >= tagList.size();
    });
    // Equal counts keep their tag order, so a layout is the same every time.
    std::stable_sort(drawList.begin(), drawList.end(), MyDataSortPredicate);
    // The partition keeps the count order inside both groups. With A at 9, B at 7 and C at 5, and
    // B and C selected, the result is B, C, A.
    if (selectedCount > 0)
        std::stable_partition(drawList.begin(), drawList.end(),
                              [this](const KxTagInfoToDraw& e) { return selected(e); });
}

// Rectangles are stored with the control's corner added, the same coordinates draw and the pointer
// tests use. The old rectangle is lost here, so callers save previousRect beforehand.
void KxPresetTagCloud::place(KxTagInfoToDraw& entry, CRect relative, int level) {
    entry.level = level;
    tagList[static_cast<size_t>(entry.tag)].rect = relative.offset(size.left, size.top);
}

void KxPresetTagCloud::placeRow(DrawList::iterator first, DrawList::iterator last, int x, int top, int h, int level) {
    for (auto e = first; e != last; ++e) {
        // At this point rect.right holds a width, not an edge, and place overwrites it, so it must
        // be read first. From x 50, widths 60 and 45 give 50 to 110 and 110 to 155.
        const int w = static_cast<int>(tagList[static_cast<size_t>(e->tag)].rect.right);
        place(*e, CRect(x, top, x + w, top + h), level);
        x += w;
    }
}

// Stepping back one entry at the end pairs with the caller's own increment. If the first word does
// not fit, the caller comes back to that same word for its next row. The iterator must therefore
// not be at the start of the list, which setupListView ensures by placing the head word first.
int KxPresetTagCloud::collectTags(DrawList& row, DrawList::iterator& it, DrawList::iterator& end, int width,
                                  KxPictureFont* font_) {
    row.clear();
    int remaining = width;
    while (it != end) {
        KxTagInfo& word = tagList[static_cast<size_t>(it->tag)];
        const int w = wordWidth(word.name, font_);
        // A word that would use up the width exactly is refused: 75 pixels do not fit into 75, but
        // they do into 76.
        if (remaining - w <= 0) {
            --it;
            return remaining;
        }
        remaining -= w;
        word.rect.right = w; // read back as the width by the caller
        row.push_back(*it);
        ++it;
    }
    --it;
    return remaining;
}

// Walks the sorted entries once, from the head word outward and from level 4 down to 0. Each pass
// of the loop handles the head or one row, so a level ends when its rows are used up, not at a
// certain count.
void KxPresetTagCloud::setupListView() {
    spThis = this;
    sortForLayout();
    if (drawList.empty()) return;
    // All old rectangles are saved before the first row is collected, because collectTags
    // overwrites rect.right with a width.
    for (const KxTagInfoToDraw& e : drawList) wordOf(e).previousRect = wordOf(e).rect;

    const int W = static_cast<int>(size.getWidth());
    const int M = static_cast<int>(size.getHeight()) / 2;
    // A null font makes wordWidth fall back to its fixed width per character.
    const auto fontFor = [this](KxPictureFont* f) { return usePictureFonts ? f : nullptr; };
    const CRect centre(W / 2, M, W / 2, M);
    DrawList row;
    // The walk follows its own level counter, so levels of equal height still
    // take their five turns.
    int level = 4, rowNumber = 0;
    auto it = drawList.begin();
    auto end = drawList.end();
    const auto fillRow = [&](const RowPlace& place_, KxPictureFont* font_, int rowLevel, int h) {
        // The leftover width plus the margin, halved, centres the row. With a width of 400, a
        // margin of 130 and 200 pixels of words, 70 remain and the row starts at (70 + 130) / 2 =
        // 100.
        const int remaining = collectTags(row, it, end, W - place_.margin, font_);
        // The row's entries are the ones just walked, ending where it stands.
        placeRow(it + 1 - static_cast<std::ptrdiff_t>(row.size()), it + 1, (remaining + place_.margin) / 2,
                 M + place_.offset, h, rowLevel);
    };
    CRect head;
    while (it != end) {
        if (level == 4) {
            const int w = wordWidth(wordOf(*it).name, fontFor(selectedFontLarge));
            const int left = W / 2 - w / 2;
            place(*it, CRect(left, M + kHeadOffset, left + w, M + kHeadOffset + levelHeight(4)), 4);
            // place has already added the control's corner to this rectangle, so the words beside
            // the head take size.left off again.
            head = wordOf(*it).rect;
            level = 3;
            rowNumber = 0;
        } else if (level == 3) {
            // The row's first entry decides which font the whole row is measured with.
            KxPictureFont* face = selected(*it) ? selectedFont : cloudFonts[3];
            fillRow(kLevel3Rows[rowNumber], fontFor(face), 3, levelHeight(3));
            if (++rowNumber == 2) level = 2, rowNumber = 0;
        } else if (level == 2) {
            const int h = levelHeight(2);
            if (rowNumber == 0) {
                // The first two words of this level flank the head word, whatever their width.
                const int headLeft = static_cast<int>(head.left - size.left);
                const int headRight = static_cast<int>(head.right - size.left);
                int w = wordWidth(wordOf(*it).name, fontFor(cloudFonts[2]));
                place(*it, CRect(headLeft - w, M + kBesideHeadOffset, headLeft, M + kBesideHeadOffset + h), 2);
                // Leaving here avoids the increment at the end of the loop, which would step past
                // the end of the list.
                if (++it == end) break;
                w = wordWidth(wordOf(*it).name, fontFor(cloudFonts[2]));
                place(*it, CRect(headRight, M + kBesideHeadOffset, headRight + w, M + kBesideHeadOffset + h), 2);
                if (++it == end) break;
            }
            // On the first pass this row is filled right after the two flanking words, so level 2
            // still gets both of its rows.
            fillRow(kLevel2Rows[rowNumber], fontFor(cloudFonts[2]), 2, h);
            if (++rowNumber == 2) level = 1, rowNumber = 0;
        } else if (level == 1) {
            fillRow(kLevel1Rows[rowNumber], fontFor(cloudFonts[1]), 1, levelHeight(2));
            if (++rowNumber == 2) level = 0, rowNumber = 0;
        } else if (rowNumber < static_cast<int>(std::size(kLevel0Rows))) {
            fillRow(kLevel0Rows[rowNumber], fontFor(cloudFonts[0]), 0, levelHeight(2));
            // Counts up even when no word fitted, so a word too wide for these rows ends in the
            // branch below instead of being tried forever.
            ++rowNumber;
        } else {
            // No row is left: the word stays at the centre without area.
            place(*it, centre, 0);
            // Old and new place are made equal so that the word does not glide to the centre.
            wordOf(*it).previousRect = wordOf(*it).rect;
        }
        // After a filled row the iterator stands on the last word taken, so this moves to the
        // first one still waiting.
        ++it;
    }

    const CRect hidden = CRect(centre).offset(size.left, size.top);
    for (const KxTagInfoToDraw& e : drawList) {
        KxTagInfo& word = wordOf(e);
        // The old rectangle is widened to at least the new size, so a word that grows has its full
        // size from the first tick and only its position glides. An old width of 40 with a new one
        // of 90 becomes 90; a shrinking word still narrows gradually.
        CRect& old = word.previousRect;
        if (old.width() < word.rect.width()) old.right = old.left + word.rect.width();
        if (old.height() < word.rect.height()) old.bottom = old.top + word.rect.height();
        // Invisible entries took part in the walk and give up their rectangle only now, after the
        // old one was fitted to it.
        if (!word.visible) word.rect = hidden;
    }
}

// Handles the four sides in turn. Lines run from the centre to the edge, one band apart, and each
// line pushes the words beyond it one step outward. Words far from the centre lie beyond more
// lines and so move further, which stretches the cloud instead of shifting it. Words without a
// place sit on the centre itself, which no line reaches.
void KxPresetTagCloud::tryToExpand() {
    const int L = static_cast<int>(size.left), T = static_cast<int>(size.top);
    const int R = static_cast<int>(size.right), B = static_cast<int>(size.bottom);
    const int cx = L + static_cast<int>(size.getWidth()) / 2;
    const int cy = T + static_cast<int>(size.getHeight()) / 2;
    // The centre belongs to the spread, so words all on one side still move outward from it.
    int uL = cx, uT = cy, uR = cx, uB = cy;
    // These pointers into tagList stay valid because nothing here adds or removes words.
    std::vector<CRect*> words;
    for (const KxTagInfoToDraw& e : drawList) {
        if (e.tag < 0 || static_cast<size_t>(e.tag) >= tagList.size()) continue;
        KxTagInfo& word = wordOf(e);
        if (!word.visible) continue;
        uL = std::min(uL, static_cast<int>(word.rect.left));
        uT = std::min(uT, static_cast<int>(word.rect.top));
        uR = std::max(uR, static_cast<int>(word.rect.right));
        uB = std::max(uB, static_cast<int>(word.rect.bottom));
        words.push_back(&word.rect);
    }
    // Step and band for a side: larger gaps move in larger steps.
    const auto spread = [](int gap, int distance, int& step, int& band) {
        constexpr int kSmallestGap = 6;
        // Also covers a negative gap, when a word already sticks out over the edge.
        if (gap < kSmallestGap) return false;
        step = 1;
        int g = gap;
        if (gap > 20) {
            // Halving the gap while doubling the step keeps the number of lines small. A gap of
            // 100 becomes 50, then 25, with step 4; over a distance of 200 the band is 8.
            while (g > 41) {
                step *= 2;
                g /= 2;
            }
        }
        band = distance / g;
        // A band of 0 would keep the loops below from advancing.
        return band > 0;
    };
    int step = 0, band = 0;
    // With the edge at 0, the centre at 200 and the outermost word at 30, the step is 1 and the
    // band 6. That word ends at 1, held inside by the strict edge test, while a word at 150 lies
    // beyond nine lines and ends at 141.
    if (spread(uL - L, cx - L, step, band))
        for (int x = cx - band; x > L; x -= band)
            for (CRect* r : words)
                if (r->left < x && r->left - step > L) r->offset(-step, 0);
    // Up and down as left and right: a word stays inside the control, where it
    // can be drawn whole and clicked.
    if (spread(uT - T, cy - T, step, band))
        for (int y = cy - band; y > T; y -= band)
            for (CRect* r : words)
                if (r->top < y && r->top - step > T) r->offset(0, -step);
    // The right and bottom passes test the far edge of a word, so one lying across the centre can
    // be moved by both opposite passes.
    if (spread(R - uR, R - cx, step, band))
        for (int x = cx + band; x < R; x += band)
            for (CRect* r : words)
                if (r->right > x && r->right + step < R) r->offset(step, 0);
    if (spread(B - uB, B - cy, step, band))
        for (int y = cy + band; y < B; y += band)
            for (CRect* r : words)
                if (r->bottom > y && r->bottom + step < B) r->offset(0, step);
}

// Puts the head word in the middle, then lays words along the top, right, bottom and left of a box
// that grows to hold each finished ring. Unlike the list layout it does not collapse the
// rectangles of invisible words.
void KxPresetTagCloud::setupTextSpiral() {
    spThis = this;
    sortForLayout();
    if (drawList.empty()) return;
    const int W = static_cast<int>(size.getWidth());
    const int M = static_cast<int>(size.getHeight()) / 2;
    // With a selection the list also holds words counted 0; leaving them out bases the level steps
    // on the words that matter.
    const int n = selectedCount > 0 ? static_cast<int>(std::count_if(drawList.begin(), drawList.end(),
                                                                     [](const KxTagInfoToDraw& e) { return e.count > 0; }))
                                    : static_cast<int>(drawList.size());
    constexpr int kMeasuredExtra = 5;
    constexpr int kManyWords = 51;   // from here on every word keeps the largest level
    constexpr int kShrinkingFrom = 11; // words from which each ring shrinks the size
    int level = 4;
    // In picture-font mode this still sets the spacing of the rings, while the word heights come
    // from the font.
    int sizeNow = sizes[4];
    // A tiny context of its own, used only to measure text, since a layout is not given one.
    CDrawContext measuring(1, 1);
    const auto widthOf = [&](const KxTagInfoToDraw& e) {
        const std::string& name = wordOf(e).name;
        int w = 0;
        if (usePictureFonts) {
            w = wordWidth(name, cloudFonts[level]);
        } else if (font != nullptr) {
            measuring.setFont(font, static_cast<CCoord>(sizeNow));
            w = static_cast<int>(measuring.getStringWidth(name.c_str()));
        } else {
            w = wordWidth(name, nullptr);
        }
        return w + kMeasuredExtra;
    };
    const auto heightNow = [&] { return usePictureFonts ? levelHeight(level) : std::max(sizeNow, 1); };
    // With 30 counted words the level drops after every six words placed behind the head, reaching
    // 0 after 24. A result of 0, which fewer than five words also give, turns the drop off.
    const int wordsPerLevel = static_cast<int>(tagList.size()) < kManyWords ? n / 5 : 0;
    int sinceDrop = 0;
    auto it = drawList.begin();
    const auto end = drawList.end();
    // Places the current entry at relative r and moves on; the level never
    // goes below the smallest one.
    const auto put = [&](const CRect& r) {
        KxTagInfo& word = wordOf(*it);
        word.previousRect = word.rect;
        place(*it, r, level);
        ++it;
        if (wordsPerLevel > 0 && ++sinceDrop == wordsPerLevel) {
            sinceDrop = 0;
            // The new level brings its own size, which replaces what the rings had shrunk so far.
            if (level > 0) sizeNow = sizes[--level];
        }
    };

    const int headWidth = widthOf(*it);
    const int h4 = levelHeight(4);
    // The right edge is the left edge plus the full width, so an odd width loses nothing: in 400
    // pixels a head of 101 runs from 150 to 251.
    CRect box(W / 2 - headWidth / 2, M - h4 / 2, W / 2 - headWidth / 2 + headWidth, M - h4 / 2 + h4);
    KxTagInfo& head = wordOf(*it);
    head.previousRect = head.rect;
    place(*it, box, 4);
    ++it;

    // Each round places at least the first word of its top row, so the loop ends even when no side
    // has room.
    while (it != end) {
        CCoord ringLeft = 0, leftmost = 0, rightmost = 0, lowest = 0, rowStartTop = 0;
        const auto track = [&](const CRect& r, bool widensRight) {
            leftmost = std::min(leftmost, r.left);
            lowest = std::max(lowest, r.bottom);
            if (widensRight) rightmost = std::max(rightmost, r.right);
        };
        // Top row, left to right; its first word is placed in any case.
        int w = widthOf(*it);
        int h = heightNow();
        CCoord x = box.left + 8;
        CCoord top = box.top - (sizeNow + 18);
        if (x + w > W) x = box.left - 16;
        // The extents start from the first word, because a minimum or maximum taken against the
        // initial zeros could stretch the box to the control's corner.
        ringLeft = leftmost = x;
        rightmost = x + w;
        lowest = top + h;
        rowStartTop = top;
        put(CRect(x, top, x + w, top + h));
        CCoord right = x + w;
        bool higher = true;
        // Staggers the words: after a top of 100 the next ones are 92, 99, 91 and 98.
        const auto nextRowTop = [&] { return higher ? top - 8 : top + 7; };
        while (it != end) {
            // Measured before put, which may lower the level and with it the font.
            w = widthOf(*it);
            h = heightNow();
            x = right + 8;
            // The iterator has not moved, so the word that did not fit here is the first one tried
            // in the right column.
            if (!(x < box.right && x + w < W)) break;
            top = nextRowTop();
            higher = !higher;
            put(CRect(x, top, x + w, top + h));
            track(CRect(x, top, x + w, top + h), true);
            right = x + w;
        }
        // Right column, downward.
        x = box.right + 8;
        top = nextRowTop() + sizeNow + 15;
        while (it != end) {
            w = widthOf(*it);
            h = heightNow();
            if (!(top < box.bottom && x + w < W)) break;
            put(CRect(x, top, x + w, top + h));
            track(CRect(x, top, x + w, top + h), true);
            top += sizeNow + 15;
        }
        // Bottom row, right to left.
        right = box.right > W ? W - 8 : box.right;
        top = box.bottom + 15;
        higher = true;
        while (it != end) {
            w = widthOf(*it);
            h = heightNow();
            if (!(right > ringLeft && right - w > 0)) break;
            put(CRect(right - w, top, right, top + h));
            track(CRect(right - w, top, right, top + h), false);
            right = right - w - 8;
            // Alternates between two heights without drifting, 8 pixels apart.
            top += higher ? -8 : 8;
            higher = !higher;
        }
        // Left column, upward.
        bool leftColumn = false;
        CCoord lastLeftTop = 0;
        top = box.bottom - (sizeNow + 15);
        for (int j = 0; it != end; ++j) {
            w = widthOf(*it);
            h = heightNow();
            // Each word further up ends one pixel further left, so the column leans outward.
            right = ringLeft - 8 - j;
            if (!(top + h > box.top && right - w > 0)) break;
            put(CRect(right - w, top, right, top + h));
            track(CRect(right - w, top, right, top + h), false);
            leftColumn = true;
            lastLeftTop = top;
            top -= sizeNow + 15;
        }
        // The left column climbs, so its last word is its highest and can raise the top of the box
        // above the first row. The next ring is built around this box.
        box = CRect(leftmost, leftColumn ? std::min(rowStartTop, lastLeftTop) : rowStartTop, rightmost, lowest);
        // From 11 counted words on, each ring is one size smaller and sits closer, but never below
        // 1.
        if (n >= kShrinkingFrom) sizeNow = std::max(sizeNow - 1, 1);
    }
}
