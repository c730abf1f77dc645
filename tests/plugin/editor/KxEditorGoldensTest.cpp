#include "AppKit.h"
#include "KxGoldenImage.h"
#include "KxHostViewPixels.h"
#include "KxOpenEditorFixture.h"
#include "KxOptionMenu.h"

#include <gtest/gtest.h>

#include <string>

// The whole window as a host shows it, at the display scales 1 and 2, against golden images:
// the start-up window, pages, the about screen and a window being edited. A pixel differs when one of its channels
// differs by more than 8; at most 0.5 % of the pixels may differ (text antialiasing moves
// between library versions). README says how to renew the goldens.

namespace
{

struct WindowCase
{
    const char* name;
    int page; // -1: as the window opens
    bool about;
    bool editing = false; // zones drawn, a lane switched off and an option list open
};

class EditorGoldensTest : public kxtest::OpenEditorTest, public ::testing::WithParamInterface<float>
{
protected:
    // The window opens on the host's view in each case, not headless.
    void SetUp() override
    {
        kxtest::OpenEditorTest::SetUp();
        editor->close();
        client->setSampleRate(44100.0f);
    }
    void TearDown() override
    {
        kxtest::OpenEditorTest::TearDown();
        kxmac::mainLoopTurn(); // lets the host views go
    }
    // One turn of the host's main loop: its timer idles the editor, then the view draws.
    void turn()
    {
        kxmac::mainLoopTurn([this] { editor->idle(); });
    }
};

TEST_P(EditorGoldensTest, TheWindowLooksAsItsGoldens)
{
    const float scale = GetParam();
    const WindowCase cases[] = {
        {"startup", -1, false}, {"loop", 1, false},    {"stutter", 7, false},
        {"filter", 9, false},   {"reverb", 13, false}, {"about", -1, true},
        {"editing", 9, false, true},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::HostViewPixels window(scale, KxUniClientEditor::kWidth, KxUniClientEditor::kHeight);
        ASSERT_TRUE(editor->open(&window.record, nullptr));
        if (c.page >= 0)
            client->setParameter(470, (static_cast<float>(c.page) + 0.5f) / 14.0f);
        if (c.about)
            client->openAbout();
        if (c.editing) {
            // Zones over steps 5 to 8 of the Filter and Phaser lanes, the Filter lane
            // switched off, and the filter type list open over the page.
            drag(CPoint(265, 280), CPoint(319, 280));
            drag(CPoint(265, 262), CPoint(319, 262));
            click(CPoint(173, 262));
            ASSERT_EQ(client->lanes[static_cast<std::size_t>(KxLane::Filter)].enable.state, 0);
            click(CPoint(340, 453));
            ASSERT_TRUE(as<KxOptionMenu>(477)->isOpen);
        }
        turn();
        turn();
        ASSERT_GT(window.record.drawCount, 0u);
        const std::string name = std::string("window_") + c.name + (scale == 1.0f ? "_x1" : "_x2");
        EXPECT_TRUE(kxtest::matchesGolden(window.surface, "plugin", name,
                                          kxtest::fewPixelsDiffer(8, 0.005)));
        editor->close();
        turn();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorGoldensTest, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param == 1.0f ? std::string("One") : std::string("Two");
                         });

} // namespace
