// Panel pictures: the frame background with its labels and grids, the effect page
// images, the about screen and the small panels behind control groups. Positions
// are those of the controls the editor places over them.
#include "SkinLabels.h"
#include "SkinPictures.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace skin
{
namespace
{

// Left edges of the page's knob slots 1 to 7 and of its Attack and Release knobs.
constexpr std::array<int, 7> kKnobSlotX = {25, 85, 145, 205, 265, 325, 445};
constexpr int kAttackCentreX = 417;
constexpr int kReleaseCentreX = 511;
constexpr int kKnobTop = 453;
constexpr int kPageLeft = 4;
constexpr int kPageTop = 405;
// Right ends of the List menus and of the filter type menu.
constexpr double kListMenuRight = 89.0;
constexpr double kFilterTypeRight = 379.0;

// The parameter each page shows in knob slots 1 to 7 (0: slot unused). The Vinyl
// page's slot 3 lies on its extras picture, which labels it itself.
constexpr std::array<std::array<int, 7>, kLaneCount> kSlotParameters = {{
    {2, 3, 0, 4, 0, 5, 6},          // X-Loop
    {7, 8, 0, 9, 0, 10, 11},        // Loop
    {12, 13, 14, 15, 16, 0, 17},    // Scratch
    {18, 0, 19, 0, 20, 0, 21},      // Reverse
    {22, 0, 23, 0, 24, 0, 25},      // Stretch
    {26, 0, 0, 0, 28, 0, 29},       // Vinyl
    {30, 31, 32, 33, 0, 34, 35},    // Tonal-Delay
    {36, 37, 38, 0, 0, 0, 39},      // Stutter
    {40, 0, 41, 0, 42, 0, 43},      // Crush
    {44, 45, 46, 47, 48, 0, 49},    // Filter
    {50, 51, 52, 53, 54, 0, 55},    // Phaser
    {56, 57, 58, 59, 0, 0, 60},     // Chorus
    {61, 62, 63, 64, 0, 65, 66},    // Delay
    {67, 68, 69, 70, 0, 71, 72},    // Reverb
}};

constexpr int kVinylLane = 5;
constexpr int kStretchLane = 4;
constexpr int kStutterLane = 7;
constexpr int kFilterLane = 9;
constexpr int kVinylSizeId = 27;

std::string upper(std::string s)
{
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

void section(Canvas& c, double x, double y, double w, double h)
{
    c.panel(x, y, w, h, 4.0, palette::section, palette::sectionEdge);
}

void caption(Canvas& c, const std::string& s, double x, double cy, Align align)
{
    c.text(s, x, cy, 8.0, palette::label, align, true);
}

// A recessed seat one pixel around a control's rectangle.
void seat(Canvas& c, double x, double y, double w, double h, double radius = 3.0)
{
    c.panel(x - 1.0, y - 1.0, w + 2.0, h + 2.0, radius, hex(0x07080a), hex(0x23272d));
}

// One row of 32 steps: cells with step, beat and bar lines.
void stepRow(Canvas& c, double x, double y, double w, double h)
{
    c.fill(x, y, w, h, hex(0x0b0c0f));
    const double step = w / 32.0;
    for (int k = 0; k < 32; ++k)
        if ((k / 4) % 2 == 1)
            c.fill(x + k * step, y, step, h, hex(0x101216));
    for (int k = 1; k < 32; ++k) {
        const Rgb line = k % 16 == 0 ? hex(0x444a53) : (k % 4 == 0 ? hex(0x2d3137) : hex(0x181b1f));
        c.fill(std::round(x + k * step), y, 1.0, h, line);
    }
}

} // namespace

void paintBackground(Canvas& c, const KxBitmapSpec& spec)
{
    const double w = spec.width;
    const double h = spec.height();
    c.verticalGradient(0.0, 0.0, w, h, hex(0x111216), hex(0x0a0b0d));

    // Header band: preset field, title, row of global switches.
    section(c, 4.0, 4.0, w - 8.0, 68.0);
    c.panel(31.0, 20.0, 140.0, 18.0, 2.5, palette::well, palette::wellEdge);
    // Seats under the header's controls, in their rectangles' places.
    const double headerControls[][4] = {
        {13, 19, 17, 19},  {171, 19, 17, 19}, {194, 19, 50, 19}, {250, 19, 50, 19}, {120, 53, 62, 18},
        {185, 54, 39, 15}, {309, 53, 41, 17}, {423, 53, 41, 17}, {469, 51, 195, 20}, {675, 53, 41, 17},
        {720, 53, 41, 17}, {27, 74, 156, 17}};
    for (const auto& r : headerControls)
        seat(c, r[0], r[1], r[2], r[3]);
    c.text("ZELVATREM", w - 16.0, 25.0, 21.0, palette::text, Align::Right, true);
    c.text("STEP EFFECT SEQUENCER", w - 16.0, 42.0, 7.5, palette::gold, Align::Right, true);
    caption(c, "SWING", 116.0, 62.0, Align::Right);
    caption(c, "MIDI RESTART", 304.0, 62.0, Align::Right);
    caption(c, "PATTERNS", 418.0, 62.0, Align::Right);

    // Lane block and step-table area.
    section(c, 4.0, 72.0, w - 8.0, 330.0);
    stepRow(c, 184.0, 73.0, 576.0, 17.0);
    // The beat numbers lie under the loop bar's veil: drawn light, they read through it.
    for (int beat = 0; beat < 8; ++beat)
        c.text(std::to_string(beat + 1), 184.0 + beat * 72.0 + 4.0, 81.5, 8.0, palette::text, Align::Left, true);
    for (int lane = 0; lane < kLaneCount; ++lane) {
        const double y = 92.0 + 18.0 * lane;
        const Rgb accent = laneAccent(lane);
        if (lane % 2 == 1)
            c.fill(9.0, y, 137.0, 17.0, hex(0x121418));
        c.fill(27.0, y + 3.0, 3.0, 11.0, accent);
        seat(c, 147.0, y, 17.0, 17.0, 2.5);
        seat(c, 165.0, y, 17.0, 17.0, 2.5);
        c.fitText(laneName(lane), 34.0, y + 8.5, 110.0, 10.0, palette::text, Align::Left);
        stepRow(c, 184.0, y, 576.0, 17.0);
    }
    c.fill(9.0, 344.0, w - 18.0, 1.0, palette::sectionEdge);
    const double lowerControls[][4] = {
        {136, 346, 41, 17}, {12, 381, 77, 15}, {94, 380, 17, 17}, {115, 380, 17, 17}, {137, 381, 39, 15},
        {185, 345, 576, 51}};
    for (const auto& r : lowerControls)
        seat(c, r[0], r[1], r[2], r[3], 2.5);
    paintMenuCaret(c, kListMenuRight - KxBitmapSpec::kMenuCaretWidth, 381.0, 15.0);
    caption(c, "MOD TABLE", 131.0, 354.5, Align::Right);
    caption(c, "TARGET", 12.0, 372.0, Align::Left);
    caption(c, "RND", 102.5, 372.0, Align::Centre);
    caption(c, "REC", 123.5, 372.0, Align::Centre);
    caption(c, "SMOOTH", 156.5, 372.0, Align::Centre);

    // Page area and the output corner.
    section(c, 4.0, 402.0, 531.0, 119.0);
    section(c, 537.0, 402.0, w - 541.0, 119.0);
    caption(c, "WET", 595.0, 437.0, Align::Centre);
    caption(c, "MASTER", 697.0, 437.0, Align::Centre);
    caption(c, "OUT", 755.0, 407.0, Align::Centre);
    c.panel(750.0, 412.0, 10.0, 105.0, 1.5, palette::well, palette::wellEdge);
    for (double x : {558.0, 660.0}) {
        cairo_arc(c.cr(), x + 37.0, 484.0, kBigKnobSeatRadius, 0.0, 2.0 * M_PI);
        c.colour(hex(0x0b0c0f));
        cairo_fill_preserve(c.cr());
        c.colour(hex(0x23272d));
        cairo_set_line_width(c.cr(), 1.0);
        cairo_stroke(c.cr());
    }
}

void paintPage(Canvas& c, const KxBitmapSpec& spec, int lane)
{
    const double w = spec.width;
    const double h = spec.height();
    const Rgb accent = laneAccent(lane);
    c.verticalGradient(0.0, 0.0, w, h, hex(0x17191d), hex(0x0f1013), 4.0);
    c.roundRect(0.5, 0.5, w - 1.0, h - 1.0, 4.0);
    c.colour(darker(accent, 0.45));
    cairo_set_line_width(c.cr(), 1.0);
    cairo_stroke(c.cr());
    c.fill(6.0, 1.0, w - 12.0, 2.0, accent);

    c.text(upper(laneName(lane)), 10.0, 16.0, 13.0, accent, Align::Left, true);
    caption(c, "SNAPSHOT", 389.0, 15.5, Align::Right);

    // A label over every knob slot the page uses.
    const double labelY = kKnobTop - kPageTop - 9.0;
    for (std::size_t slot = 0; slot < kKnobSlotX.size(); ++slot) {
        const int id = kSlotParameters[static_cast<std::size_t>(lane)][slot];
        if (id == 0)
            continue;
        const double cx = kKnobSlotX[slot] + 20.0 - kPageLeft;
        c.fitText(parameterLabel(id), cx, labelY, 58.0, 9.5, palette::text, Align::Centre);
    }
    // The lane envelope's two knobs apart from the knob row.
    c.fill(383.0, 30.0, 1.0, h - 38.0, palette::sectionEdge);
    c.text("Attack", kAttackCentreX - kPageLeft, labelY, 9.5, palette::text, Align::Centre);
    c.text("Release", kReleaseCentreX - kPageLeft, labelY, 9.5, palette::text, Align::Centre);

    if (lane == kStretchLane)
        c.text("Snap", 100.5 - kPageLeft, 452.0 - kPageTop, 9.5, palette::text, Align::Centre);
    if (lane == kVinylLane)
        c.text("Tape", 353.5 - kPageLeft, 459.0 - kPageTop, 9.5, palette::text, Align::Centre);
    if (lane == kFilterLane) {
        c.text("Type", 350.5 - kPageLeft, 439.5 - kPageTop, 9.5, palette::text, Align::Centre);
        paintMenuCaret(c, kFilterTypeRight - KxBitmapSpec::kMenuCaretWidth - kPageLeft, 446.0 - kPageTop, 15.0);
    }
    if (lane == kStutterLane) {
        c.panel(236.0 - kPageLeft, 436.0 - kPageTop, 146.0, 34.0, 2.0, palette::well, darker(accent, 0.4));
        c.panel(236.0 - kPageLeft, 480.0 - kPageTop, 146.0, 34.0, 2.0, palette::well, darker(accent, 0.4));
        c.text("Steps", 232.0 - kPageLeft, 453.0 - kPageTop, 9.5, palette::text, Align::Right);
        c.text("Pan", 216.0 - kPageLeft, 486.0 - kPageTop, 9.5, palette::text, Align::Centre);
    }
}

void paintVinylExtras(Canvas& c, const KxBitmapSpec& spec)
{
    const Rgb accent = laneAccent(kVinylLane);
    c.panel(0.0, 0.0, spec.width, spec.height(), 3.0, hex(0x15171b), darker(accent, 0.4));
    c.text(parameterLabel(kVinylSizeId), spec.width / 2.0, 12.0, 9.5, palette::text, Align::Centre);
}

void paintKeyboardPanel(Canvas& c, const KxBitmapSpec& spec)
{
    c.panel(0.0, 0.0, spec.width, spec.height(), 3.0, hex(0x1b1e23), palette::raisedEdge);
}

void paintAboutScreen(Canvas& c, const KxBitmapSpec& spec)
{
    const double w = spec.width;
    const double h = spec.height();
    c.verticalGradient(0.0, 0.0, w, h, hex(0x1c1f24), hex(0x101114), 6.0);
    c.roundRect(0.5, 0.5, w - 1.0, h - 1.0, 6.0);
    c.colour(darker(palette::gold, 0.3));
    cairo_set_line_width(c.cr(), 1.0);
    cairo_stroke(c.cr());
    c.text("ZELVATREM", 20.0, 24.0, 19.0, palette::text, Align::Left, true);
    c.text("STEP EFFECT SEQUENCER", 22.0, 44.0, 7.5, palette::gold, Align::Left, true);
    // Captions left of the controls the screen carries.
    c.text("Version", 192.0, 42.0, 9.5, palette::label, Align::Right);
    c.text("Help", 176.0, 77.0, 9.5, palette::label, Align::Right);
    c.text("Mix curve", 176.0, 113.0, 9.5, palette::label, Align::Right);
    c.text("Retrigger", 176.0, 149.0, 9.5, palette::label, Align::Right);
    for (int lane = 0; lane < kLaneCount; ++lane)
        c.fill(20.0 + lane * 26.0, 178.0, 22.0, 3.0, laneAccent(lane));
    c.text("Click anywhere to close", w / 2.0, 212.0, 9.0, palette::dim, Align::Centre);
}

} // namespace skin
