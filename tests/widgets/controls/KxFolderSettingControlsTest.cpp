// The folder setting controls in a private HOME: what they read at
// construction, how each draws a long path, and the folder dialog's choice
// and cancel.
#include "KxFolderSettingControls.h"
#include "KxLIB.h"
#include "KxRegistry.h"
#include "KxTextLayout.h"
#include "KxWidgetRig.h"

#include "CFontDesc.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace {

using Request = CNewFileSelector::Request;

// It is too wide for the 150-pixel field used below, which is what makes shortening necessary.
const char* kLongPath = "/Users/someone/Music/Samples/Drums/Acoustic Kits/Brushes/Loops";

// Gives each test its own rig and application name, with helpers that read and write the settings
// past the controls, so a test can compare what a control holds with what is stored.
class FolderSettingTest : public TempHomeTest {
protected:
    // The base class goes first so that the private home exists before any setting is touched. The
    // name must be set before store or stored runs, since both open the registry under it. The
    // recorded requests are static and would otherwise carry over from an earlier test.
    void SetUp() override {
        TempHomeTest::SetUp();
        KxLIB::setApplicationName("Zelvatrem");
        CNewFileSelector::clearRecordedRequests();
        rig = std::make_unique<WidgetRig>(300, 40);
    }
    // The rig, and the controls in its frame, go while the private home is still there. The
    // answerer is static too, so it is removed lest the next test inherit it.
    void TearDown() override {
        rig.reset();
        CNewFileSelector::setAnswerer(nullptr);
        TempHomeTest::TearDown();
    }
    static std::string stored(const char* key) {
        char text[KxRegistry::kTextCapacity] = {0};
        KxRegistry settings(KxLIB::getApplicationName());
        // Any result other than 1 turns into "<missing>", which keeps an absent key apart from one
        // that holds an empty string.
        return settings.getkeyvalue(key, text, sizeof text) == 1 ? std::string(text) : std::string("<missing>");
    }
    static void store(const char* key, const char* path) {
        KxRegistry settings(KxLIB::getApplicationName());
        // A failing ASSERT in a helper returns from the helper alone; the calling test is marked
        // as failed but runs on.
        ASSERT_EQ(settings.setkeyvalue(key, path), 1);
    }
    // The pixels of text drawn left aligned into r in the control's font.
    static std::vector<CColor> textPixels(const std::string& text, const CRect& r, CFontDesc* font) {
        // The size must match the contexts the controls draw into and the 300 by 40 loop in
        // pixelsOf, or the two pixel lists could not be compared.
        COffscreenContext context(static_cast<CFrame*>(nullptr), 300, 40, kBlackCColor);
        context.setFont(font, 12, -1);
        context.setFontColor(kWhiteCColor);
        context.drawString(text.c_str(), r, false, kLeftText);
        return pixelsOf(context);
    }
    static std::vector<CColor> pixelsOf(COffscreenContext& context) {
        // Pixels are gathered row by row, so two equal lists mean that all 300 x 40 = 12000 pixels
        // agree.
        std::vector<CColor> pixels;
        for (long y = 0; y < 40; ++y)
            for (long x = 0; x < 300; ++x) pixels.push_back(context.getPoint(CPoint(x, y)));
        return pixels;
    }
    std::unique_ptr<WidgetRig> rig;
    // The font is reference counted, so the deleter gives up its reference with forget instead of
    // deleting it.
    std::unique_ptr<CFontDesc, void (*)(CFontDesc*)> font{new CFontDesc("Arial", 12), [](CFontDesc* f) { f->forget(); }};
};

} // namespace

TEST_F(FolderSettingTest, AMissingKeyShowsNotSetAndAStoredOneItsPath) {
    store("samplefolder", "/Users/someone/Samples");
    // Both controls are made after the store, because the path is read in the constructor. No
    // value was stored for otherfolder.
    KxRegPathVisualizer missing(CRect(0, 0, 100, 20), nullptr, 0, nullptr, "otherfolder");
    KxFolderSelector found(CRect(0, 0, 100, 20), nullptr, 0, nullptr, "samplefolder");
    EXPECT_EQ(missing.setting.path, "not set");
    EXPECT_EQ(found.setting.path, "/Users/someone/Samples");
    store("samplefolder", "/elsewhere");
    EXPECT_EQ(found.setting.path, "/Users/someone/Samples") << "read once, when made";
}

