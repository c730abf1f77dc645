// The notices' catcher takes the file choosers the platform printed, each as its title and
// what it asked for, out of standard error, and passes every other line on as it was.
#include "HsNotices.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace hostsim;

namespace {

struct ChooserLine {
    const char* name;
    const char* printed;
    bool chooser;
    const char* title;
    const char* kind;
};

class HsNoticesTest : public ::testing::TestWithParam<ChooserLine> {};

TEST_P(HsNoticesTest, AChoosersLineIsTakenWithItsTitleAndKindAndAnyOtherPassedOn) {
    const ChooserLine& c = GetParam();
    ::testing::internal::CaptureStderr();
    std::vector<HsChooser> choosers;
    {
        HsNoticeCatcher catcher;
        std::fprintf(stderr, "%s\n", c.printed);
        catcher.finish(true, &choosers);
    }
    const std::string passed = ::testing::internal::GetCapturedStderr();
    if (c.chooser) {
        ASSERT_EQ(choosers.size(), 1u);
        EXPECT_EQ(choosers[0].title, c.title);
        EXPECT_EQ(choosers[0].kind, c.kind);
        EXPECT_EQ(passed, "");
    } else {
        EXPECT_TRUE(choosers.empty());
        EXPECT_EQ(passed, std::string(c.printed) + "\n");
    }
}

// A chooser's line, of each kind and with a title that holds a colon or none; lines that
// are no chooser's.
INSTANTIATE_TEST_SUITE_P(
    Lines, HsNoticesTest,
    ::testing::Values(
        ChooserLine{"Save", "[file chooser] Save Preset: save, answered Cancel", true, "Save Preset", "save"},
        ChooserLine{"Open", "[file chooser] Choose a file to load: open, answered Cancel", true,
                    "Choose a file to load", "open"},
        ChooserLine{"FolderWithAColonInItsTitle", "[file chooser] Maps: Old: folder, answered Cancel", true,
                    "Maps: Old", "folder"},
        ChooserLine{"Untitled", "[file chooser] : save, answered Cancel", true, "", "save"},
        ChooserLine{"Question", "[question] Zelvatrem: Resave every preset?", false, "", ""},
        ChooserLine{"WithoutItsAnswer", "[file chooser] Save Preset: save", false, "", ""},
        ChooserLine{"NotAtTheLinesStart", "a file chooser [file chooser] X: save, answered Cancel", false, "", ""}),
    [](const ::testing::TestParamInfo<ChooserLine>& info) { return std::string(info.param.name); });

} // namespace
