#include "AppKit.h"
#include "CBitmap.h"
#include "HostParentView.h"
#include "KxFakeHost.h"
#include "KxGoldenImage.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The whole window as a host shows it, at the display scales 1 and 2, against golden images:
// the start-up window, pages and the about screen. A pixel differs when one of its channels
// differs by more than 8; at most 0.5 % of the pixels may differ (text antialiasing moves
// between library versions). README says how to renew the goldens.

namespace
{

// The host's side of an open window: the parent view record and its pixels.
struct HostWindow
{
    explicit HostWindow(float scale)
    {
        record.version = KX_HOST_VIEW_VERSION;
        record.backingScale = scale;
        record.windowWidth = KxUniClientEditor::kWidth;
        record.windowHeight = KxUniClientEditor::kHeight;
        record.pixelWidth = static_cast<std::int32_t>(std::lround(KxUniClientEditor::kWidth * scale));
        record.pixelHeight = static_cast<std::int32_t>(std::lround(KxUniClientEditor::kHeight * scale));
        record.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, record.pixelWidth);
        pixels.assign(static_cast<std::size_t>(record.stride) * static_cast<std::size_t>(record.pixelHeight), 0);
        record.pixels = pixels.data();
        surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, record.pixelWidth,
                                                      record.pixelHeight, record.stride);
    }
    ~HostWindow() { cairo_surface_destroy(surface); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    KxHostParentView record{};
    std::vector<std::uint8_t> pixels;
    cairo_surface_t* surface = nullptr;
};

struct WindowCase
{
    const char* name;
    int page; // -1: as the window opens
    bool about;
};

class EditorGoldensTest : public kxtest::TempHomeTest, public ::testing::WithParamInterface<float>
{
protected:
    void SetUp() override
    {
        kxtest::TempHomeTest::SetUp();
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        client = std::make_unique<KxUniClient>(host.callback(), false);
        client->setSampleRate(44100.0f);
        editor = client->editor();
    }
    void TearDown() override
    {
        client.reset();
        kxmac::mainLoopTurn();
        CBitmap::setResourceFolder("");
        kxtest::TempHomeTest::TearDown();
    }
    // One turn of the host's main loop: its timer idles the editor, then the view draws.
    void turn()
    {
        kxmac::mainLoopTurn([this] { editor->idle(); });
    }

    kxtest::FakeHost host;
    std::unique_ptr<KxUniClient> client;
    KxUniClientEditor* editor = nullptr;
};

TEST_P(EditorGoldensTest, TheWindowLooksAsItsGoldens)
{
    const float scale = GetParam();
    const WindowCase cases[] = {
        {"startup", -1, false}, {"loop", 1, false},    {"stutter", 7, false},
        {"filter", 9, false},   {"reverb", 13, false}, {"about", -1, true},
    };
    // Until the lane block is on the golden, only the effect page area counts.
    const CRect pageArea(0, static_cast<CCoord>(400 * scale), static_cast<CCoord>(540 * scale),
                         static_cast<CCoord>(525 * scale));
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostWindow window(scale);
        ASSERT_TRUE(editor->open(&window.record, nullptr));
        if (c.page >= 0)
            client->setParameter(470, (static_cast<float>(c.page) + 0.5f) / 14.0f);
        if (c.about)
            client->openAbout();
        turn();
        turn();
        ASSERT_GT(window.record.drawCount, 0u);
        const std::string name = std::string("window_") + c.name + (scale == 1.0f ? "_x1" : "_x2");
        EXPECT_TRUE(kxtest::matchesGolden(window.surface, "plugin", name,
                                          kxtest::fewPixelsDiffer(8, 0.005, c.about ? CRect() : pageArea)));
        editor->close();
        turn();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorGoldensTest, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param == 1.0f ? std::string("One") : std::string("Two");
                         });

} // namespace
