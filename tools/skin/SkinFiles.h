// Writes a drawn picture in the format its file name's extension names: PNG for
// ".png", Windows BMP for ".bmp" in any case (24-bit when the picture is opaque,
// 32-bit with an alpha mask when any pixel is not).
#pragma once

#include <cairo.h>

#include <string>

namespace skin
{

bool endsWithNoCase(const std::string& s, const std::string& suffix);

// False when the file cannot be written whole.
bool writePicture(cairo_surface_t* surface, const std::string& path);
bool writeBmp(cairo_surface_t* surface, const std::string& path);

} // namespace skin
