/*
 * Reads the values of the click, drag, wheel and key options into an HsEditorEvent and expands
 * such an event into the host view events that play it. Each parser clears the event, records its
 * kind and text, then fills in numbers and flags, answering with an empty string or a message that
 * names the option. hostEventsOf works from the filled event alone and checks no bounds, so
 * insideWindow has to be asked first. One key table serves the parsing, the list of names and the
 * list of roles. Nothing is kept between calls.
 */
#include "HsEditorEvents.h"

#include "HsOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hostsim {
namespace {

// What a key does in this plug-in's window, and when it does nothing.
constexpr const char* kPrevious =
    "load, on release, the previous program of the preset banks (the folders in "
    "Documents/Quintavelle/Zelvatrem/Presets/ under $HOME, Midi Programs among them), from the first program of "
    "the first bank back to the last of the last; nothing while they hold no preset, as on a fresh HOME";
constexpr const char* kNext =
    "load, on release, the next program of the preset banks, from the last program of the last bank on to the "
    "first of the first; nothing while they are empty";
constexpr const char* kRandom =
    "randomises every host parameter within its random range, which is 0 for every parameter of this "
    "plug-in: nothing changes";
constexpr const char* kMaintenance =
    "starts a preset maintenance tool (insert resaves every preset, pagedown checks the Loop snapshots) only "
    "when the preference resaveallpresets is set and its question is answered OK; hostsim answers Cancel: nothing";
constexpr const char* kZoom =
    "are the window's zoom keys, with Control only (which --key does not hold), and the window keeps its "
    "size: nothing";
constexpr const char* kOthers =
    "go to the window's focused control, and no control of this window takes keys: nothing";

// One row of the key table. Rows with the same role must stay next to each other, because keyRoles
// joins only neighbours.
struct NamedKey {
    const char* name;
    int code;
    const char* role;
};

// Mac virtual key codes of the keys the editor handles by name, grouped by what they do.
constexpr NamedKey kKeys[] = {
    {"left", 123, kPrevious},   {"up", 126, kPrevious},        {"right", 124, kNext},     {"down", 125, kNext},
    {"f2", 120, kRandom},       {"insert", 114, kMaintenance}, {"pagedown", 121, kMaintenance},
    {"add", 30, kZoom},         {"subtract", 44, kZoom},       {"numpad0", 82, kZoom},
    {"return", 36, kOthers},    {"tab", 48, kOthers},          {"space", 49, kOthers},    {"escape", 53, kOthers},
    {"backspace", 51, kOthers}, {"delete", 117, kOthers},      {"numpad1", 83, kOthers},  {"numpad2", 84, kOthers},
    {"numpad3", 85, kOthers},   {"numpad4", 86, kOthers},      {"numpad5", 87, kOthers},  {"numpad6", 88, kOthers},
    {"numpad7", 89, kOthers},   {"numpad8", 91, kOthers},      {"numpad9", 92, kOthers},
};

// "X,Y" as two numbers.
std::string point(const std::string& option, const std::string& text, double& x, double& y) {
    const std::vector<std::string> parts = splitAll(text, ',');
    // Both numbers stay empty unless there are exactly two parts, so "5" or "1,2,3" is refused
    // without reading a part that is not there. x and y are written only when both are good.
    const auto a = parts.size() == 2 ? parseNumber(parts[0]) : std::nullopt;
    const auto b = parts.size() == 2 ? parseNumber(parts[1]) : std::nullopt;
    if (!a || !b) {
        return option + ": '" + text + "' is not a point like 120,64";
    }
    x = *a;
    y = *b;
    return {};
}

// Sets one flag in `out` for each word between plus signs; repeating a word changes nothing. With
// clickOnly false, "right" and "double" are refused like any unknown word. Flags set before a bad
// word stay set, so `out` counts only when the answer is empty.
std::string modifiers(const std::string& option, const std::string& text, bool clickOnly, HsEditorEvent& out) {
    for (const std::string& word : splitAll(text, '+')) {
        if (word == "shift") {
            out.shift = true;
        } else if (word == "control") {
            out.control = true;
        } else if (clickOnly && word == "right") {
            out.rightButton = true;
        } else if (clickOnly && word == "double") {
            out.doubleClick = true;
        } else {
            return option + ": '" + word + "' is not " +
                   (clickOnly ? "right, shift, control or double" : "shift or control");
        }
    }
    return {};
}

std::uint32_t modifierFlags(const HsEditorEvent& e) {
    std::uint32_t flags = 0;
    if (e.shift) {
        flags |= kKxHostShift;
    }
    if (e.control) {
        flags |= kKxHostControl;
    }
    return flags;
}

KxHostViewEvent mouse(int type, const HsEditorEvent& e, double x, double y, int clicks) {
    // Zeroed first, so the fields a mouse event does not use, such as the key code and the wheel
    // delta, go out as 0.
    KxHostViewEvent h{};
    h.type = type;
    h.button = e.rightButton ? 1 : 0;
    h.x = static_cast<float>(x);
    h.y = static_cast<float>(y);
    h.clickCount = clicks;
    h.modifiers = modifierFlags(e);
    return h;
}

// The first code point of UTF-8 text, when the text is exactly one.
std::optional<std::uint32_t> onlyCodePoint(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto b = static_cast<unsigned char>(text[0]);
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte (0x80 to 0xBF) in first place gives 0 and is refused, as is text longer or
    // shorter than the length says.
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || text.size() != length) {
        return std::nullopt;
    }
    // Keeps the payload bits of the first byte: 5, 4 or 3 of them for lengths 2, 3 and 4. For the
    // bytes C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 makes 0xE9.
    std::uint32_t c = length == 1 ? b : b & (0x3Fu >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3Fu);
    }
    return c;
}

} // namespace

