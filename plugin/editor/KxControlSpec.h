// One control of the editor's layout as data: what it is, where it sits, which picture
// and visible key it has, which float of the plug-in object it shows and the few
// settings in which it differs from its class's defaults. Each layout part of the
// window is a table of these rows (KxHeaderLayout, ...); KxEditorBuilder turns the rows
// into widgets in the order the window is built, so a layout is read, tested and
// changed as a table.
#pragma once

#include <array>

class KxControl;
class KxUniClient;

enum class KxControlKind
{
    Image,
    Knob,
    Display,
    LevelMeter,
    Button,
    OptionMenu,
    MouseArea,
    LocalLink,
    WebLink,
    Label,
    ZoneView,  // the zones of the container bound to the record of the row's tag
    TableView, // the step table bound to the record of the row's tag
    ListMenu,  // a menu of n entries drawn from its bitmap, showing the bound index
};

// The runs of the window's build order; later runs lie above earlier ones.
enum class KxBuildRun
{
    Images,
    Knobs,
    Displays,
    Buttons,
    OptionMenus,
    Switches,
    MouseAreas,
    Links,
    Zones,
    Tables,
    Label,
};

// Where a built control goes: onto the frame at once, or into the about screen once every
// control exists (a child is then placed relative to the screen's corner).
enum class KxControlParent
{
    Frame,
    About,
    TopLayer, // onto the frame once every control exists, above all of them
};

struct KxSpecRect
{
    int left, top, right, bottom;
};

// The float of the plug-in object a control shows; null for a control without one.
using KxBinding = float* (*)(KxUniClient& client);
using KxConverter = void (*)(float value, char* text);

struct KxControlSpec
{
    static constexpr int kNoKey = -1;
    static constexpr int kNoBitmap = 0;

    int tag = 0;
    KxControlKind kind = KxControlKind::Image;
    KxBuildRun run = KxBuildRun::Images;
    KxSpecRect rect{};
    int bitmap = kNoBitmap;      // background or strip (bitmap id)
    int hoverBitmap = kNoBitmap; // links, images and list menus: the picture under the pointer
    int key = kNoKey;            // visible key; kNoKey: no mask, always shown
    KxBinding binding = nullptr;
    KxControlParent parent = KxControlParent::Frame;
    // Strips (knobs, picture displays): frames of frameHeight pixels.
    int frames = 0;
    int frameHeight = 0;
    // Knobs.
    float sensitivity = 1.0f;
    float resetValue = 0.5f;
    bool horizontalDrag = false;
    int mouseMargin = 0;
    bool learnable = false;
    KxBinding touchBinding = nullptr; // the flag a knob holds at 1 while pressed
    // Displays: raw strips show frame trunc(float); normalised ones trunc((frames-1) v).
    bool rawStrip = false;
    bool normalisedStrip = false;
    bool roundedStrip = false; // normalised strips: trunc((frames-1) v + 0.5)
    bool mouseEnabled = true;
    KxConverter converter = nullptr;
    int fontSize = 0;       // 0: the frame's default
    int colour = 0;         // palette entry 1..24; 0: the class default
    int textAlign = 0;      // 0 left, 1 centre, 2 right
    int textInset = 0;      // from the left and top edges
    // Displays without converter: "%<numberWidth>.<numberPrecision>f" and the unit text;
    // below lowBelow the whole text is lowText. numberWidth 0: the class's format.
    int numberWidth = 0;
    int numberPrecision = 0;
    const char* unitText = nullptr;
    const char* lowText = nullptr;
    float lowBelow = 0.0f;
    // Level meters.
    unsigned segments = 0;
    unsigned unitySegments = 0;
    // Buttons: mode 0 momentary, 1 toggling; the state shown before the first poll.
    int buttonMode = 0;
    float initialState = 0.0f;
    int stateCount = 0; // 0: the class default
    // Option menus.
    unsigned menuFlags = 0;
    int menuEntries = 0;
    bool hidden = false;
    // Mouse areas.
    bool wheelEnabled = true;
    // Links and labels: their text; option menus: the text of every entry.
    const char* text = nullptr;
    bool folderOnly = false;
    // Images: floats that move the picture (pixels right, down) and blend it (0..255).
    KxBinding offsetX = nullptr;
    KxBinding offsetY = nullptr;
    KxBinding alpha = nullptr;
    // Knobs: false leaves the drawing to a control over it; the knob still takes the drags.
    bool drawn = true;
    // Zone rows and step tables: palette entries (0: the class default) of
    //   zone rows: fill from, fill to, zone frame;
    //   step tables: background, bars, grid lines, current step, bar outlines.
    std::array<int, 5> colours{};
    // Zone rows: steps across the width, the opacity of the zone pictures (0 opaque),
    // whether clicks create and delete zones, whether zones are outlined.
    int steps = 0;
    int zoneAlpha = 0;
    bool zoneEdits = true;
    bool zoneFrames = true;
    // Step tables: the bars' picture (bitmap is the graph's background).
    int barBitmap = kNoBitmap;
    // List menus: the entry set at build (-1: the bound index, at the first update).
    int initialEntry = -1;
    // Settings no other row shares, applied once the control is built (may be null).
    void (*finish)(KxControl& control, KxUniClient& client) = nullptr;
};
