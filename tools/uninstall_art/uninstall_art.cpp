// Draws the uninstaller's two pictures into a folder at build time: the
// product image "Zelvatrem.png" and the done-icon "Done.png".
#include <cairo.h>
#include <cstdio>
#include <string>

namespace {

// If the surface cannot be made, cairo hands back an inert one and the PNG write reports the
// error, so the result covers both cases.
bool productImage(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.13, 0.15, 0.19);
    cairo_rectangle(cr, 0, 0, 80, 80);
    cairo_fill(cr);
    // Eight steps of a sequence, every other one lit.
    for (int i = 0; i < 8; ++i) {
        if (i % 2 == 0) cairo_set_source_rgb(cr, 0.96, 0.62, 0.18);
        else cairo_set_source_rgb(cr, 0.35, 0.38, 0.45);
        // Bars 7 wide at a pitch of 9 leave gaps of 2; the last one spans x 69 to 76 of 80.
        cairo_rectangle(cr, 6 + i * 9, 46, 7, 20);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    // When this font is not installed, cairo picks a substitute, so the letter's shape depends on
    // the machine that builds.
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 30);
    cairo_move_to(cr, 28, 36);
    cairo_show_text(cr, "Z");
    // The context goes first; the surface has its own reference and lives until it is destroyed
    // after the write.
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool doneIcon(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 22, 22);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.20, 0.66, 0.33);
    // A full turn in radians; radius 10 round (11, 11) leaves a 1-pixel margin in the 22-pixel
    // square.
    cairo_arc(cr, 11, 11, 10, 0, 6.2831853);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, 6, 11.5);
    cairo_line_to(cr, 9.5, 15);
    cairo_line_to(cr, 16, 7.5);
    cairo_stroke(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: uninstall_art FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The icon is not drawn when the product image fails.
    if (!productImage(folder + "/Zelvatrem.png") || !doneIcon(folder + "/Done.png")) {
        std::fprintf(stderr, "uninstall_art: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
