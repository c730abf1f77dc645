// What a run does to the editor window, as a user would: clicks (left or right button,
// with Shift or Control, single or double), drags, wheel turns and keys, at points of the
// window's layout (the same at any display scale), each at a time of the render or after
// it. hostsim turns them into the host view's events and wakes the view after each.
#pragma once

#include "HostParentView.h"

#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct HsTime;

struct HsEditorEvent {
    enum Kind { kClick, kDrag, kWheel, kKey };
    Kind kind = kClick;
    double x = 0.0, y = 0.0;   // the press, the wheel, the drag's start
    double toX = 0.0, toY = 0.0; // the drag's end
    double wheelDelta = 0.0;
    bool rightButton = false;
    bool shift = false;
    bool control = false;
    bool doubleClick = false;
    int keyCode = 0;            // the Mac's virtual key code
    std::uint32_t character = 0; // what the key types; 0 for none
    std::string text;            // as written, for messages
};

// [any thread] Readers of the options' values; an empty answer means good.
// --click X,Y[:MODS] with MODS one or more of right, shift, control, double joined by "+".
std::string parseClick(const std::string& option, const std::string& value, HsEditorEvent& out);
// --drag X0,Y0:X1,Y1[:MODS] (shift or control).
std::string parseDrag(const std::string& option, const std::string& value, HsEditorEvent& out);
// --wheel X,Y,DELTA (a negative delta turns towards the user).
std::string parseWheel(const std::string& option, const std::string& value, HsEditorEvent& out);
// --key NAME: left, right, up, down, pagedown, insert, f2, return, tab, space, escape,
// backspace, delete, add, subtract, numpad0 to numpad9, or one character.
std::string parseKey(const std::string& option, const std::string& value, HsEditorEvent& out);
// The names --key knows, for the help text.
std::string keyNames();
// The keys by what they do in the window (keys joined by ", "; what they do), in
// the order of keyNames().
std::vector<std::pair<std::string, std::string>> keyRoles();

// [any thread] The host view's events of one editor event, in batches: the view is woken
// after each batch, so that hover-driven controls (an open menu's submenus) follow the
// pointer as they would under a hand. A click first brings the pointer to rest at its
// point, then presses and releases; a drag presses, moves point by point and releases.
std::vector<std::vector<KxHostViewEvent>> hostEventsOf(const HsEditorEvent& event);
// [any thread] Whether every point of the event lies inside a window of width x height points.
bool insideWindow(const HsEditorEvent& event, double width, double height);
// [any thread] The option that gives an event of `kind` ("--click", ...).
const char* optionOf(HsEditorEvent::Kind kind);
// [any thread] The refusal of an event with a point outside a window of width x height points.
std::string outsideWindowMessage(const HsEditorEvent& event, int width, int height);

} // namespace hostsim
