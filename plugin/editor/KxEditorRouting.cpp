/*
 * Decides what a changed control does to the plug-in. route looks the control's tag up in a
 * constant table, and the row found names the action, its layer or value scale, and the refreshes
 * that follow. The learn context menu is handled before the lookup, and a tag without a row is
 * passed on as a plain parameter. Preset menus and mouse areas have helpers that need the concrete
 * control class, which they check by dynamic_cast.
 */
#include "KxEditorRouting.h"

#include "KxFrame.h"
#include "KxLearnMenus.h"
#include "KxMouseArea.h"
#include "KxOptionMenu.h"
#include "KxRelaxed.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

#include <array>
#include <string>

using kxr::put;

namespace
{
using A = KxRouteAction;
using KxArea = KxRouteArea;

// The display update bit takes effect only when the action was carried out; the two redraw bits
// apply regardless.
constexpr unsigned kStepFollowUps = kRouteDisplayUpdate | kRouteRedraw;
constexpr unsigned kMenuFollowUps = kRouteDisplayUpdate | kRouteWindowRedraw | kRouteRedraw;

// For a single button. Opening the about screen changes no program or snapshot, so that row asks
// only for a redraw of its control.
constexpr KxRouteRow one(int tag, A action, int layer = -1)
{
    return {.first = tag, .last = tag, .action = action, .layer = layer,
            .followUps = action == A::About ? kRouteRedraw : kStepFollowUps};
}
// step multiplies the control's value before it reaches the parameter; the default of 1 passes it
// unchanged.
constexpr KxRouteRow range(int first, int last, A action, float step = 1.0f)
{
    return {.first = first, .last = last, .action = action, .step = step};
}
// The layer selects both the part of the plug-in to save or load and the group of menus to rescan,
// so it must be a valid index into the editor's presetMenus.
constexpr KxRouteRow menu(int tag, int layer, const char* extension)
{
    return {.first = tag, .last = tag, .action = A::PresetMenu, .layer = layer, .extension = extension,
            .followUps = kMenuFollowUps};
}
constexpr KxRouteRow area(int tag, A action, KxArea which)
{
    return {.first = tag, .last = tag, .action = action, .area = which};
}

constexpr float k6 = KxEditorRouting::kSixEntries;
constexpr float k5 = KxEditorRouting::kFiveEntries;
constexpr float k7 = KxEditorRouting::kSevenEntries;

// Specific rows come before the ranges that hold them: the first row that holds a tag wins.
constexpr std::array kRows = {
    area(0, A::Automated, KxArea::PatternKeysX),
    range(1, 116, A::Automated),
    range(117, 144, A::Parameter),
    // Snapshot steps of the pages (previous, next), by the page's layer.
    one(340, A::SnapshotPrevious, 13), one(341, A::SnapshotNext, 13), // Reverb
    one(346, A::SnapshotPrevious, 10), one(347, A::SnapshotNext, 10), // Phaser
    one(352, A::SnapshotPrevious, 11), one(353, A::SnapshotNext, 11), // Chorus
    one(358, A::SnapshotPrevious, 12), one(359, A::SnapshotNext, 12), // Delay
    one(364, A::SnapshotPrevious, 8), one(365, A::SnapshotNext, 8),   // Crush
    one(370, A::SnapshotPrevious, 6), one(371, A::SnapshotNext, 6),   // Tonal-Delay
    one(377, A::SnapshotPrevious, 7), one(378, A::SnapshotNext, 7),   // Stutter
    one(383, A::SnapshotPrevious, 1), one(384, A::SnapshotNext, 1),   // Loop
    one(389, A::SnapshotPrevious, 4), one(390, A::SnapshotNext, 4),   // Reverse
    one(396, A::SnapshotPrevious, 2), one(397, A::SnapshotNext, 2),   // Stretch
    one(402, A::SnapshotPrevious, 5), one(403, A::SnapshotNext, 5),   // Vinyl
    one(408, A::SnapshotPrevious, 3), one(409, A::SnapshotNext, 3),   // Scratch
    one(415, A::SnapshotPrevious, 9), one(416, A::SnapshotNext, 9),   // Filter
    one(428, A::SnapshotPrevious, 14), one(429, A::SnapshotNext, 14), // X-Loop
    one(419, A::About),
    one(422, A::ProgramNext),
    one(423, A::ProgramPrevious),
    // Lane clear, rnd and record buttons, the pages' own buttons and the global switches.
    range(336, 433, A::Parameter),
    // List menus by their entry count.
    range(434, 441, A::Parameter, k6), range(448, 449, A::Parameter, k6),
    range(442, 443, A::Parameter, k5), range(446, 447, A::Parameter, k5), range(450, 455, A::Parameter, k5),
    range(444, 445, A::Parameter, k7), range(456, 461, A::Parameter, k7),
    // Sub-page and mode switches, the page menu, the filter type menu.
    range(463, 469, A::Parameter),
    range(470, 470, A::Parameter, KxEditorRouting::kPageEntries),
    range(471, 476, A::Parameter),
    range(477, 477, A::Parameter, KxEditorRouting::kFilterTypes),
    range(478, 481, A::Parameter),
    area(500, A::Parameter, KxArea::LanePickY),
    area(501, A::Parameter, KxArea::TempoX),
    // Zone rows and step-table editors: the view has already changed its zones or table.
    range(506, 520, A::Parameter),
    range(521, 550, A::Parameter),
    // Preset and snapshot menus: layer and extension.
    menu(551, 0, "kxe"), menu(552, 13, "srb"), menu(553, 10, "sph"), menu(554, 11, "sch"), menu(555, 12, "sdl"),
    menu(556, 8, "scs"), menu(557, 6, "std"), menu(558, 7, "str"), menu(559, 1, "sxl"), menu(560, 4, "srv"),
    menu(561, 2, "sst"), menu(562, 5, "ssv"), menu(563, 3, "ssl"), menu(564, 9, "sfl"), menu(565, 14, "sxl"),
};

// Keeps the pointer position of a mouse area as well as its value: x for the pattern keys and
// tempo areas, y for the lane pick. Other controls fail the cast and store nothing.
void storeFraction(KxUniClient& fx, KxArea which, const CControl& control)
{
    const auto* a = dynamic_cast<const KxMouseArea*>(&control);
    if (a == nullptr)
        return;
    switch (which) {
    case KxArea::PatternKeysX: put(fx.patternKeysValues[2], a->x); break;
    case KxArea::TempoX: put(fx.tempoAreaValues[2], a->x); break;
    case KxArea::LanePickY: put(fx.mouseAreaValues[3], a->y); break;
    case KxArea::None: break;
    }
}

// "Save Preset" asks the plug-in object for a file and writes the layer, then rescans the
// layer's menus whatever came of it; any other choice loads the file the menu names.
bool presetMenuChoice(KxUniClientEditor& editor, KxUniClient& fx, const KxRouteRow& row, CControl& control,
                      float v)
{
    auto* menu = dynamic_cast<KxOptionMenu*>(&control);
    if (menu == nullptr)
        return false;
    // Entry 0 means saving only in a menu that has the save entry; in a menu without that flag it
    // is an ordinary file and is loaded below.
    if (v == 0.0f && (menu->flags & menuSaveEntry) != 0) {
        fx.save(nullptr, row.layer, row.extension, nullptr, nullptr);
        for (KxOptionMenu* m : editor.presetMenus[static_cast<std::size_t>(row.layer)])
            m->ScanFolder(nullptr, row.extension, -1, true);
        // False keeps route from updating the display after a save, though the menu and window are
        // still redrawn.
        return false;
    }
    // A path that does not fit the menu's path buffer is refused: nothing is loaded.
    std::string path(KxOptionMenu::kPathCapacity, '\0');
    // A refused path still counts as acted, so the display update follows even though nothing was
    // loaded.
    if (!menu->getFilePath(path.data(), row.extension))
        return true;
    // Cuts the buffer at its first null character. Without this the string would keep its full
    // capacity as length and the empty test below could not detect a missing path.
    path.resize(std::char_traits<char>::length(path.c_str()));
    if (!path.empty())
        fx.load(path.c_str(), row.layer, nullptr, nullptr, false, nullptr);
    return true;
}
} // namespace

