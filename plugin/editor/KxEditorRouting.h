// Where a control's change goes, kept as a table by tag: to the host as an automated
// parameter, to the plug-in object's parameter entry (a menu's entry index times its step),
// to a program or snapshot step, to the about screen, or to a preset menu's load or save;
// with what follows (the control's redraw, the host's display update, the whole window's
// redraw). A layout that adds controls adds their rows here; a tag without a row goes to the
// parameter entry as it is. The learn context menu is told apart by identity, not by tag.
#pragma once

#include <cstdint>
#include <span>

class CControl;
class KxUniClientEditor;

enum class KxRouteAction : std::uint8_t
{
    Automated,        // setParameterAutomated(tag, v x step)
    Parameter,        // setParameter(tag, v x step)
    SnapshotPrevious, // on exactly 1.0: the previous snapshot file of the layer
    SnapshotNext,     // on exactly 1.0: the next snapshot file of the layer
    ProgramPrevious,  // on exactly 1.0: one program down
    ProgramNext,      // on exactly 1.0: one program up
    About,            // on exactly 0: the about screen
    PresetMenu,       // "Save Preset" (0) saves the layer, any other value loads the menu's file
};

// A mouse area's fraction that reaches the plug-in object before its parameter does.
enum class KxRouteArea : std::uint8_t
{
    None,
    PatternKeysX, // the pattern keyboard's horizontal fraction
    TempoX,       // the tempo strip's horizontal fraction
    LanePickY,    // the lane-pick area's vertical fraction
};

// What follows a routed change (bits).
enum KxRouteFollowUp : unsigned
{
    kRouteRedraw = 1u,        // the reporting control
    kRouteDisplayUpdate = 2u, // the host's parameter display, only when the action acted
    kRouteWindowRedraw = 4u,  // the whole window at the next idle
};

struct KxRouteRow
{
    int first = 0;
    int last = 0;
    KxRouteAction action = KxRouteAction::Parameter;
    float step = 1.0f;
    int layer = -1;                    // snapshot steps and preset menus
    const char* extension = nullptr;   // preset menus
    KxRouteArea area = KxRouteArea::None;
    unsigned followUps = kRouteRedraw;
};

struct KxEditorRouting
{
    // Steps of the menus whose entry index becomes a parameter value (single precision, just
    // above 1/6, 1/5 and 1/7 so that the plug-in object's truncation finds the entry again).
    static constexpr float kSixEntries = 0.16667667f;
    static constexpr float kFiveEntries = 0.20001f;
    static constexpr float kSevenEntries = 0.14286715f;
    static constexpr float kPageEntries = 0.071428575f;
    static constexpr float kFilterTypes = 0.25f;
    static constexpr int kLearnContextMenuTag = 462;
    static constexpr int kLayers = 15;

    // [any thread] Every row, specific rows before the ranges that hold them.
    static std::span<const KxRouteRow> rows();
    // [any thread] The first row that holds tag; null when none does.
    static const KxRouteRow* find(long tag);
    // [any thread] The layer and extension of a layer's preset menu (tags 551..565).
    static const KxRouteRow* presetMenuOfLayer(int layer);

    // [main thread] Carries out a change of a control of the editor's open window.
    static void route(KxUniClientEditor& editor, CControl* control);
};
