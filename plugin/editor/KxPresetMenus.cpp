/*
 * Builds one file menu from a row of specs. The tag leads to a routing row, and that row's layer
 * picks the field's size and colours, the name it shows, the setting its folder is read from and
 * the key it is visible under. Layer 0 gets the header's variant, the other layers the one that
 * sits on an effect page.
 */
#include "KxPresetMenus.h"

#include "CBitmap.h"
#include "KxBitmapFactory.h"
#include "KxEditorRouting.h"
#include "KxFrame.h"
#include "KxOptionMenu.h"
#include "KxRegistry.h"
#include "KxUniClient.h"

#include <cstdio>

namespace
{
constexpr CColor kWholeListBack{9, 9, 9, 255};
constexpr CColor kSnapshotListBack{19, 19, 19, 255};
constexpr CColor kHoverBar{73, 73, 73, 255};
constexpr CColor kText{202, 202, 202, 255};
constexpr CColor kListFrame{92, 92, 92, 255};
constexpr CColor kScrollBack{128, 128, 128, 255};
constexpr CColor kScrollHandle{192, 192, 192, 255};

constexpr unsigned long long kWholeFlags = menuFolder | menuSubfolders | menuPresetStepping | menuSaveEntry |
                                           menuHeadingEntry; // 0x1E8
// Clearing menuSubfolders takes out 0x20; stepping, save entry and heading stay.
constexpr unsigned long long kSnapshotFlags = kWholeFlags & ~menuSubfolders; // 0x1C8
} // namespace

const std::array<KxPresetMenus::Spec, KxPresetMenus::kCount> KxPresetMenus::specs = {{
    // Picture ids: "snapreverb.bmp", "snapphaser.bmp", ... in tag order.
    {551, 0},    {552, 1138}, {553, 1132}, {554, 1120}, {555, 1123}, {556, 1135}, {557, 1153}, {558, 1150},
    {559, 1129}, {560, 1141}, {561, 1147}, {562, 1156}, {563, 1144}, {564, 1126}, {565, 1158},
}};

KxOptionMenu* KxPresetMenus::build(const Spec& spec, KxFrame& frame, CControlListener& listener,
                                   std::array<std::string, kCount>& names, std::uint32_t* mask)
{
    // Each tag in specs needs a row in the routing, since the result is dereferenced at once.
    const KxRouteRow& route = *KxEditorRouting::find(spec.tag);
    const bool whole = route.layer == 0;
    const CRect rect = whole ? CRect(31, 20, 171, 38) : CRect(397, 412, 528, 427);
    auto* menu = new KxOptionMenu(rect, &listener, spec.tag, &frame, kClosedText, whole ? kWholeFlags : kSnapshotFlags);
    menu->fontSize = whole ? 17 : 15;
    menu->listBackColor = whole ? kWholeListBack : kSnapshotListBack;
    menu->hoverBarColor = kHoverBar;
    menu->hoverTextColor = kText;
    menu->closedTextColor = kText;
    menu->fontColor = kText;
    menu->drawListFrame = true;
    menu->frameColor = kListFrame;
    menu->scrollBackColor = kScrollBack;
    menu->scrollThumbColor = kScrollHandle;
    menu->paddingTop = menu->paddingBottom = menu->paddingLeft = menu->paddingRight = 4;
    menu->offsetX = whole ? 0 : 130;
    // The whole-preset list is shifted down by 22, past its 18 px high field; a snapshot list goes
    // 80 up and 130 to the right, about the width of its field.
    menu->offsetY = whole ? 22 : -80;
    menu->scrollBarWidth = 11;
    menu->scrollBarGap = 2;
    menu->rowGap = 0;
    if (!whole) {
        CBitmap* background = KxBitmapFactory::getBmp(spec.background);
        if (background != nullptr)
            background->isLoaded();
        menu->setBackground(background);
    }
    menu->headingText = kHeading;
    // Stores the address of the array element, so names must outlive the menu, and the layer must
    // lie within 0 to 14.
    menu->boundName = &names[static_cast<std::size_t>(route.layer)];
    frame.addView(menu);

    // Read afresh for every menu: a missing or over-long setting leaves it empty, which
    // lists nothing, rather than another layer's folder or a cut path.
    char key[32];
    // Layer 3, for example, reads the setting "presetpath3".
    std::snprintf(key, sizeof key, "presetpath%d", route.layer);
    char folder[KxOptionMenu::kPathCapacity] = {};
    if (KxRegistry(KxUniClient::kProductName).getkeyvalue(key, folder, sizeof folder) != 1)
        folder[0] = 0;
    menu->ScanFolder(folder, route.extension, route.layer, true);
    menu->visibleKeyMask = mask;
    menu->visibleKey = route.layer;
    return menu;
}
