// The editor's MIDI-learn menus: the context menu (462) that every learnable knob and button
// opens with a right or Control-click, refilled by MonsterMenuPrepare each time it opens
// with "Midi Learn" and a clear entry naming the first linked controller, and the dormant
// learn menu (1000000) that nothing opens. A choice in the context menu arms a learn or
// clears the links of the control's parameter.
// Everything here runs on the main (GUI) thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CControlListener;
class KxControl;
class KxFrame;
class KxOptionMenu;
class KxUniClient;
class KxUniClientEditor;

struct KxLearnMenus
{
    static constexpr int kContextMenuTag = 462;
    static constexpr int kLearnMenuTag = 1000000;
    static constexpr int kLearnEntry = 0;
    static constexpr int kClearEntry = 1;

    // The dormant learn menu, added to the frame.
    static KxOptionMenu* buildLearnMenu(KxFrame& frame, CControlListener& listener);
    // The context menu with its pictures, colours and four placeholder entries, added to the
    // frame and shown under key 0 of mask.
    static KxOptionMenu* buildContextMenu(KxFrame& frame, CControlListener& listener, std::uint32_t* mask);
    // Hands the menu to every learnable control, hides it, and has it refilled from the
    // editor's plug-in object each time it opens.
    static void wire(KxOptionMenu& menu, const std::vector<KxControl*>& learnables, KxUniClientEditor& editor);
    // "Clear (CC:n)" for the lowest linked controller n, or "Clear".
    static std::string clearText(KxUniClient& client, long parameter, long subIndex);
    // A choice in the context menu, for the control it was opened over: 0 arms a learn
    // (its controller links go first), 1 clears its links, anything else does nothing.
    static void choose(KxUniClient& client, KxOptionMenu& menu, float value);
};

// The context menu's prepare callback: two entries for the control it opens over. Always true.
bool MonsterMenuPrepare(KxOptionMenu* menu, void* editor);
