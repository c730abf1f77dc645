/*
 * Turns a preset database's tags into clickable words and filters the presets by the tags clicked.
 * Data passes through three stages: initalSetup copies the tags into tagList, applyFilter marks
 * the visible words and builds drawList with their counts, and relayout gives the words sizes and
 * rectangles that draw then paints. Draw entries refer to words by position, so a rebuilt tagList
 * needs applyFilter and relayout again before it can be shown. A click toggles a tag in the
 * database itself, reruns the last two stages and starts a countdown that update lowers and draw
 * uses to blend old and new rectangles.
 */
#include "KxPresetTagCloud.h"

#include "CBitmap.h"
#include "CFontDesc.h"
#include "KxBrowserRows.h"
#include "KxFrame.h"
#include "KxPictureFont.h"
#include "KxPresetBrowserView.h"
#include "KxPresetStorage.h"
#include "KxTextFormat.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

// Both layouts point this at the cloud they arrange. MyDataSortalpha needs it because a draw entry
// holds only a position, not the list that position belongs to.
KxPresetTagCloud* spThis = nullptr;

namespace {

// Names shorter than this show their preset count instead.
constexpr size_t kShortestName = 2;
// Names of this length or more are cut to kCutLength characters and ".".
constexpr size_t kLongestName = 13;
constexpr size_t kCutLength = 11;
const CColor kCloudFill{200, 200, 200, 255};

// Lengths are in bytes. A 12-byte name stays whole, while a 13-byte name becomes its first 11
// bytes plus the dot. An empty or one-byte name gives the preset count as text, fixed until the
// next initalSetup.
std::string wordFor(const KxTagEntry& tag) {
    if (tag.name.size() < kShortestName) return std::to_string(tag.presets.size());
    if (tag.name.size() >= kLongestName) return tag.name.substr(0, kCutLength) + ".";
    return tag.name;
}

} // namespace

// The strict comparison makes equal counts equivalent, which the standard sorts require and which
// lets a stable sort keep their order.
bool MyDataSortPredicate(const KxPresetTagCloud::KxTagInfoToDraw& a, const KxPresetTagCloud::KxTagInfoToDraw& b) {
    return a.count > b.count;
}

// Positions outside the list, or a missing cloud, compare as an empty name, so such entries sort
// first and equal to one another. The name is returned by reference, which is why the fallback has
// to be a static object.
bool MyDataSortalpha(const KxPresetTagCloud::KxTagInfoToDraw& a, const KxPresetTagCloud::KxTagInfoToDraw& b) {
    static const std::string kNone;
    const auto nameOf = [](std::int32_t tag) -> const std::string& {
        if (spThis == nullptr || tag < 0 || static_cast<size_t>(tag) >= spThis->tagList.size()) return kNone;
        return spThis->tagList[static_cast<size_t>(tag)].name;
    };
    return nameOf(a.tag) < nameOf(b.tag);
}

KxPresetTagCloud::KxPresetTagCloud(CRect size_, CControlListener* listener_, int tag, KxFrame* frame_,
                                   KxPresetStorage* database_, KxPresetBrowserView* browser_)
    : KxControl(size_, listener_, tag, frame_), database(database_), browser(browser_) {}

KxPresetTagCloud::~KxPresetTagCloud() {
    // Another cloud may have been laid out since; its pointer must survive this one's end.
    if (spThis == this) spThis = nullptr;
}

// Each word's position, its index field and the tag's position in the database are the same number
// here. applyFilter relies on that when it uses a database tag index as a position in drawList and
// tagList.
void KxPresetTagCloud::initalSetup() {
    tagList.clear();
    drawList.clear();
    if (database == nullptr) return;
    tagList.reserve(database->tagCount);
    for (unsigned i = 0; i < database->tagCount; ++i) {
        const KxTagEntry& tag = database->tagList[i];
        KxTagInfo word;
        word.name = wordFor(tag);
        word.count = tag.presets.size();
        word.index = static_cast<std::int32_t>(i);
        tagList.push_back(std::move(word));
    }
}

