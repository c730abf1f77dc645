/*
 * Writes small PNG and BMP pictures with known pixels into a folder that CBitmap searches, and
 * checks pixels read back from a drawing context. A ResourceFolder has to stay alive while bitmaps
 * are loaded from it, since its constructor and destructor change a static CBitmap setting. Strips
 * take their colours from frameColor, so a test can compare a drawn frame k with frameColor(k).
 */
#include "KitPixelFixtures.h"

#include <cairo.h>

#include <fstream>
#include <ostream>

std::ostream& operator<<(std::ostream& os, const CColor& c) {
    return os << "{" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha) << "}";
}

namespace kittest {

// Frame 0 is (0, 255, 40), frame 1 is (37, 244, 131). Red steps by an odd number modulo 256, so it
// alone keeps frames 0 to 255 distinct.
CColor frameColor(int k) {
    return CColor{static_cast<unsigned char>((k * 37) % 256), static_cast<unsigned char>(255 - k * 11),
                  static_cast<unsigned char>((k * 91 + 40) % 256), 255};
}

ResourceFolder::ResourceFolder() { CBitmap::setResourceFolder(folder.string()); }

// The body runs before the members are destroyed, so the CBitmap setting changes while the folder
// object still exists.
ResourceFolder::~ResourceFolder() { CBitmap::setResourceFolder(""); }

void ResourceFolder::writeStripPng(const std::string& name, int w, int h, int frames) const {
    std::vector<CColor> rows;
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < h; ++y) rows.push_back(frameColor(k));
    writeRowsPng(name, w, rows);
}

void ResourceFolder::writeRowsPng(const std::string& name, int w, const std::vector<CColor>& rows) const {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, static_cast<int>(rows.size()));
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (size_t y = 0; y < rows.size(); ++y) {
        const CColor c = rows[y];
        // Cairo's ARGB32 holds colours already multiplied by alpha. Adding 127 rounds to nearest,
        // and alpha 255 leaves v unchanged; red 200 at alpha 128 becomes 25727 / 255 = 100.
        auto pre = [&](unsigned v) { return (v * c.alpha + 127) / 255; };
        const uint32_t p = (uint32_t(c.alpha) << 24) | (pre(c.red) << 16) | (pre(c.green) << 8) | pre(c.blue);
        for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(data + y * stride)[x] = p;
    }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, (folder / name).c_str());
    cairo_surface_destroy(s);
}

void ResourceFolder::writeBmp(const std::string& name, int w, int h, CColor c) const {
    // BMP rows are padded to a multiple of four bytes: w = 5 needs 15 bytes and takes 16.
    const int rowBytes = (w * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes * h), fileSize = 54 + dataSize;
    unsigned char header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    // A positive height means rows run bottom up, which a single colour makes invisible.
    put32(22, static_cast<uint32_t>(h));
    header[26] = 1;
    header[28] = 24;
    put32(34, dataSize);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes), 0);
    for (int x = 0; x < w; ++x) {
        row[static_cast<size_t>(x * 3)] = c.blue;
        row[static_cast<size_t>(x * 3 + 1)] = c.green;
        row[static_cast<size_t>(x * 3 + 2)] = c.red;
    }
    for (int y = 0; y < h; ++y) out.write(reinterpret_cast<const char*>(row.data()), rowBytes);
}

void clearWhite(CDrawContext& ctx) {
    ctx.setFillColor(kWhiteCColor);
    ctx.fillRect(CRect(0, 0, ctx.getWidth(), ctx.getHeight()));
}

::testing::AssertionResult allPixels(CDrawContext& ctx, const CRect& r, CColor c) {
    // Right and bottom are exclusive, so an empty rectangle succeeds without a read.
    for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x)
            if (!(at(ctx, x, y) == c))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << at(ctx, x, y)
                                                     << ", not " << c;
    return ::testing::AssertionSuccess();
}

} // namespace kittest