std::string parseClick(const std::string& option, const std::string& value, HsEditorEvent& out) {
    // Starting from a fresh event keeps flags of an earlier parse out of this one. After a refusal
    // `out` may be half filled.
    out = HsEditorEvent{};
    out.kind = HsEditorEvent::kClick;
    out.text = value;
    const std::vector<std::string> parts = splitAll(value, ':');
    if (parts.size() > 2) {
        return option + ": '" + value + "' is not X,Y or X,Y:MODIFIERS";
    }
    std::string error = point(option, parts[0], out.x, out.y);
    if (error.empty() && parts.size() == 2) {
        error = modifiers(option, parts[1], true, out);
    }
    return error;
}

std::string parseDrag(const std::string& option, const std::string& value, HsEditorEvent& out) {
    out = HsEditorEvent{};
    out.kind = HsEditorEvent::kDrag;
    out.text = value;
    const std::vector<std::string> parts = splitAll(value, ':');
    if (parts.size() < 2 || parts.size() > 3) {
        return option + ": '" + value + "' is not X0,Y0:X1,Y1";
    }
    std::string error = point(option, parts[0], out.x, out.y);
    // Each later step runs only while there is no error, so the message is about the first part
    // that fails, from left to right.
    if (error.empty()) {
        error = point(option, parts[1], out.toX, out.toY);
    }
    if (error.empty() && parts.size() == 3) {
        error = modifiers(option, parts[2], false, out);
    }
    return error;
}

std::string parseWheel(const std::string& option, const std::string& value, HsEditorEvent& out) {
    out = HsEditorEvent{};
    out.kind = HsEditorEvent::kWheel;
    out.text = value;
    const std::vector<std::string> parts = splitAll(value, ',');
    const std::string bad = option + ": '" + value + "' is not X,Y,DELTA";
    if (parts.size() != 3) {
        return bad;
    }
    const std::optional<double> x = parseNumber(parts[0]), y = parseNumber(parts[1]), delta = parseNumber(parts[2]);
    if (!x.has_value() || !y.has_value() || !delta.has_value()) {
        return bad;
    }
    const double turn = delta.value();
    // Both ends are allowed: 100 and -100 pass, 100.5 does not.
    if (turn == 0.0 || std::fabs(turn) > 100.0) {
        return option + ": the delta " + parts[2] + " is not a turn: a turn is -100 to 100, and not 0";
    }
    // The numbers are stored only after every check, so a refused value leaves just the kind and
    // the text in `out`.
    out.x = x.value();
    out.y = y.value();
    out.wheelDelta = turn;
    return {};
}

std::string parseKey(const std::string& option, const std::string& value, HsEditorEvent& out) {
    out = HsEditorEvent{};
    out.kind = HsEditorEvent::kKey;
    out.text = value;
    // Names are tried before single characters. A named key leaves the character at 0: "space"
    // gives code 49 and no character, while a single blank gives code 0xFF and character 0x20.
    for (const NamedKey& key : kKeys) {
        if (sameTextIgnoringCase(value, key.name)) {
            out.keyCode = key.code;
            return {};
        }
    }
    const auto c = onlyCodePoint(value);
    // Control characters (below 0x20, and 0x7F) are refused here; keys such as return and tab are
    // reached by name.
    if (!c || *c < 0x20 || *c == 0x7F) {
        return option + ": '" + value + "' is neither a key name (" + keyNames() + ") nor one character";
    }
    // A key code no named key has, so that the view goes by the character.
    out.keyCode = 0xFF;
    out.character = *c;
    return {};
}

