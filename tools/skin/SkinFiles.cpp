/*
 * Saves a cairo image surface to disk, with the path's ending choosing the encoder: cairo's own
 * PNG writer for .png, a BMP encoder for any other path. The BMP encoder first scans the pixels
 * for transparency, which settles the header size and pixel depth, then builds the whole file in
 * memory and writes it with one call. It reads pixels as 32-bit words with alpha in the top byte,
 * so it expects an ARGB32 surface.
 */
#include "SkinFiles.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace skin
{
namespace
{

// Low byte first, as BMP stores its numbers, whatever the byte order of the host.
void put16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// cairo keeps premultiplied alpha; files keep straight colour.
unsigned char unpremultiply(unsigned c, unsigned a)
{
    // A fully transparent pixel has no colour to recover, and the division below would be by zero.
    if (a == 0)
        return 0;
    // Adding half of a rounds to nearest: c = 64 with a = 128 gives (16320 + 64) / 128 = 128. The
    // cap stops a channel larger than its alpha from wrapping in the cast.
    const unsigned v = (c * 255 + a / 2) / a;
    return static_cast<unsigned char>(v > 255 ? 255 : v);
}

} // namespace

bool endsWithNoCase(const std::string& s, const std::string& suffix)
{
    // Without this test the index below would wrap around for a string shorter than the suffix.
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const auto a = static_cast<unsigned char>(s[s.size() - suffix.size() + i]);
        const auto b = static_cast<unsigned char>(suffix[i]);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

bool writeBmp(cairo_surface_t* surface, const std::string& path)
{
    // Pending drawing has to reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);

    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
    }

    // Opaque: BITMAPINFOHEADER, 24 bits. With alpha: BITMAPV4HEADER, 32 bits and
    // bit-field masks naming the alpha byte, which decoders honour.
    const unsigned headerSize = opaque ? 40u : 108u;
    const unsigned bytesPerPixel = opaque ? 3u : 4u;
    // Rows are padded to a multiple of four bytes: 5 opaque pixels take 15 bytes, and 18 & ~3
    // gives 16.
    const unsigned rowBytes = (static_cast<unsigned>(w) * bytesPerPixel + 3u) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<unsigned>(h);
    const std::uint32_t offset = 14u + headerSize;

    std::vector<unsigned char> out;
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + imageBytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, headerSize);
    put32(out, static_cast<std::uint32_t>(w));
    put32(out, static_cast<std::uint32_t>(h)); // rows bottom-up
    put16(out, 1);
    put16(out, bytesPerPixel * 8);
    put32(out, opaque ? 0u : 3u); // BI_RGB or BI_BITFIELDS
    put32(out, imageBytes);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    if (!opaque) {
        // Masks for red, green, blue and alpha, matching the blue, green, red, alpha byte order
        // the pixel loop writes.
        put32(out, 0x00FF0000u);
        put32(out, 0x0000FF00u);
        put32(out, 0x000000FFu);
        put32(out, 0xFF000000u);
        put32(out, 0x73524742u); // 'sRGB'
        for (int i = 0; i < 12; ++i)
            put32(out, 0); // end points and gammas, unused with sRGB
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const std::size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            const unsigned a = p >> 24;
            // With alpha 255 the channel comes back unchanged, so opaque pictures need no path of
            // their own.
            out.push_back(unpremultiply(p & 0xFF, a));
            out.push_back(unpremultiply((p >> 8) & 0xFF, a));
            out.push_back(unpremultiply((p >> 16) & 0xFF, a));
            if (!opaque)
                out.push_back(static_cast<unsigned char>(a));
        }
        while (out.size() - start < rowBytes)
            out.push_back(0);
    }

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so that the file is closed even after a short write; a failure while
    // closing also counts as a failed save.
    return std::fclose(f) == 0 && written;
}

bool writePicture(cairo_surface_t* surface, const std::string& path)
{
    if (endsWithNoCase(path, ".png"))
        return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    return writeBmp(surface, path);
}

} // namespace skin
