// Two fillers for option menus, in the shape of a menu's prepare callback: each rebuilds the
// entries just before the list opens and answers whether it may open. The scale menu lists
// the editor's scale labels that fit on the main screen; the host-parameter menu lists the
// option texts of one attribute of an effect. No control of this editor uses them yet: what
// a choice does is up to the menu that takes them.
#pragma once

#include <cstdint>

class KxEffect;
class KxOptionMenu;

// The user data of FXHostParamAttrMenuCreate: an effect and one of its attributes.
struct KxHostParamAttr
{
    KxEffect* effect = nullptr;
    std::int32_t attribute = 0;
};

// [main thread] editor: the KxUniClientEditor whose scale labels are listed. Always true; the
// menu's value is the position of the current label (0 when none is listed).
bool ZoomMenuCreate(KxOptionMenu* menu, void* editor);
// [main thread] record: a KxHostParamAttr. True when the effect offered at least one text.
bool FXHostParamAttrMenuCreate(KxOptionMenu* menu, void* record);
