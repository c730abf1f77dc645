/*
 * Turns layout rows into configured widgets and sorts them by where they are attached. For each
 * run, build has make create the widget of every matching row, records it by tag, and then adds it
 * to the frame or holds it back. Held controls are attached by attachAboutChildren and
 * attachTopLayer, so both have to be called after build. Bindings are resolved during building and
 * the widgets keep the resulting addresses, so the bound floats must outlive the widgets.
 */
#include "KxEditorBuilder.h"

#include "CBitmap.h"
#include "KxBitmapFactory.h"
#include "KxButton.h"
#include "KxControl.h"
#include "KxDisplay.h"
#include "KxFrame.h"
#include "KxImage.h"
#include "KxKnob.h"
#include "KxLabel.h"
#include "KxLevelMeterPic.h"
#include "KxLocalLink.h"
#include "KxMouseArea.h"
#include "KxOptionMenu.h"
#include "KxUniClient.h"
#include "KxViewContainer.h"
#include "KxWebLink.h"

#include <array>

namespace
{
// Rows number these entries from 1, so the array index is one less: entry 4 is kPalette[3], opaque
// black. Reordering the array recolours every row that names an entry.
const std::array<CColor, KxEditorBuilder::kPaletteSize> kPalette = {{
    {255, 255, 255, 255}, {73, 212, 0, 255},    {192, 192, 192, 255}, {0, 0, 0, 255},
    {128, 101, 15, 255},  {92, 92, 92, 255},    {127, 150, 152, 255}, {174, 174, 174, 255},
    {12, 12, 12, 255},    {170, 64, 249, 255},  {49, 222, 11, 255},   {128, 128, 128, 255},
    {33, 30, 29, 255},    {136, 5, 5, 255},     {74, 74, 74, 255},    {255, 255, 0, 255},
    {26, 25, 5, 255},     {36, 173, 29, 255},   {83, 120, 58, 255},   {98, 43, 43, 255},
    {9, 9, 9, 255},       {73, 73, 73, 255},    {202, 202, 202, 255}, {19, 19, 19, 255},
}};

CRect toRect(const KxSpecRect& r) { return CRect(r.left, r.top, r.right, r.bottom); }

// The build order proper. A run left out of this list would have its rows skipped without any
// message, so a new KxBuildRun value has to be added here too.
constexpr KxBuildRun kRuns[] = {KxBuildRun::Images,      KxBuildRun::Knobs,    KxBuildRun::Displays,
                                KxBuildRun::Buttons,     KxBuildRun::OptionMenus, KxBuildRun::Switches,
                                KxBuildRun::MouseAreas,  KxBuildRun::Links,    KxBuildRun::Zones,
                                KxBuildRun::Tables,      KxBuildRun::Label};
} // namespace

const CColor& KxEditorBuilder::palette(int entry)
{
    // Out-of-range entries are clamped instead of read past the array: 0 gives index 0 and 30
    // gives index 23. Because 0 yields a real colour here, callers that want the class default
    // must test for 0 first.
    const int i = entry < 1 ? 0 : (entry > kPaletteSize ? kPaletteSize - 1 : entry - 1);
    return kPalette[static_cast<std::size_t>(i)];
}

KxEditorBuilder::KxEditorBuilder(KxFrame& f, CControlListener& l, KxUniClient& c, std::uint32_t* m,
                                 KxViewContainer* a)
    : frame(f), listener(l), client(c), mask(m), about(a)
{
}

CBitmap* KxEditorBuilder::bitmap(int id) const
{
    return id == KxControlSpec::kNoBitmap ? nullptr : KxBitmapFactory::getBmp(id);
}

float* KxEditorBuilder::bound(const KxControlSpec& row) const
{
    return row.binding != nullptr ? row.binding(client) : nullptr;
}

