/*
 * Decides whether a changed control needs special handling and, if so, passes it to the plug-in
 * object. route tries the lane-pick tag, then the List menus, then the step buttons, and the first
 * match ends the search. A 0 from listEntries is what lets a tag fall through to the last group.
 */
#include "KxLanePageRouting.h"

#include "KxLaneBlockLayout.h"
#include "KxMouseArea.h"
#include "KxPageFrameLayout.h"
#include "KxRelaxed.h"
#include "KxUniClient.h"

namespace
{
// Single-precision steps slightly above 1/6, 1/5 and 1/7.
constexpr float kSixEntries = 0.16667667f;
// Slightly too large on purpose, so that truncation cannot land one entry low: index 4 of five
// gives 4 * 0.20001 = 0.80004, and 5 * 0.80004 = 4.0002 truncates to 4.
constexpr float kFiveEntries = 0.20001f;
constexpr float kSevenEntries = 0.14286715f;
// The plug-in object's lane-pick float: the area's vertical fraction.
constexpr std::size_t kLanePickRow = 3;
} // namespace

float KxLanePageRouting::listValue(int entries, float index)
{
    switch (entries) {
    case 5: return index * kFiveEntries;
    case 6: return index * kSixEntries;
    case 7: return index * kSevenEntries;
    default: return 0.0f;
    }
}

int KxLanePageRouting::listEntries(int tag)
{
    for (const KxPageFrameLayout::Page& p : KxPageFrameLayout::pages)
        if (tag == p.listA || tag == p.listB)
            return p.entries;
    return 0;
}

bool KxLanePageRouting::route(KxUniClient& fx, CControl& control)
{
    const long tag = control.getTag();
    const float value = control.getValue();
    if (tag == KxLaneBlockLayout::kLanePickTag) {
        auto* area = dynamic_cast<KxMouseArea*>(&control);
        if (area == nullptr)
            return false;
        // Stored first, so that whatever setParameter sets off already finds the new height.
        kxr::put(fx.mouseAreaValues[kLanePickRow], area->y);
        fx.setParameter(static_cast<VstInt32>(tag), value);
        control.setDirty(true);
        return true;
    }
    if (const int n = listEntries(static_cast<int>(tag)); n > 0) {
        fx.setParameter(static_cast<VstInt32>(tag), listValue(n, value));
        control.setDirty(true);
        return true;
    }
    for (const KxPageFrameLayout::Page& p : KxPageFrameLayout::pages) {
        if (tag != p.previous && tag != p.next)
            continue;
        // Any other value loads nothing, yet the change still counts as handled.
        if (value == 1.0f) {
            if (tag == p.previous)
                fx.prevPreset(static_cast<unsigned>(p.layer));
            else
                fx.nextPreset(static_cast<unsigned>(p.layer));
            fx.updateDisplay();
        }
        control.setDirty(true);
        return true;
    }
    return false;
}