// With tags selected, drawList gets one entry per word, including those with count 0 that stay
// invisible. Without a selection, only tags that have presets get an entry. Rectangles and levels
// are not touched.
void KxPresetTagCloud::applyFilter() {
    selectedCount = 0;
    drawList.clear();
    if (database == nullptr) return;
    std::vector<unsigned> result;
    selectedCount = kxtags::intersectSelectedTags(*database, result);
    if (selectedCount > 0) {
        // Counted by name: tags of the listed presets that the tag list does not
        // know (the database changed under the cloud) find no word.
        const auto tagCount = static_cast<std::int32_t>(database->tagCount);
        std::map<std::string, KxTagHint> counts;
        for (unsigned p : result) {
            if (p >= database->presetCount) continue;
            const KxPresetDescription& preset = database->presets[p];
            // Each of the four tag fields counts separately, so a preset with the same tag in two
            // fields adds 2 to it.
            for (const std::string* name : {&preset.tag1, &preset.tag2, &preset.tag3, &preset.tag4}) {
                // Only the first sight of a name inserts it, so the linear search through the
                // database's tags runs once per distinct name and repeats just raise the count.
                auto [hint, added] = counts.try_emplace(*name);
                if (!added) {
                    ++hint->second.count;
                    continue;
                }
                hint->second.count = 1;
                // One past the last tag stands for "not found". With one word per database tag,
                // the range check before drawList is indexed drops it.
                hint->second.tagIndex = tagCount;
                for (std::int32_t t = 0; t < tagCount; ++t) {
                    if (database->tagList[static_cast<size_t>(t)].name == *name) {
                        hint->second.tagIndex = t;
                        break;
                    }
                }
            }
        }
        drawList.reserve(tagList.size());
        for (size_t i = 0; i < tagList.size(); ++i) {
            // Entry i names word i, which lets the counts below be stored by tag index. This holds
            // only until a layout sorts the list.
            drawList.push_back({static_cast<std::int32_t>(i), 0, 0});
            tagList[i].visible = false;
        }
        for (const auto& [name, hint] : counts) {
            if (hint.tagIndex < 0 || static_cast<size_t>(hint.tagIndex) >= drawList.size()) continue;
            drawList[static_cast<size_t>(hint.tagIndex)].count = static_cast<std::uint64_t>(hint.count);
            tagList[static_cast<size_t>(hint.tagIndex)].visible = true;
        }
        // A selection that matches nothing still passes its empty list; null is passed only when
        // no selection applies.
        kxtags::showInResultList(browser, &result);
        return;
    }
    for (size_t i = 0; i < tagList.size(); ++i) {
        const std::uint64_t presets = kxtags::presetsOfTag(database, static_cast<std::int64_t>(i));
        tagList[i].visible = presets > 0;
        if (presets > 0) drawList.push_back({static_cast<std::int32_t>(i), presets, 0});
    }
    kxtags::showInResultList(browser, nullptr);
}

// The order matters: tryToExpand shifts the rectangles that setupListView has just written. Modes
// 0 and 1 lead to the same layout, and other values leave the words where they are.
void KxPresetTagCloud::relayout() {
    if (layoutMode != 0 && layoutMode != 1) return;
    setupListView();
    tryToExpand();
}

void KxPresetTagCloud::setCloudPicFont(KxPictureFont* f0, KxPictureFont* f1, KxPictureFont* f2, KxPictureFont* f3,
                                       KxPictureFont* f4) {
    cloudFonts[0] = f0;
    cloudFonts[1] = f1;
    cloudFonts[2] = f2;
    cloudFonts[3] = f3;
    cloudFonts[4] = f4;
    relayout();
}

// Besides storing the values this leaves picture-font mode, so the list layout measures 15 pixels
// a character and takes its heights from s0 to s4.
void KxPresetTagCloud::setFont_Col_Sizes(CFontDesc* font_, CColor colour, int s0, int s1, int s2, int s3, int s4) {
    font = font_;
    fontColor = colour;
    fontSize = s0;
    fontSpace = 0.0f;
    sizes[0] = s0;
    sizes[1] = s1;
    sizes[2] = s2;
    sizes[3] = s3;
    sizes[4] = s4;
    usePictureFonts = false;
    relayout();
}

void KxPresetTagCloud::updateCloud() { relayout(); }

int KxPresetTagCloud::levelHeight(int level) const {
    const int l = std::clamp(level, 0, kLevels - 1);
    if (usePictureFonts && cloudFonts[l] != nullptr) return cloudFonts[l]->cellSize;
    return sizes[l];
}

