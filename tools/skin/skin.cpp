// The skin generator: draws every picture the editor loads, at the size the
// bitmap table gives it, into a resource folder under its exact file name, then a
// contact sheet of all of them with a mock-up of the editor on top.
//
//   skin <resource folder> <contact sheet.png>
#include "KxBitmapSpec.h"
#include "SkinCanvas.h"
#include "SkinFiles.h"
#include "SkinLabels.h"
#include "SkinPictures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace
{

using namespace skin;

using Pictures = std::map<int, std::unique_ptr<Canvas>>;

// Frame `frame` of picture id at (x, y), blended with alpha.
void place(Canvas& sheet, const Pictures& pictures, int id, int frame, double x, double y, double alpha = 1.0,
           int height = -1)
{
    // An id with no drawn picture ends in std::out_of_range from pictures.at, before spec is used;
    // main catches it and exits with 1.
    const KxBitmapSpec* spec = KxBitmapSpec::byId(id);
    const Canvas& picture = *pictures.at(id);
    cairo_t* cr = sheet.cr();
    cairo_save(cr);
    // A negative height means the full frame; otherwise only the top rows of the frame are kept.
    // The clip hides the other frames of the strip, and the restore below lifts it so that the
    // next picture is not cut to this box.
    cairo_rectangle(cr, x, y, spec->width, height < 0 ? spec->frameHeight : height);
    cairo_clip(cr);
    // The whole strip is shifted up until the wanted frame meets the box: with 20-pixel frames,
    // frame 3 at y 100 puts the strip's top at 40, so its rows 60 to 79 land on 100 to 119. A
    // frame past the end shows nothing, as cairo treats the area outside the surface as
    // transparent.
    cairo_set_source_surface(cr, picture.surface(), x, y - frame * spec->frameHeight);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// The editor as the pictures make it up: the Reverb page with a few zones, values
// and states, so that the pictures can be judged together.
void drawMockUp(Canvas& sheet, const Pictures& p, double ox, double oy)
{
    // This helper and the next take editor coordinates and add the origin (ox, oy). The order of
    // the calls matters, since later pictures cover earlier ones.
    auto at = [&](int id, int frame, double x, double y, double alpha = 1.0, int height = -1) {
        place(sheet, p, id, frame, ox + x, oy + y, alpha, height);
    };
    auto value = [&](const std::string& s, double x, double y) {
        sheet.text(s, ox + x + 19.5, oy + y + 8.0, 9.0, {1, 1, 1}, Align::Centre);
    };
    at(1000, 0, 0, 0);
    at(1087, 0, 13, 19);
    at(1086, 0, 171, 19);
    sheet.text("Factory / Dusty Tape", ox + 36, oy + 29, 11.0, {0.79, 0.79, 0.79});
    at(1001, 0, 194, 19);
    at(1035, 1, 250, 19);
    at(1053, 20, 120, 53);
    at(1049, 0, 185, 54);
    value("41.7 %", 185, 54);
    at(1082, 1, 309, 53);
    at(1082, 1, 423, 53);
    at(1074, 0, 469, 51);
    at(1073, 4, 472, 54);
    at(1091, 3, 580, 54);
    at(1048, 0, 622, 54);
    at(1084, 1, 643, 54);
    at(1047, 0, 675, 53);
    at(1058, 0, 720, 53);
    at(1169, 3, 27, 74);
    // Loop bar over the whole sequence, zones on a few lanes.
    for (int s = 0; s < 32; ++s)
        at(1178, s == 0 ? 1 : (s == 31 ? 3 : 2), 184 + 18 * s, 73, 57.0 / 255.0);
    // Each row holds lane, first step, last step and state, with both steps inside the zone. The
    // state picks a group of four frames in the lane's zone picture.
    const int zones[][4] = {{0, 0, 3, 0}, {1, 4, 7, 0}, {2, 8, 8, 0}, {6, 12, 15, 1}, {8, 16, 19, 0},
                            {9, 2, 5, 0}, {10, 20, 27, 0}, {11, 28, 28, 0}, {13, 24, 31, 0}, {13, 10, 11, 1}};
    // These three tables are indexed by lane, so entry n of each must belong to the same row, at y
    // 92 + 18 * n.
    const int zonePictures[14] = {1180, 1177, 1186, 1184, 1182, 1185, 1188, 1187, 1175, 1183, 1179, 1174, 1176, 1181};
    const int clearPictures[14] = {1071, 1063, 1069, 1067, 1066, 1068, 1070, 1057, 1060, 1062, 1064, 1059, 1061, 1065};
    const int bypassPictures[14] = {1046, 1039, 1044, 1043, 1042, 1033, 1045, 1034, 1036, 1038, 1040, 1032, 1037, 1041};
    for (int lane = 0; lane < 14; ++lane) {
        const double y = 92 + 18 * lane;
        at(clearPictures[lane], lane == 3 ? 1 : 0, 147, y);
        at(bypassPictures[lane], lane == 5 ? 0 : 1, 165, y);
    }
    for (const auto& z : zones) {
        for (int s = z[1]; s <= z[2]; ++s) {
            // The piece is 0 for a one-step zone, 1 for the first step, 2 for a middle one and 3
            // for the last. The zone {6, 12, 15, 1} takes frames 5, 6, 6, 7 at x 400 to 454, y
            // 200; {2, 8, 8, 0} takes frame 0 alone.
            const int piece = z[1] == z[2] ? 0 : (s == z[1] ? 1 : (s == z[2] ? 3 : 2));
            at(zonePictures[z[0]], 4 * z[3] + piece, 184 + 18 * s, 92 + 18 * z[0], 180.0 / 255.0);
        }
    }
    at(1170, 13, 9, 92);
    at(1085, 0, 9, 94 + 18 * 13);
    // Step table of the Reverb page, sub-page A.
    at(1168, 0, 185, 345);
    for (int s = 0; s < 32; ++s) {
        // The wave stays between 0.05 and 0.95, so the bars are 2 to 47 pixels high. Step 0 gives
        // 0.5, hence 25 pixels from y 371 down to the common foot at 396.
        const double v = 0.5 + 0.45 * std::sin(s * 0.55);
        const int h = static_cast<int>(v * 50);
        if (h > 0)
            at(1010, 0, 185 + 1 + 18 * s, 396 - h, 1.0, h);
    }
    at(1081, 0, 136, 346);
    at(1107, 1, 12, 381);
    at(1049, 0, 137, 381);
    value("120 ms", 137, 381);
    at(1090, 0, 94, 380);
    at(1089, 1, 115, 380);
    // The page.
    at(1025, 0, 4, 405);
    at(1138, 0, 397, 412);
    sheet.text("Big Hall", ox + 416, oy + 419.5, 11.0, {0.79, 0.79, 0.79});
    at(1140, 0, 397, 412);
    at(1139, 0, 513, 412);
    const int knobX[] = {25, 85, 145, 205, 325, 445};
    const char* values[] = {"62.0 %", "35.0 %", "80.0 %", "20.0 %", "30.0 %", "26.4 %"};
    for (int k = 0; k < 6; ++k) {
        at(1050, 20 + 18 * k, knobX[k], 453);
        at(1049, 0, knobX[k] - 1, 495);
        value(values[k], knobX[k] - 1, 495);
    }
    at(1052, 30, 403, 458);
    at(1049, 0, 398, 495);
    value("  8 ms", 398, 495);
    at(1052, 90, 497, 458);
    at(1049, 0, 490, 495);
    value("250 ms", 490, 495);
    // Output corner, with the play cursor over the rows.
    at(1051, 127, 558, 447);
    at(1051, 64, 660, 447);
    at(1075, 22, 752, 414);
    at(1075, 27, 755, 414);
    at(1079, 40, 721, 505);
    at(1088, 0, 185 + 18 * 9, 74, 50.0 / 255.0);
}

// Works in two passes: the table rows are first measured into tiles and given places, then the
// sheet is created and filled, because its height is known only after the last tile is placed.
// Entry i of `at` is the corner of tile i. Throws when the PNG cannot be written.
void drawContactSheet(const Pictures& pictures, const std::string& path)
{
    constexpr int kWidth = 1600;
    constexpr int kCaption = 14;
    constexpr int kGap = 10;
    constexpr int kMaxTile = 760;
    struct Tile {
        int id, columns, rows, frames, step, w, h;
    };
    std::vector<Tile> tiles;
    for (const KxBitmapSpec& spec : KxBitmapSpec::rows) {
        Tile t{spec.id, 1, 1, spec.frameCount, 1, 0, 0};
        // Long strips show up to 48 evenly spaced frames, wrapped into columns.
        if (t.frames > 48) {
            // Both divisions round up. A strip of 128 frames gets step 3 and 43 shown frames, 0, 3
            // and so on to 126, so the very last frame can be left out.
            t.step = (spec.frameCount + 47) / 48;
            t.frames = (spec.frameCount + t.step - 1) / t.step;
        }
        // As many frames side by side as fit in kMaxTile with a 2-pixel gap, but at least one: a
        // wider picture would otherwise give 0 columns and a division by zero below. At width 38,
        // 19 fit, and 43 frames take 3 rows.
        t.columns = std::max(1, std::min(t.frames, kMaxTile / (spec.width + 2)));
        t.rows = (t.frames + t.columns - 1) / t.columns;
        t.w = std::max(t.columns * (spec.width + 2), 120);
        t.h = kCaption + t.rows * (spec.frameHeight + 2);
        tiles.push_back(t);
    }
    // Shelves under the mock-up.
    const int top = 525 + 2 * kGap + kCaption;
    // The mock-up starts at y 24 with 525 rows set aside, so it ends at 549 and the shelves begin
    // one gap lower, at 559.
    int x = kGap, y = top, shelf = 0;
    std::vector<std::pair<int, int>> at;
    for (const Tile& t : tiles) {
        // A tile that would cross the right margin opens a new shelf, placed below the tallest
        // tile of the current one.
        if (x + t.w > kWidth - kGap) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        at.emplace_back(x, y);
        x += t.w + kGap;
        shelf = std::max(shelf, t.h);
    }
    Canvas sheet(kWidth, y + shelf + kGap);
    sheet.fill(0, 0, sheet.width(), sheet.height(), hex(0x2b2f36));
    sheet.text("Editor mock-up (Reverb page)", kGap, kGap + 5, 10.0, {1, 1, 1}, Align::Left, true);
    drawMockUp(sheet, pictures, kGap, kGap + kCaption);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Tile& t = tiles[i];
        const KxBitmapSpec& spec = *KxBitmapSpec::byId(t.id);
        const auto [tx, ty] = at[i];
        char caption[96];
        std::snprintf(caption, sizeof caption, "%d %s %dx%d x%d", spec.id, spec.name, spec.width, spec.frameHeight,
                      spec.frameCount);
        sheet.text(caption, tx, ty + 5, 8.0, {0.9, 0.9, 0.9});
        for (int f = 0; f < t.frames; ++f) {
            const double fx = tx + (f % t.columns) * (spec.width + 2);
            const double fy = ty + kCaption + (f / t.columns) * (spec.frameHeight + 2);
            // A checkerboard shows where the picture is transparent.
            for (int cy = 0; cy < spec.frameHeight; cy += 4)
                for (int cx = 0; cx < spec.width; cx += 4)
                    sheet.fill(fx + cx, fy + cy, std::min(4, spec.width - cx), std::min(4, spec.frameHeight - cy),
                               ((cx + cy) / 4) % 2 ? hex(0x55595f) : hex(0x44474c));
            place(sheet, pictures, spec.id, std::min(f * t.step, spec.frameCount - 1), fx, fy);
        }
    }
    if (cairo_surface_write_to_png(sheet.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: skin <resource folder> <contact sheet.png>\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        prepareLabels();
        Pictures pictures;
        for (const KxBitmapSpec& spec : KxBitmapSpec::rows) {
            auto canvas = std::make_unique<Canvas>(spec.width, spec.height());
            // The first picture that has no painter or cannot be written stops the run; those
            // written before it stay in the folder, and no contact sheet is made.
            if (!paintPicture(*canvas, spec))
                throw std::runtime_error(std::string("no painter for ") + spec.name);
            if (!writePicture(canvas->surface(), (folder / spec.name).string()))
                throw std::runtime_error(std::string("cannot write ") + spec.name);
            // The canvas is kept after writing because the contact sheet draws from memory, not
            // from the files.
            pictures.emplace(spec.id, std::move(canvas));
        }
        const auto drawn = std::chrono::steady_clock::now();
        drawContactSheet(pictures, argv[2]);
        const auto done = std::chrono::steady_clock::now();
        using ms = std::chrono::milliseconds;
        std::printf("skin: %zu pictures in %lld ms, contact sheet in %lld ms\n", pictures.size(),
                    static_cast<long long>(std::chrono::duration_cast<ms>(drawn - started).count()),
                    static_cast<long long>(std::chrono::duration_cast<ms>(done - drawn).count()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skin: %s\n", e.what());
        return 1;
    }
    return 0;
}
