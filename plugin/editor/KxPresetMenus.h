// The editor's fifteen file menus, one per snapshot layer: the whole-preset menu of the
// header (banks as submenus, wheel stepping through the presets) and one snapshot menu per
// effect page. Each lists its layer's folder behind "Save Preset" and a heading, and shows
// the name of what was last loaded into its layer. What a choice does is the routing's.
// Everything here runs on the main (GUI) thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CControlListener;
class KxFrame;
class KxOptionMenu;

struct KxPresetMenus
{
    static constexpr int kFirstTag = 551;
    static constexpr int kCount = 15;
    static constexpr const char* kHeading = "--Preset--";
    static constexpr const char* kClosedText = "default";

    struct Spec
    {
        int tag;
        int background; // picture id; 0 for none
    };
    // [any thread] Tags 551..565 in order.
    static const std::array<Spec, kCount> specs;

    // The menu of one row (its layer and extension are the routing's), added to the frame, scanned from its layer's folder setting and
    // shown under its layer's visible key. A folder setting that is missing or does not fit
    // lists nothing.
    // names: the editor's copies of the layers' names, which the menus show.
    static KxOptionMenu* build(const Spec& spec, KxFrame& frame, CControlListener& listener,
                               std::array<std::string, kCount>& names, std::uint32_t* mask);
};
