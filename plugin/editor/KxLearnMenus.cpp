/*
 * Builds two popup menus and gives the second its behaviour: wire hands it to the learnable
 * controls, MonsterMenuPrepare rewrites its entries before it opens, and choose turns the picked
 * value into a call on the plug-in object. Which control the menu stands for is carried in the
 * menu itself, as additional ID (parameter) and offset (sub-index), so the entry text and the
 * choice refer to the same link.
 */
#include "KxLearnMenus.h"

#include "CBitmap.h"
#include "KxBitmapFactory.h"
#include "KxFrame.h"
#include "KxOptionMenu.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

#include <cstdio>

namespace
{
constexpr int kLearnPicture = 1077;    // "MIDILEARN.BMP"
constexpr int kLearnUsePicture = 1078; // "MIDILEARNUSE.BMP"
constexpr CColor kBlack{0, 0, 0, 255};
constexpr CColor kListFrame{192, 192, 192, 255};
constexpr CColor kScrollHandle{128, 101, 15, 255};
} // namespace

KxOptionMenu* KxLearnMenus::buildLearnMenu(KxFrame& frame, CControlListener& listener)
{
    auto* menu = new KxOptionMenu(CRect(0, 0, 0, 0), &listener, kLearnMenuTag, &frame, nullptr, menuHidden);
    menu->addEntry("midi Learn");
    menu->addEntry("clear", 1);
    frame.addView(menu);
    return menu;
}

KxOptionMenu* KxLearnMenus::buildContextMenu(KxFrame& frame, CControlListener& listener, std::uint32_t* mask)
{
    // No width: the closed menu never shows; the list takes the picture's size.
    auto* menu = new KxOptionMenu(CRect(752, 412, 752, 427), &listener, kContextMenuTag, &frame, nullptr, menuHidden);
    menu->fontSize = 16;
    menu->paddingTop = menu->paddingBottom = menu->paddingLeft = menu->paddingRight = 0;
    menu->rowGap = 0;
    menu->scrollBarWidth = 11;
    menu->drawListFrame = true;
    menu->frameColor = kListFrame;
    // Text, hover bar and list back are all black, so the text can be read only against the
    // pictures set below.
    menu->listBackColor = kBlack;
    menu->hoverBarColor = kBlack;
    menu->hoverTextColor = kBlack;
    menu->fontColor = kBlack;
    menu->scrollBackColor = kBlack;
    menu->scrollThumbColor = kScrollHandle;
    CBitmap* background = KxBitmapFactory::getBmp(kLearnPicture);
    if (background != nullptr)
        background->isLoaded();
    menu->setBackground(background);
    menu->rowBitmap = KxBitmapFactory::getBmp(kLearnUsePicture);
    frame.addView(menu);
    for (int i = 0; i < 4; ++i)
        menu->addEntry("entry");
    menu->setValue(0.0f);
    menu->visibleKeyMask = mask;
    menu->visibleKey = 0;
    return menu;
}

void KxLearnMenus::wire(KxOptionMenu& menu, const std::vector<KxControl*>& learnables, KxUniClientEditor& editor)
{
    // All these controls get the same menu, so it must stay alive as long as one of them can open
    // it.
    for (KxControl* c : learnables)
        c->addMenu(&menu);
    menu.setVisible(false);
    menu.prepareCallback = MonsterMenuPrepare;
    // The callback gets this pointer back as void* and casts it to KxUniClientEditor, so nothing
    // of another type may be stored here.
    menu.prepareUserData = &editor;
}

std::string KxLearnMenus::clearText(KxUniClient& client, long parameter, long subIndex)
{
    const int controller = client.firstLinkedController(parameter, subIndex);
    // Controller 0 is a valid link and gives "Clear (CC:0)"; a negative number means none.
    if (controller < 0)
        return "Clear";
    char text[32];
    std::snprintf(text, sizeof text, "Clear (CC:%d)", controller);
    return text;
}

void KxLearnMenus::choose(KxUniClient& client, KxOptionMenu& menu, float value)
{
    const long parameter = menu.getAdditionalID();
    const long subIndex = menu.getAdditionalIDOffset();
    // The value is an entry position held as a float; 0 and 1 are exact, so comparing with == is
    // reliable.
    if (value == static_cast<float>(kLearnEntry))
        client.learnRemote(parameter, subIndex);
    else if (value == static_cast<float>(kClearEntry))
        client.clearRemote(parameter, subIndex, false);
}

bool MonsterMenuPrepare(KxOptionMenu* menu, void* editor)
{
    KxUniClient* client = editor != nullptr ? static_cast<KxUniClientEditor*>(editor)->client() : nullptr;
    if (menu == nullptr || client == nullptr)
        return true;
    const std::string clear = KxLearnMenus::clearText(*client, menu->getAdditionalID(), menu->getAdditionalIDOffset());
    menu->removeAllEntry();
    // The order is fixed: choose sees only the position, so learn must stay first and clear
    // second.
    menu->addEntry("Midi Learn");
    menu->addEntry(clear.c_str());
    return true;
}