void KxEditorBuilder::build(std::span<const std::span<const KxControlSpec>> layouts)
{
    // The run is the outer loop, so a row of a late layout still lies below a later run's row of
    // the first layout. Within a run, layout and row order decide.
    for (const KxBuildRun run : kRuns) {
        // Called for each run even if no row belongs to it, and before that run's rows, so
        // controls the hook adds to the frame lie below them.
        if (beforeRun)
            beforeRun(run);
        for (const std::span<const KxControlSpec> layout : layouts)
            for (const KxControlSpec& row : layout) {
                if (row.run != run)
                    continue;
                KxControl* c = make(row);
                // If two rows share a tag, the map keeps the one built last, while both are still
                // attached.
                built[row.tag] = c;
                if (row.learnable)
                    learnable.push_back(c);
                if (row.parent == KxControlParent::About)
                    aboutChildren.emplace_back(c, row.rect);
                else if (row.parent == KxControlParent::TopLayer)
                    topLayer.push_back(c);
                else
                    frame.addView(c);
            }
    }
}

void KxEditorBuilder::attachAboutChildren()
{
    if (about == nullptr)
        return;
    for (const auto& [child, r] : aboutChildren)
        about->addControl(child, r.left, r.top);
    // Emptied so that a second call does not add the same children again.
    aboutChildren.clear();
}

void KxEditorBuilder::attachTopLayer()
{
    for (KxControl* c : topLayer)
        frame.addView(c);
    topLayer.clear();
}