std::string keyNames() {
    std::string names;
    for (const NamedKey& key : kKeys) {
        names += (names.empty() ? "" : ", ") + std::string(key.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> keyRoles() {
    std::vector<std::pair<std::string, std::string>> roles;
    for (const NamedKey& key : kKeys) {
        // Compares the role's text with that of the last group only, so "left" and "up" become
        // "left, up". A role that came back further down the table would start a second group.
        if (!roles.empty() && roles.back().second == key.role) {
            roles.back().first += std::string(", ") + key.name;
        } else {
            roles.emplace_back(key.name, key.role);
        }
    }
    // A single character shares the role of the last group, so the table has to end with rows of
    // kOthers.
    roles.back().first += ", any one character";
    return roles;
}

// The outer vector holds one entry per wake-up and the inner ones the events queued before it, so
// moving an event to another batch changes what the view sees at each wake.
std::vector<std::vector<KxHostViewEvent>> hostEventsOf(const HsEditorEvent& e) {
    std::vector<std::vector<KxHostViewEvent>> out;
    switch (e.kind) {
    case HsEditorEvent::kClick: {
        KxHostViewEvent rest = mouse(kKxHostMouseMoved, e, e.x, e.y, 0);
        // No button is down while the pointer only rests, but mouse() sets button 1 for a right
        // click.
        rest.button = 0;
        out.push_back({rest});
        // Press and release share a batch, and a double click adds a second pair with click count
        // 2 to it, so both clicks arrive in the same wake-up.
        std::vector<KxHostViewEvent> press = {mouse(kKxHostMouseDown, e, e.x, e.y, 1),
                                              mouse(kKxHostMouseUp, e, e.x, e.y, 1)};
        if (e.doubleClick) {
            press.push_back(mouse(kKxHostMouseDown, e, e.x, e.y, 2));
            press.push_back(mouse(kKxHostMouseUp, e, e.x, e.y, 2));
        }
        out.push_back(press);
        break;
    }
    case HsEditorEvent::kDrag: {
        out.push_back({mouse(kKxHostMouseDown, e, e.x, e.y, 1)});
        // A point every few layout pixels, as a hand moves, at most 32 of them.
        const double length = std::hypot(e.toX - e.x, e.toY - e.y);
        // A drag of 10 pixels takes ceil(2.5) = 3 steps, and one of 128 or more takes 32. The
        // lower bound of 1 gives a drag that ends where it starts one move, and keeps the division
        // below from being by zero.
        const int steps = std::clamp(static_cast<int>(std::ceil(length / 4.0)), 1, 32);
        for (int i = 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            out.push_back({mouse(kKxHostMouseDragged, e, e.x + (e.toX - e.x) * t, e.y + (e.toY - e.y) * t, 1)});
        }
        // The last step has t = 1, so the release comes where the pointer already is. With the
        // press and the release, 3 steps make 5 batches.
        out.push_back({mouse(kKxHostMouseUp, e, e.toX, e.toY, 1)});
        break;
    }
    case HsEditorEvent::kWheel: {
        KxHostViewEvent h = mouse(kKxHostScrollWheel, e, e.x, e.y, 0);
        h.wheelDelta = static_cast<float>(e.wheelDelta);
        out.push_back({h});
        break;
    }
    case HsEditorEvent::kKey: {
        KxHostViewEvent h{};
        h.type = kKxHostKeyDown;
        h.keyCode = e.keyCode;
        h.character = e.character;
        h.modifiers = modifierFlags(e);
        // The release copies the press, so both carry the same code, character and modifiers; the
        // preset keys act on this second event.
        KxHostViewEvent up = h;
        up.type = kKxHostKeyUp;
        out.push_back({h, up});
        break;
    }
    }
    return out;
}

bool insideWindow(const HsEditorEvent& e, double width, double height) {
    // The far edges are outside: in a window 400 wide, 399.5 is in and 400 is out.
    auto inside = [&](double x, double y) { return x >= 0.0 && y >= 0.0 && x < width && y < height; };
    if (e.kind == HsEditorEvent::kKey) {
        return true;
    }
    // Checking both ends is enough for a drag, since the points hostEventsOf puts between them lie
    // on the straight line joining them.
    return inside(e.x, e.y) && (e.kind != HsEditorEvent::kDrag || inside(e.toX, e.toY));
}

const char* optionOf(HsEditorEvent::Kind kind) {
    switch (kind) {
    case HsEditorEvent::kClick:
        return "--click";
    case HsEditorEvent::kDrag:
        return "--drag";
    case HsEditorEvent::kWheel:
        return "--wheel";
    case HsEditorEvent::kKey:
        // Leaves the switch for the return below, which gives every path a value.
        break;
    }
    return "--key";
}

std::string outsideWindowMessage(const HsEditorEvent& event, int width, int height) {
    return std::string(optionOf(event.kind)) + ": '" + event.text + "' lies outside the editor window (" +
           std::to_string(width) + " x " + std::to_string(height) + " layout pixels)";
}

} // namespace hostsim