std::span<const KxRouteRow> KxEditorRouting::rows() { return kRows; }

// Scans in table order, so tag 340 finds its snapshot row before the range 336 to 433, while 345
// falls through to that range. Tag 145 lies in no row and gives null.
const KxRouteRow* KxEditorRouting::find(long tag)
{
    for (const KxRouteRow& row : kRows)
        if (tag >= row.first && tag <= row.last)
            return &row;
    return nullptr;
}

const KxRouteRow* KxEditorRouting::presetMenuOfLayer(int layer)
{
    // The action has to be tested too, because snapshot buttons share the layer numbers: layer 13
    // appears first at tag 340, but its menu is tag 552.
    for (const KxRouteRow& row : kRows)
        if (row.action == A::PresetMenu && row.layer == layer)
            return &row;
    return nullptr;
}

void KxEditorRouting::route(KxUniClientEditor& editor, CControl* control)
{
    KxUniClient* client = editor.client();
    if (control == nullptr || client == nullptr)
        return;
    KxUniClient& fx = *client;
    const long tag = control->getTag();
    const float v = control->getValue();
    // Compared by address before any tag lookup, so the learn menu's own tag plays no part in
    // routing.
    if (control == editor.learnContextMenu) {
        KxLearnMenus::choose(fx, *editor.learnContextMenu, v);
        return;
    }
    const KxRouteRow* row = find(tag);
    // Unlisted tags pass their value unscaled and redraw the control, with no display update.
    if (row == nullptr) {
        fx.setParameter(static_cast<VstInt32>(tag), v);
        control->setDirty(true);
        return;
    }
    const auto id = static_cast<VstInt32>(tag);
    // Done before the action so that the new position is already stored when the parameter call
    // below runs.
    storeFraction(fx, row->area, *control);
    bool acted = false;
    switch (row->action) {
    // In VST 2 the automated call also reports the change to the host, which can then record it;
    // the plain call in the next case does not.
    case A::Automated: fx.setParameterAutomated(id, v * row->step); break;
    case A::Parameter: fx.setParameter(id, v * row->step); break;
    case A::SnapshotPrevious:
    case A::SnapshotNext:
        // Only the value 1 triggers a step, so a button returning to 0 does not step a second
        // time. The assignment inside the condition is intended: acted is read again below.
        if ((acted = v == 1.0f)) {
            if (row->action == A::SnapshotNext)
                fx.nextPreset(static_cast<unsigned>(row->layer));
            else
                fx.prevPreset(static_cast<unsigned>(row->layer));
        }
        break;
    case A::ProgramPrevious:
    case A::ProgramNext:
        // From program 5, next asks for 6 and previous for 4.
        if ((acted = v == 1.0f))
            fx.setProgram(fx.getProgram() + (row->action == A::ProgramNext ? 1 : -1));
        break;
    case A::About:
        // Unlike the step buttons, this one acts on the value 0.
        if ((acted = v == 0.0f))
            editor.openAbout();
        break;
    case A::PresetMenu: acted = presetMenuChoice(editor, fx, *row, *control, v); break;
    }
    // Parameter and automated rows leave acted false, so they do not reach this call whatever
    // their follow-up bits say.
    if ((row->followUps & kRouteDisplayUpdate) != 0 && acted)
        fx.updateDisplay();
    if ((row->followUps & kRouteWindowRedraw) != 0 && editor.kxFrame != nullptr)
        editor.kxFrame->redrawAll = true;
    // The control is used again after its action, so no action may delete it.
    if ((row->followUps & kRouteRedraw) != 0)
        control->setDirty(true);
}
