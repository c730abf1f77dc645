// The builder's kinds of the lane block and the page frame: zone rows and step tables
// bound to the objects the plug-in object's records hold (never a copy: the views edit
// the engine's own zones and tables, guarded by the container's audio lock and the
// table's flag word), and the List menus drawn from their pictures.
#include "KxEditorBuilder.h"

#include "KxBoundValue.h"
#include "KxFrame.h"
#include "KxOptionMenu.h"
#include "KxTable.h"
#include "KxTableView.h"
#include "KxUniClient.h"
#include "KxZoneView.h"

namespace
{
CRect toRect(const KxSpecRect& r) { return CRect(r.left, r.top, r.right, r.bottom); }

// The menu's colour slots that no picture covers: black, the highlighted row in brown.
constexpr int kBlack = 4;
constexpr int kBrown = 5;
constexpr int kListFrame = 6;
// The open list hangs this far below the menu's top, just under the closed menu.
constexpr int kListBelow = 17;
} // namespace

template <class T>
T* KxEditorBuilder::recordObject(int tag) const
{
    const KxParameterObject* record = client.parameters.findByParamId(tag);
    return record != nullptr ? dynamic_cast<T*>(record->object) : nullptr;
}

KxControl* KxEditorBuilder::makeZoneView(const KxControlSpec& row)
{
    auto* z = new KxZoneView(toRect(row.rect), &listener, row.tag, &frame,
                             recordObject<KxZoneHandlerInterface>(row.tag));
    z->steps = row.steps;
    z->maxStep = row.steps;
    z->newZoneType = 0;
    z->zoneBitmap = bitmap(row.bitmap);
    z->cellAlpha = row.zoneAlpha;
    z->canDelete = row.zoneEdits;
    z->createZones = row.zoneEdits;
    z->drawOutline = row.zoneFrames;
    z->alwaysPush = false;
    if (row.colours[0] != 0)
        z->startColor = palette(row.colours[0]);
    if (row.colours[1] != 0)
        z->endColor = palette(row.colours[1]);
    if (row.colours[2] != 0)
        z->outlineColor = palette(row.colours[2]);
    return z;
}

KxControl* KxEditorBuilder::makeTableView(const KxControlSpec& row)
{
    auto* t = new KxTableView(toRect(row.rect), &listener, row.tag, &frame, true);
    t->backgroundBitmap = bitmap(row.bitmap);
    t->setTable(recordObject<KxTable>(row.tag));
    CColor* slots[] = {&t->backgroundColor, &t->barColor, &t->gridColor, &t->markerColor, &t->connectorColor};
    for (std::size_t i = 0; i < row.colours.size(); ++i)
        if (row.colours[i] != 0)
            *slots[i] = palette(row.colours[i]);
    t->barBitmap = bitmap(row.barBitmap);
    return t;
}

KxControl* KxEditorBuilder::makeListMenu(const KxControlSpec& row)
{
    auto* m = static_cast<KxOptionMenu*>(makeOptionMenu(row));
    m->boundValue = bound(row);
    m->paddingTop = m->paddingBottom = m->paddingLeft = m->paddingRight = 0;
    m->offsetX = 0;
    m->offsetY = kListBelow;
    m->drawListFrame = true;
    m->frameColor = palette(kListFrame);
    m->listBackColor = m->hoverTextColor = m->closedTextColor = m->scrollBackColor = palette(kBlack);
    m->fontColor = palette(kBlack);
    m->hoverBarColor = palette(kBrown);
    m->rowGap = 0;
    m->setBackground(bitmap(row.bitmap));
    m->rowBitmap = bitmap(row.hoverBitmap);
    if (row.initialEntry >= 0)
        m->setValue(static_cast<float>(row.initialEntry));
    return m;
}
