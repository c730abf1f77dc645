/*
 * Holds the table of skin pictures against the real files: first its ids, names and strip sizes,
 * then each file's header and its decoded pixels. A strip stacks its frames from top to bottom, so
 * frame f starts f times the frame height down the picture, and the pixel tests compute their
 * offsets from that. Decoding goes through CBitmap, which finds pictures by name in a static
 * resource folder. Tests that decode therefore need the fixture that sets this folder, while those
 * that read only the table or the build folder do without it.
 */
#include "KxBitmapSpec.h"

#include "CBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const fs::path kBundleResources = fs::path(KX_ZELVATREM_BUNDLE) / "Contents" / "Resources";

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<unsigned char> bytesOf(const fs::path& path)
{
    // A file that cannot be opened gives an empty vector, which the caller's size check then
    // reports.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at)
{
    // Lowest byte first: 00 00 00 FF gives 0xFF000000. The top byte is widened before the shift,
    // since a value of 128 or more would not fit a signed int. Four bytes from at must exist.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The decoded pixels of a picture, as the kit's bitmap reads it from the bundle.
struct Decoded {
    long width = 0, height = 0;
    // Four bytes per pixel, row after row from the top, with alpha last. Empty means that the
    // picture could not be decoded.
    std::vector<unsigned char> rgba;
};

Decoded decode(const KxBitmapSpec& spec)
{
    CBitmap bitmap{CResourceDescription(spec.name)};
    Decoded d;
    d.width = static_cast<long>(bitmap.getWidth());
    d.height = static_cast<long>(bitmap.getHeight());
    // The buffer follows the size found in the file, not the one in the table, so a wrong size
    // shows up as a mismatch in the test.
    d.rgba.resize(static_cast<std::size_t>(d.width * d.height * 4));
    // A failed copy would leave a buffer full of zeros that looks like a transparent picture;
    // clearing it lets callers detect the failure.
    if (!d.rgba.empty() && !bitmap.CopyRawData(d.rgba.data()))
        d.rgba.clear();
    return d;
}

class KxSkinPicturesTest : public ::testing::Test
{
protected:
    void SetUp() override { CBitmap::setResourceFolder(kBundleResources.string()); }
    void TearDown() override { CBitmap::setResourceFolder(""); }
};

TEST(KxBitmapSpec, NamesEveryIdOnceInTheTableOrder)
{
    ASSERT_EQ(KxBitmapSpec::rows.size(), 188u);
    EXPECT_STREQ(KxBitmapSpec::rows.front().name, "background.bmp");
    std::set<std::string> names;
    int expected = KxBitmapSpec::kFirstId;
    for (std::size_t i = 0; i < KxBitmapSpec::rows.size(); ++i) {
        const KxBitmapSpec& spec = KxBitmapSpec::rows[i];
        // The ids run without a gap except for one reserved number, which is stepped over before
        // the comparison.
        if (expected == KxBitmapSpec::kReservedId)
            ++expected;
        EXPECT_EQ(spec.id, expected++);
        // Compared by address: the lookup must return the table's own row.
        EXPECT_EQ(KxBitmapSpec::byId(spec.id), &spec);
        // Lower case makes two names that differ only in case count as duplicates, as they would
        // be one file on a file system that ignores case.
        EXPECT_TRUE(names.insert(lower(spec.name)).second) << spec.name;
        EXPECT_GT(spec.width, 0);
        EXPECT_GT(spec.frameHeight, 0);
        EXPECT_GT(spec.frameCount, 0);
        // After the background, the names run in order regardless of case.
        if (i > 1) {
            EXPECT_LT(lower(KxBitmapSpec::rows[i - 1].name), lower(spec.name));
        }
    }
    // 188 rows and one skipped id span 189 numbers, which fits 1000 to 1188 without 1171. These
    // three probe below, inside and above that span.
    for (int id : {999, 1171, 1189})
        EXPECT_EQ(KxBitmapSpec::byId(id), nullptr);
}

TEST(KxBitmapSpec, GivesTheStripsTheFramesTheLayoutDraws)
{
    struct Strip {
        const char* name;
        int width, frameHeight, frames;
    };
    // Sizes are for one frame: duo.bmp has 128 frames of 40 rows, so its strip is 5120 pixels
    // high.
    const Strip strips[] = {
        {"duo.bmp", 40, 40, 128},          {"duobiggy.bmp", 74, 74, 128},     {"duosmall.bmp", 28, 28, 128},
        {"FDR Swing.png", 62, 19, 48},     {"mini.BMP", 26, 30, 128},         {"invparam.BMP", 39, 15, 128},
        {"synclist.BMP", 39, 15, 27},      {"synclist_delay.BMP", 39, 15, 16}, {"synclist10noP.BMP", 39, 15, 10},
        {"stutterlist8.BMP", 39, 15, 8},   {"VOWELDP.BMP", 39, 15, 9},        {"tempo.BMP", 156, 17, 6},
        {"keyboard.BMP", 105, 15, 13},     {"scenen.BMP", 39, 15, 12},        {"tracklist.BMP", 16, 252, 14},
        {"levelmeter.BMP", 2, 101, 35},    {"zonetonal.bmp", 18, 17, 8},      {"filtertypes.BMP", 44, 15, 4},
        {"SEND XLOOP.BMP", 64, 15, 7},     {"SEND RVB.bmp", 64, 15, 6},       {"SEND CRUSH.bmp", 64, 15, 5},
        {"modulatortrack.BMP", 41, 17, 2}, {"MIDILEARN.BMP", 80, 16, 2},      {"BG STUTTER.BMP", 529, 113, 1},
        {"BG LOOPER.bmp", 529, 106, 1},    {"background.bmp", 770, 525, 1},   {"readpos.BMP", 17, 322, 1},
    };
    for (const Strip& s : strips) {
        const KxBitmapSpec* spec = nullptr;
        // The comparison heeds case, so the mixed spelling of the names here has to match the
        // table exactly.
        for (const KxBitmapSpec& row : KxBitmapSpec::rows)
            if (std::strcmp(row.name, s.name) == 0)
                spec = &row;
        ASSERT_NE(spec, nullptr) << s.name;
        EXPECT_EQ(spec->width, s.width) << s.name;
        EXPECT_EQ(spec->frameHeight, s.frameHeight) << s.name;
        EXPECT_EQ(spec->frameCount, s.frames) << s.name;
    }
}

TEST_F(KxSkinPicturesTest, EveryPictureIsInTheBundleAndDecodesToItsSize)
{
    for (const KxBitmapSpec& spec : KxBitmapSpec::rows) {
        EXPECT_TRUE(fs::is_regular_file(kBundleResources / spec.name)) << spec.name;
        EXPECT_TRUE(fs::is_regular_file(fs::path(KX_SKIN_FOLDER) / spec.name)) << spec.name;
        const Decoded d = decode(spec);
        EXPECT_EQ(d.width, spec.width) << spec.name;
        // The height is that of the whole strip, so a missing or extra frame fails here.
        EXPECT_EQ(d.height, spec.height()) << spec.name;
    }
    // Nothing else lies among the pictures.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(kBundleResources))
        files += entry.is_regular_file() ? 1 : 0;
    // Every name was found above and no two names are alike, so an equal count leaves no room for
    // a stray file.
    EXPECT_EQ(files, KxBitmapSpec::rows.size());
}

TEST_F(KxSkinPicturesTest, EachFileIsInTheFormatItsExtensionNames)
{
    for (const KxBitmapSpec& spec : KxBitmapSpec::rows) {
        const std::vector<unsigned char> b = bytesOf(kBundleResources / spec.name);
        // 54 bytes cover the two headers of a plain BMP, 14 and 40 bytes. This has to be an ASSERT
        // because fixed offsets are read next.
        ASSERT_GE(b.size(), 54u) << spec.name;
        const std::string extension = lower(fs::path(spec.name).extension().string());
        if (extension == ".png") {
            const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            EXPECT_EQ(std::memcmp(b.data(), signature, 8), 0) << spec.name;
            continue;
        }
        ASSERT_EQ(extension, ".bmp") << spec.name;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        // A BMP states its own length at offset 2, so a file cut short is noticed here.
        EXPECT_EQ(le32(b, 2), b.size()) << spec.name;
        const std::uint32_t header = le32(b, 14);
        const unsigned bits = b[28] | (b[29] << 8);
        EXPECT_EQ(static_cast<long>(le32(b, 18)), spec.width) << spec.name;
        // A BMP stored from the top down has a negative height, which would not match; rows must
        // be stored from the bottom up.
        EXPECT_EQ(static_cast<long>(le32(b, 22)), spec.height()) << spec.name;
        if (bits == 32) {
            // With alpha: bit fields naming the alpha byte.
            EXPECT_EQ(header, 108u) << spec.name;
            EXPECT_EQ(le32(b, 30), 3u) << spec.name;
            EXPECT_EQ(le32(b, 66), 0xFF000000u) << spec.name;
        } else {
            EXPECT_EQ(bits, 24u) << spec.name;
            EXPECT_EQ(header, 40u) << spec.name;
        }
    }
}

TEST_F(KxSkinPicturesTest, NeighbouringFramesDiffer)
{
    for (const KxBitmapSpec& spec : KxBitmapSpec::rows) {
        if (spec.frameCount < 2)
            continue;
        const Decoded d = decode(spec);
        ASSERT_FALSE(d.rgba.empty()) << spec.name;
        // For duo.bmp this is 40 * 40 * 4 = 6400 bytes, so its second frame starts at byte 6400.
        const std::size_t frameBytes = static_cast<std::size_t>(spec.width) * spec.frameHeight * 4;
        for (int f = 1; f < spec.frameCount; ++f) {
            const unsigned char* a = d.rgba.data() + (f - 1) * frameBytes;
            const unsigned char* b = d.rgba.data() + f * frameBytes;
            // Two equal neighbours would mean a step of the control that cannot be seen. Frames
            // further apart are not compared.
            EXPECT_NE(std::memcmp(a, b, frameBytes), 0) << spec.name << " frames " << f - 1 << " and " << f;
        }
    }
}

TEST_F(KxSkinPicturesTest, PicturesThatLieOverOthersAreTransparentAroundTheirShape)
{
    // Knobs over the page images, the fader, zone pieces over the rows, the lane
    // marker and arrow over the lane labels.
    for (const char* name : {"duo.bmp", "duobiggy.bmp", "duosmall.bmp", "FDR Swing.png", "zonereverb.bmp",
                             "zoneloopbar.BMP", "tracklist.BMP", "pfeil.bmp"}) {
        const KxBitmapSpec* spec = nullptr;
        for (const KxBitmapSpec& row : KxBitmapSpec::rows)
            if (std::strcmp(row.name, name) == 0)
                spec = &row;
        ASSERT_NE(spec, nullptr);
        const Decoded d = decode(*spec);
        ASSERT_FALSE(d.rgba.empty()) << name;
        // The bottom-left pixel of the first frame lies outside every shape.
        const std::size_t corner = static_cast<std::size_t>(spec->frameHeight - 1) * spec->width * 4;
        EXPECT_EQ(d.rgba[corner + 3], 0) << name;
        bool anyOpaque = false;
        // Starting at 3 and stepping by 4 visits only alpha bytes. One fully opaque pixel is
        // enough to show that the picture is not blank.
        for (std::size_t i = 3; i < d.rgba.size() && !anyOpaque; i += 4)
            anyOpaque = d.rgba[i] == 255;
        EXPECT_TRUE(anyOpaque) << name;
    }
    // The background is opaque throughout.
    const Decoded background = decode(KxBitmapSpec::rows.front());
    // ASSERT stops at the first pixel that fails, instead of reporting up to 404250 of them.
    for (std::size_t i = 3; i < background.rgba.size(); i += 4)
        ASSERT_EQ(background.rgba[i], 255);
}

// The mini display (721, 505)-(747, 520) lies over the lower right of the master knob's
// picture (660, 447)-(734, 521): the knob's ring and its seat in the background keep clear
// of the display's rectangle in every frame, and the display is drawn whole, as a display.
TEST_F(KxSkinPicturesTest, TheMiniDisplayIsAWholeDisplayClearOfTheMasterKnobsRing)
{
    const auto specNamed = [](const char* name) {
        const KxBitmapSpec* spec = nullptr;
        for (const KxBitmapSpec& row : KxBitmapSpec::rows)
            if (std::strcmp(row.name, name) == 0)
                spec = &row;
        return spec;
    };
    // The right and bottom edges are excluded, so the last pixel inside is (746, 519).
    const auto insideDisplay = [](double x, double y) { return x >= 721.0 && x < 747.0 && y >= 505.0 && y < 520.0; };
    const KxBitmapSpec* knob = specNamed("duobiggy.bmp");
    ASSERT_NE(knob, nullptr);
    const Decoded k = decode(*knob);
    ASSERT_FALSE(k.rgba.empty());
    int underDisplay = 0, ring = 0;
    for (int frame = 0; frame < knob->frameCount; ++frame)
        for (int y = 0; y < knob->frameHeight; ++y)
            for (int x = 0; x < knob->width; ++x) {
                // Rows of earlier frames are counted in: the first pixel of frame 1 is row 74, at
                // byte 74 * 74 * 4 = 21904.
                const std::size_t at = (static_cast<std::size_t>(frame * knob->frameHeight + y) * knob->width + x) * 4;
                const bool shown = k.rgba[at + 3] != 0;
                // The knob's picture is moved to its place in the window: its pixel (61, 58) falls
                // on (721, 505), the display's first.
                underDisplay += shown && insideDisplay(660.0 + x, 447.0 + y);
                ring += shown;
            }
    EXPECT_EQ(underDisplay, 0);
    // A wholly transparent knob would pass the check above, so an average of more than 1000
    // visible pixels per frame is required as well.
    EXPECT_GT(ring, knob->frameCount * 1000);
    // The background's seat under the knob: the display's rectangle shows the panel there.
    const Decoded background = decode(KxBitmapSpec::rows.front());
    const int width = KxBitmapSpec::rows.front().width;
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        return std::array<unsigned char, 3>{background.rgba[at], background.rgba[at + 1], background.rgba[at + 2]};
    };
    for (int y = 505; y < 520; ++y)
        for (int x = 721; x < 747; ++x)
            ASSERT_EQ(pixel(x, y), pixel(746, 519)) << x << ", " << y;
    // The display: opaque over its whole face in every frame shown (but for its rounded
    // corners), with an edge lighter than its face, as every display.
    const KxBitmapSpec* mini = specNamed("mini.BMP");
    ASSERT_NE(mini, nullptr);
    const Decoded d = decode(*mini);
    ASSERT_FALSE(d.rgba.empty());
    // First, middle and last frame stand for the strip. Only the upper 15 of a frame's 30 rows are
    // looked at, the height of the display in the window.
    for (const int frame : {0, 64, 127}) {
        int clear = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < mini->width; ++x) {
                // The rounded corners are left out as four blocks of 3 by 3 pixels.
                const bool corner = (x < 3 || x >= mini->width - 3) && (y < 3 || y >= 12);
                const std::size_t at = (static_cast<std::size_t>(frame * mini->frameHeight + y) * mini->width + x) * 4;
                clear += !corner && d.rgba[at + 3] != 255;
            }
        EXPECT_EQ(clear, 0) << frame;
    }
    // Both points lie in frame 0: the edge in the middle of the top row, the face near the left in
    // row 13. Their three colour bytes are summed to compare brightness.
    const std::size_t edge = (static_cast<std::size_t>(0) * mini->width + mini->width / 2) * 4;
    const std::size_t face = (static_cast<std::size_t>(13) * mini->width + 2) * 4;
    EXPECT_GT(d.rgba[edge] + d.rgba[edge + 1] + d.rgba[edge + 2], d.rgba[face] + d.rgba[face + 1] + d.rgba[face + 2]);
}

TEST(KxSkinPictures, AContactSheetOfAllPicturesLiesInTheBuildFolder)
{
    EXPECT_TRUE(fs::is_regular_file(KX_SKIN_CONTACT_SHEET));
    // The size limit rules out an empty or nearly empty sheet; its content is not examined.
    EXPECT_GT(fs::file_size(KX_SKIN_CONTACT_SHEET), 100000u);
}

} // namespace