// Does not touch the tag map or the attach lists; build does that with the result. Settings common
// to the kinds are applied after the switch, so a new kind needs a case that sets c.
KxControl* KxEditorBuilder::make(const KxControlSpec& row)
{
    const CRect r = toRect(row.rect);
    const int tag = row.tag;
    KxControl* c = nullptr;
    switch (row.kind) {
    case KxControlKind::Image: {
        auto* i = new KxImage(r, &listener, tag, &frame, bitmap(row.bitmap), bitmap(row.hoverBitmap));
        if (row.offsetX != nullptr)
            i->offsetXPtr = row.offsetX(client);
        if (row.offsetY != nullptr)
            i->offsetYPtr = row.offsetY(client);
        // Blending is switched on only for rows that have an alpha float; other images keep the
        // class's setting.
        if (row.alpha != nullptr) {
            i->alphaPtr = row.alpha(client);
            i->alphaDraw = true;
        }
        c = i;
        break;
    }
    case KxControlKind::Knob: {
        auto* k = new KxKnob(r, &listener, tag, &frame, bitmap(row.bitmap), row.frameHeight, row.frames,
                             row.sensitivity);
        k->valuePtr = bound(row);
        k->maxValue = 1.0f;
        k->minValue = 0.0f;
        // Starts the knob at the plug-in's current value, so the first drawing already shows the
        // right position.
        k->setValue(kxPollBound(k->valuePtr));
        k->setDefaultValue(row.resetValue);
        k->touchedPtr = row.touchBinding != nullptr ? row.touchBinding(client) : nullptr;
        k->direction = row.horizontalDrag ? 1 : 0;
        for (std::int32_t& m : k->mouseMargin)
            m = row.mouseMargin;
        k->setViewSize(r);
        k->hidden = !row.drawn;
        c = k;
        break;
    }
    case KxControlKind::Display: {
        auto* d = new KxDisplay(r, &listener, tag, &frame);
        d->valuePtr = bound(row);
        // Strip displays pick a picture frame and show no text; the others print text over a
        // background. By the formulas in KxControlSpec, a normalised strip of 5 frames at 0.7 has
        // 4 * 0.7 = 2.8 and shows frame 2, or frame 3 when rounded.
        if (row.rawStrip || row.normalisedStrip) {
            d->frameStrip = bitmap(row.bitmap);
            d->frameCount = row.frames;
            d->frameHeight = row.frameHeight;
            d->rawValue = row.rawStrip;
            d->roundFrame = row.roundedStrip;
            d->showValue = false;
            d->strConvert = row.converter;
        } else {
            d->setBackground(bitmap(row.bitmap));
            d->strConvert = row.converter;
            d->textAlign = row.textAlign;
            d->insetLeft = d->insetTop = row.textInset;
            // Width and precision are taken together: with width 0 the precision is ignored and
            // the class's own format stays.
            if (row.numberWidth > 0) {
                d->digits = row.numberWidth;
                d->decimals = row.numberPrecision;
            }
            if (row.unitText != nullptr)
                d->suffix = row.unitText;
            // The threshold counts only along with a low text, so lowBelow on its own changes
            // nothing.
            if (row.lowText != nullptr) {
                d->lowText = row.lowText;
                d->lowThreshold = row.lowBelow;
            }
        }
        if (row.fontSize > 0)
            d->fontSize = row.fontSize;
        if (row.colour > 0)
            d->fontColor = palette(row.colour);
        d->setValue(d->valuePtr != nullptr ? kxPollBound(d->valuePtr) : 0.0f);
        d->setMouseEnabled(row.mouseEnabled);
        c = d;
        break;
    }
    case KxControlKind::LevelMeter: {
        auto* m = new KxLevelMeterPic(r, &listener, tag, &frame, bitmap(row.bitmap), row.segments, bound(row));
        m->unitySegment = row.unitySegments;
        c = m;
        break;
    }
    case KxControlKind::Button: c = makeButton(row); break;
    case KxControlKind::OptionMenu: c = makeOptionMenu(row); break;
    case KxControlKind::ZoneView: c = makeZoneView(row); break;
    case KxControlKind::TableView: c = makeTableView(row); break;
    case KxControlKind::ListMenu: c = makeListMenu(row); break;
    case KxControlKind::MouseArea: {
        auto* a = new KxMouseArea(r, &listener, tag, &frame);
        a->clampToArea = true;
        a->wheelEnabled = row.wheelEnabled;
        a->trackHover = false;
        c = a;
        break;
    }
    case KxControlKind::LocalLink: {
        auto* l = new KxLocalLink(r, &listener, tag, &frame, row.text, row.folderOnly);
        l->setBackground(bitmap(row.bitmap));
        l->mouseOverBitmap = bitmap(row.hoverBitmap);
        c = l;
        break;
    }
    case KxControlKind::WebLink: {
        auto* w = new KxWebLink(r, &listener, tag, &frame, row.text);
        w->setBackground(bitmap(row.bitmap));
        w->mouseOverBitmap = bitmap(row.hoverBitmap);
        c = w;
        break;
    }
    // A label takes its size from the frame when the row gives none. Its colour goes to palette
    // without a test for 0, so colour 0 gives entry 1, white.
    case KxControlKind::Label: {
        c = new KxLabel(r, &listener, tag, &frame, row.text, frame.font,
                        static_cast<unsigned>(row.fontSize > 0 ? row.fontSize : frame.fontSize),
                        palette(row.colour), 0, static_cast<unsigned>(row.textAlign));
        break;
    }
    }
    // Can only switch the mouse off, so a kind whose class starts without mouse input is not
    // enabled by the row's default of true.
    if (!row.mouseEnabled)
        c->setMouseEnabled(false);
    // All keyed controls share the editor's mask words by pointer, so a change to the mask reaches
    // them without a rebuild. Without a key no mask is set.
    if (row.key != KxControlSpec::kNoKey) {
        c->visibleKeyMask = mask;
        c->visibleKey = row.key;
    }
    if (row.hidden)
        c->setVisible(false);
    // Runs last so that a row's own settings override anything set above, including visibility.
    if (row.finish != nullptr)
        row.finish(*c, client);
    return c;
}

KxControl* KxEditorBuilder::makeButton(const KxControlSpec& row)
{
    // The constructor takes the initial state as a flag: 0 is off and any other value is on.
    auto* b = new KxButton(toRect(row.rect), &listener, row.tag, &frame, nullptr, row.initialState != 0.0f,
                           row.buttonMode);
    b->setBackground(bitmap(row.bitmap));
    b->valuePtr = bound(row);
    if (row.stateCount > 0)
        b->stateCount = row.stateCount;
    return b;
}

// A menu's entries are all named alike: only the chosen index counts.
KxControl* KxEditorBuilder::makeOptionMenu(const KxControlSpec& row)
{
    auto* m = new KxOptionMenu(toRect(row.rect), &listener, row.tag, &frame, nullptr, row.menuFlags);
    if (row.fontSize > 0)
        m->fontSize = row.fontSize;
    // Each entry carries its index i, from 0 to menuEntries - 1; with no text in the row the
    // entries are blank.
    for (int i = 0; i < row.menuEntries; ++i)
        m->addEntry(row.text != nullptr ? row.text : "", i);
    return m;
}
