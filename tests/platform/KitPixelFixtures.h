// Helpers of the kit's drawing tests: a resource folder of synthetic pictures
// (written by the tests themselves) and pixel reads.
#pragma once

#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kittest {

// The colour of frame k of the synthetic strips: solid and distinct per frame.
CColor frameColor(int k);

// A fresh folder in the system's temporary folder that CBitmap looks up files in, removed
// afterwards with everything in it.
class ResourceFolder {
public:
    ResourceFolder();
    ~ResourceFolder();
    const std::filesystem::path& path() const { return folder; }
    // A vertical strip of `frames` frames of w x h, frame k solid frameColor(k), as PNG.
    void writeStripPng(const std::string& name, int w, int h, int frames) const;
    // Rows of the given colours (straight alpha), each w wide, as PNG.
    void writeRowsPng(const std::string& name, int w, const std::vector<CColor>& rows) const;
    // A 24-bit BMP of w x h in one colour.
    void writeBmp(const std::string& name, int w, int h, CColor c) const;

private:
    kxtest::ScratchFolder made{"kit-resources"};
    std::filesystem::path folder = made.path();
};

// The colour of device pixel (x, y), straight alpha.
inline CColor at(CDrawContext& ctx, int x, int y) { return ctx.getPoint(CPoint(x, y)); }

// A context cleared to opaque white.
void clearWhite(CDrawContext& ctx);

// Every pixel of r has colour c; names the first that has not.
::testing::AssertionResult allPixels(CDrawContext& ctx, const CRect& r, CColor c);

} // namespace kittest

std::ostream& operator<<(std::ostream& os, const CColor& c);