int KxPresetTagCloud::wordWidth(const std::string& word, const KxPictureFont* font_) {
    // Without a font the five-letter word "Piano" is taken as 75 pixels wide.
    constexpr int kPixelsPerCharacter = 15;
    if (font_ != nullptr) return static_cast<int>(font_->getStringWidth(word.c_str()));
    return kPixelsPerCharacter * static_cast<int>(word.size());
}

// Goes from the entry's position to the word's database index, since the selected flag lives in
// the database.
bool KxPresetTagCloud::selected(const KxTagInfoToDraw& entry) const {
    if (entry.tag < 0 || static_cast<size_t>(entry.tag) >= tagList.size()) return false;
    return kxtags::tagSelected(database, tagList[static_cast<size_t>(entry.tag)].index);
}

// Tests the final rectangles, not the blended ones draw shows, so during a move a click hits a
// word where it will land.
int KxPresetTagCloud::wordAt(const CPoint& p) const {
    for (size_t i = 0; i < tagList.size(); ++i) {
        const KxTagInfo& word = tagList[i];
        // Words left without a place stand as an empty rectangle at the centre.
        if (word.visible && !word.rect.isEmpty() && kxrows::insideWithEdges(word.rect, p)) return static_cast<int>(i);
    }
    return -1;
}

void KxPresetTagCloud::draw(CDrawContext* context) {
    if (!isVisible()) return;
    context->setFontColor(kWhiteCColor);
    context->setFrameColor(kWhiteCColor);
    context->setFillColor(kCloudFill);
    // The old place weighs (remaining ticks / 19) cubed, so the move starts fast and settles.
    float f = 0.0f;
    if (countdown >= 1) {
        // The factor is 1/19 and must change together with kMoveTicks. The cube gives 1 at 19
        // ticks left, about 0.146 at 10 and about 0.00015 at 1.
        f = static_cast<float>(countdown) * 0.05263158f;
        f = f * f * f;
    }
    for (const KxTagInfoToDraw& entry : drawList) {
        if (entry.tag < 0 || static_cast<size_t>(entry.tag) >= tagList.size()) continue;
        const KxTagInfo& word = tagList[static_cast<size_t>(entry.tag)];
        if (!word.visible) continue;
        CRect r = word.rect;
        unsigned alpha = 255;
        if (countdown >= 1) {
            const CRect& old = word.previousRect;
            // Truncates toward zero, so a remainder below one pixel vanishes. With old left 100,
            // new left 200 and 10 ticks left, -100 * 0.146 becomes -14 and the word is drawn at
            // 186.
            const auto part = [f](CCoord d) { return static_cast<CCoord>(std::trunc(static_cast<float>(d) * f)); };
            r.offset(part(old.left - r.left), part(old.top - r.top));
            r.right += part(old.width() - word.rect.width());
            r.bottom += part(old.height() - word.rect.height());
        } else if (word.index == hoveredTag) {
            // The phase runs from 0 to 9, so alpha falls from 255 to 165 in steps of 10. Words do
            // not pulse while a move is running.
            alpha = static_cast<unsigned>(255 - 10 * pulsePhase);
        }
        r.bound(size);
        // The empty rectangle of a word without a place fails this test, as does one left without
        // area after the cut to the control.
        if (!(r.left < r.right && r.top > 0 && r.top < r.bottom && r.left > 0)) continue;
        const int level = std::clamp(entry.level, 0, kLevels - 1);
        const bool chosen = selected(entry);
        if (usePictureFonts) {
            // Selected words below level 4 share one font whatever their level.
            KxPictureFont* face = chosen ? (level == 4 ? selectedFontLarge : selectedFont) : cloudFonts[level];
            if (face == nullptr) {
                // A font the builder did not give draws nothing.
            } else if (alpha == 255 || chosen) {
                face->draw(context, r, word.name.c_str(), 0, false, 1);
            } else {
                face->drawAlphaBlend(context, r, word.name.c_str(), alpha, false, true);
            }
        } else if (font != nullptr) {
            // With a vector font a selected word is drawn at the largest size, whatever its level.
            context->setFont(font, static_cast<CCoord>(sizes[chosen ? 4 : level]));
            context->drawString(word.name.c_str(), r, false, kCenterText);
        }
        if (chosen) drawCaps(context, r, level);
    }
    setDirty(false);
}

