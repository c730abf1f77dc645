// The painters of the skin generator: each draws one picture of the editor, all
// frames of it, into a canvas of the picture's full size (frames stacked
// vertically, as the bitmap table's row gives them).
#pragma once

#include "KxBitmapSpec.h"
#include "SkinCanvas.h"

#include <string>
#include <vector>

namespace skin
{

// The pictures that belong to one effect lane, by the controls that draw them:
// the lane's row and buttons, its step-table bars, its page, List and snapshot
// controls. The Scratch, Reverse and Stretch rows draw pictures named after one
// another, so a picture takes the accent of the lane that shows it.
struct LanePictures {
    const char* zone;
    const char* clear;
    const char* bypass;
    const char* bars;
    const char* page;
    const char* list;
    const char* listHighlight;
    const char* snapshotMenu;
    const char* snapshotPrevious;
    const char* snapshotNext;
};

const LanePictures& lanePictures(int lane);

// Draws the picture of spec into canvas (sized width x height()); false when no
// painter knows the name.
bool paintPicture(Canvas& canvas, const KxBitmapSpec& spec);

// The output corner: the mini display (721, 505)-(747, 520), 15 pixels high, lies over
// the lower right of the master knob's picture, whose centre is (697, 484). The big
// knobs' seats, and their rings inside, stay within this radius of their centres, clear
// of the display (its nearest corner lies 31.9 pixels from the centre).
constexpr double kBigKnobSeatRadius = 30.0;
constexpr double kMiniDisplayHeight = 15.0;

// Families, in SkinControls.cpp.
// A knob strip whose ring and body fill the circle of radius `reach` (at most half the
// picture's width) round the frame's centre.
void paintKnob(Canvas& c, const KxBitmapSpec& spec, double reach);
void paintFader(Canvas& c, const KxBitmapSpec& spec);
void paintMiniGauge(Canvas& c, const KxBitmapSpec& spec);
void paintSmoothStrip(Canvas& c, const KxBitmapSpec& spec);
void paintTextButton(Canvas& c, const KxBitmapSpec& spec, const std::string& off, const std::string& on, Rgb lit);
void paintLaneClear(Canvas& c, const KxBitmapSpec& spec, Rgb accent);
void paintLaneBypass(Canvas& c, const KxBitmapSpec& spec, Rgb accent);
void paintStepButton(Canvas& c, const KxBitmapSpec& spec, bool next, Rgb accent);
void paintIconButton(Canvas& c, const KxBitmapSpec& spec, const std::string& icon, Rgb lit);
void paintSubPageSwitch(Canvas& c, const KxBitmapSpec& spec);
void paintDisplayStrip(Canvas& c, const KxBitmapSpec& spec, const std::vector<std::string>& entries);
void paintDisplayBackground(Canvas& c, const KxBitmapSpec& spec);
void paintMenuStrip(Canvas& c, const KxBitmapSpec& spec, const std::vector<std::string>& entries, Rgb accent,
                    bool highlighted);
// The caret end of a closed menu whose rows are pictures, at (x, y) on the picture
// under the menu (KxBitmapSpec::kMenuCaretWidth wide).
void paintMenuCaret(Canvas& c, double x, double y, double height);
void paintSegmentStrip(Canvas& c, const KxBitmapSpec& spec, const std::vector<std::string>& entries);
void paintPatternKeys(Canvas& c, const KxBitmapSpec& spec);
void paintLevelMeter(Canvas& c, const KxBitmapSpec& spec);
void paintZonePieces(Canvas& c, const KxBitmapSpec& spec, Rgb accent, bool loopBar);
void paintBar(Canvas& c, const KxBitmapSpec& spec, Rgb accent);
void paintTableBackground(Canvas& c, const KxBitmapSpec& spec);
void paintSnapshotMenu(Canvas& c, const KxBitmapSpec& spec, Rgb accent);
void paintPageMarker(Canvas& c, const KxBitmapSpec& spec);
void paintLaneArrow(Canvas& c, const KxBitmapSpec& spec);
void paintPlayCursor(Canvas& c, const KxBitmapSpec& spec);

// Panels, in SkinPanels.cpp.
void paintBackground(Canvas& c, const KxBitmapSpec& spec);
void paintPage(Canvas& c, const KxBitmapSpec& spec, int lane);
void paintAboutScreen(Canvas& c, const KxBitmapSpec& spec);
void paintVinylExtras(Canvas& c, const KxBitmapSpec& spec);
void paintKeyboardPanel(Canvas& c, const KxBitmapSpec& spec);

} // namespace skin