TEST_F(FolderSettingTest, WithoutAKeyTheSettingIsNamedNone) {
    // A value is stored under the literal key "none" first, so finding it shows that a null key
    // really reads and writes that entry.
    store("none", "/Users/someone/Nowhere");
    KxFolderSelector selector(CRect(0, 0, 100, 20), &rig->listener, 0, rig->frame.get(), nullptr);
    EXPECT_EQ(selector.setting.key, "none");
    EXPECT_EQ(selector.setting.path, "/Users/someone/Nowhere");
    // The answerer stands in for the user: what it returns is the choice, and an empty list is a
    // cancel.
    CNewFileSelector::setAnswerer([](const Request&) { return std::vector<std::string>{"/Users/someone/Chosen"}; });
    CPoint p(10, 10);
    selector.onMouseDown(p, kLButton, 0);
    EXPECT_EQ(stored("none"), "/Users/someone/Chosen");
}

TEST_F(FolderSettingTest, OnlyTheVisualizerShortensALongPathFromTheFront) {
    store("samplefolder", kLongPath);
    const CRect r(0, 10, 150, 30);
    KxRegPathVisualizer visualizer(r, nullptr, 0, nullptr, "samplefolder");
    KxFolderSelector selector(r, nullptr, 0, nullptr, "samplefolder");
    // The casts give the list one element type; the two pointer types alone would not let it be
    // deduced.
    for (KxControl* c : {static_cast<KxControl*>(&visualizer), static_cast<KxControl*>(&selector)}) {
        c->font = font.get();
        c->fontSize = 12;
        c->fontColor = kWhiteCColor;
    }
    COffscreenContext measure(static_cast<CFrame*>(nullptr), 300, 40, kBlackCColor);
    measure.setFont(font.get(), 12, -1);
    const std::string shortened = cutStringReverseFolder(kLongPath, &measure, r);
    // If the path fitted the field, both controls would draw the same text and the comparisons
    // below would prove nothing.
    ASSERT_NE(shortened, kLongPath);
    EXPECT_EQ(shortened.substr(0, 2), "..");
    EXPECT_EQ(shortened.substr(shortened.size() - 6), "/Loops") << "the last folders stay";

    COffscreenContext shown(static_cast<CFrame*>(nullptr), 300, 40, kBlackCColor);
    visualizer.draw(&shown);
    // Comparing pixels with a reference drawn in the same font and rectangle checks the text the
    // control really shows, not just a string it holds.
    EXPECT_EQ(pixelsOf(shown), textPixels(shortened, r, font.get()));
    COffscreenContext whole(static_cast<CFrame*>(nullptr), 300, 40, kBlackCColor);
    selector.draw(&whole);
    EXPECT_EQ(pixelsOf(whole), textPixels(kLongPath, r, font.get())) << "the selector draws the path whole";
}

TEST_F(FolderSettingTest, ACancelledDialogChangesNothing) {
    store("samplefolder", "/Users/someone/Samples");
    auto* selector = new KxFolderSelector(CRect(10, 10, 200, 30), &rig->listener, 0, rig->frame.get(), "samplefolder");
    rig->frame->addView(selector);
    CNewFileSelector::setAnswerer([](const Request&) { return std::vector<std::string>{}; });
    EXPECT_EQ(rig->press(CPoint(20, 20)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    // The dialog did open, so the unchanged setting below is the effect of the cancel and not of a
    // press that never arrived.
    EXPECT_EQ(CNewFileSelector::recordedRequests().size(), 1u);
    EXPECT_EQ(selector->setting.path, "/Users/someone/Samples");
    EXPECT_EQ(stored("samplefolder"), "/Users/someone/Samples");
    EXPECT_TRUE(rig->listener.events.empty());
}

TEST_F(FolderSettingTest, AChosenFolderIsStoredAndReported) {
    store("samplefolder", "/Users/someone/Samples");
    auto* selector = new KxFolderSelector(CRect(10, 10, 200, 30), &rig->listener, 0, rig->frame.get(), "samplefolder");
    rig->frame->addView(selector);
    CNewFileSelector::setAnswerer([](const Request&) { return std::vector<std::string>{"/Users/someone/Loops"}; });
    EXPECT_EQ(rig->press(CPoint(20, 20)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    const auto requests = CNewFileSelector::recordedRequests();
    // An assertion, not an expectation, since requests[0] below must exist.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].style, CNewFileSelector::kSelectDirectory);
    EXPECT_EQ(requests[0].title, "choose directory");
    EXPECT_EQ(requests[0].initialDirectory, "/Users/someone/Samples") << "starts from the current folder";
    EXPECT_EQ(selector->setting.path, "/Users/someone/Loops");
    EXPECT_EQ(stored("samplefolder"), "/Users/someone/Loops");
    // The listener hears of the choice once, after which both the control and the registry hold
    // the new path.
    EXPECT_EQ(rig->listener.count("changed"), 1);

    // The point lies right of the control's edge at 200. Calling the control directly bypasses the
    // frame's routing and tests its own bounds check, which still answers that the press is
    // handled.
    CPoint outside(250, 20);
    EXPECT_EQ(selector->onMouseDown(outside, kLButton, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(CNewFileSelector::recordedRequests().size(), 1u) << "a press outside opens nothing";
}