void KxPresetTagCloud::drawCaps(CDrawContext* context, const CRect& r, int level) {
    CBitmap* left = level == 4 ? capLeftLarge : capLeft;
    CBitmap* right = level == 4 ? capRightLarge : capRight;
    const int layoutVariant = browser != nullptr ? browser->layoutVariant : 0;
    const CCoord down = level != 4 && layoutVariant != 1 ? 1 : 0;
    // Both caps are sized from one bitmap, the left one when present, so the pair matches even if
    // only the right cap was given.
    CBitmap* shape = left != nullptr ? left : right;
    if (shape == nullptr) return;
    shape->checkInitialization();
    CRect leftRect(r.left - shape->getWidth(), r.top + down, r.left, r.top + down + shape->getHeight());
    leftRect.bound(size);
    if (left != nullptr) left->draw(context, leftRect, CPoint(0, 0));
    if (right == nullptr) return;
    right->checkInitialization();
    CRect rightRect(r.right, r.top + down, r.right + leftRect.width(), r.top + down + leftRect.height());
    rightRect.bound(size);
    right->draw(context, rightRect, CPoint(0, 0));
}

// One call is one tick of the move. The hovered word is looked up afresh each time, so it also
// follows words that a new layout put under a resting pointer.
void KxPresetTagCloud::update(CDrawContext* /*context*/) {
    if (!isVisible()) return;
    if (countdown > 0) {
        --countdown;
        setDirty();
    }
    hoveredTag = -1;
    CPoint where;
    const bool known = frame != nullptr && frame->getCurrentMouseLocation(where);
    if (known && kxrows::insideWithEdges(size, where)) {
        const int hit = wordAt(where);
        if (hit >= 0) {
            hoveredTag = tagList[static_cast<size_t>(hit)].index;
            setDirty();
        }
        const auto v = static_cast<std::int32_t>(getCurrentMilliSecond() % 100);
        if (v != 10 * pulsePhase) {
            // Milliseconds 0 to 99 become phases 0 to 9, for example 57 gives 5, so the pulse
            // repeats ten times a second.
            pulsePhase = v / 10;
            setDirty();
        }
        if (hit >= 0) return;
    }
    updateInfo();
}

CMouseEventResult KxPresetTagCloud::onMouseDown(CPoint& where, const long& buttons, unsigned /*pointer*/) {
    if (!isVisible() || !kxrows::insideWithEdges(size, where) || !getMouseEnabled()) return kMouseEventNotHandled;
    // A double click is handled before the hit test, so it switches the layout mode without
    // toggling a tag.
    if ((buttons & kDoubleClick) != 0) {
        layoutMode = layoutMode == 0 ? 1 : 0;
        relayout();
        setDirty();
        return kMouseEventHandled;
    }
    const int hit = wordAt(where);
    if (hit < 0) return kMouseEventNotHandled;
    const std::int32_t index = tagList[static_cast<size_t>(hit)].index;
    if (database != nullptr && index >= 0 && static_cast<unsigned>(index) < database->tagCount)
        database->tagList[static_cast<size_t>(index)].selected = !database->tagList[static_cast<size_t>(index)].selected;
    // The filter reads the flag just toggled, and the layout needs the new counts. The layout also
    // saves the old rectangles that the move starts from.
    applyFilter();
    relayout();
    setDirty();
    // The other callers of relayout do not start the countdown, so unless a move is already
    // running their words appear at the new places at once.
    countdown = kMoveTicks;
    return kMouseEventHandled;
}

CMouseEventResult KxPresetTagCloud::onMouseMoved(CPoint& /*where*/, const long& buttons, unsigned /*pointer*/) {
    constexpr long kHeld = kLButton | kMButton | kRButton | kButton4 | kButton5;
    // Moves with a button held are claimed by the cloud; plain hovering is passed on, since update
    // reads the pointer position itself.
    if (!isVisible() || !getMouseEnabled() || (buttons & kHeld) == 0) return kMouseEventNotHandled;
    return kMouseEventHandled;
}

CMouseEventResult KxPresetTagCloud::onMouseUp(CPoint& /*where*/, const long& /*buttons*/, unsigned /*pointer*/) {
    return kMouseEventHandled;
}

void KxPresetTagCloud::onMouseCancelled(unsigned /*pointer*/) {}
