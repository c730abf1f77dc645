/*
 * Clicks web links and local links and checks what they ask the workspace to open, which mouse
 * result they return and what they draw. The fixture sets up a HOME of its own, a fixed
 * application name and an empty list of recorded opens, so requests() tells a test what its clicks
 * led to. Events go through the frame's inject calls when routing matters, or straight to a link's
 * handler when it does not. A web link acts on the press, a local link on a release inside its
 * rectangle.
 */
#include "KxControlTestKit.h"
#include "KxLIB.h"
#include "KxLocalLink.h"
#include "KxTestHome.h"
#include "KxWebLink.h"
#include "NSWorkspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Links in a frame of their own HOME, with the workspace's requests recorded.
class LinkTest : public kxtest::TempHomeTest {
protected:
    // The base class goes first, so HOME is in place before a link can build a path. The old
    // application name is read before it is overwritten, because it is shared by the whole process
    // and TearDown has to put it back.
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        kxmac::clearWorkspaceOpens();
        savedName = KxLIB::getApplicationName();
        KxLIB::setApplicationName("Zelvatrem");
        frame = kxtest::frameOf(200, 100);
    }
    // Undoes SetUp in reverse: the frame and its links go while the test's name and HOME still
    // hold.
    void TearDown() override {
        frame.reset();
        KxLIB::setApplicationName(savedName);
        kxmac::clearWorkspaceOpens();
        kxtest::TempHomeTest::TearDown();
    }
    std::vector<std::string> requests() const {
        std::vector<std::string> urls;
        for (const auto& o : kxmac::workspaceOpens()) urls.push_back(o.url);
        return urls;
    }
    kxmac::ManualClock clock;
    std::string savedName;
    std::unique_ptr<KxFrame> frame;
};

TEST_F(LinkTest, AWebLinkWithoutAnAddressOpensTheDefaultAndOtherwiseItsExactText) {
    // Null and empty both fall back to the default. The third address holds & and $(x), which have
    // to arrive unchanged, neither expanded nor escaped.
    struct Case {
        const char* given;
        std::string opened;
    } cases[] = {{nullptr, KxWebLink::kDefaultAddress},
                 {"", KxWebLink::kDefaultAddress},
                 {"https://www.example.com/zelvatrem?a=1&b=$(x)", "https://www.example.com/zelvatrem?a=1&b=$(x)"}};
    for (const auto& c : cases) {
        // Emptied for each case, so the comparison below sees this case's single URL and no
        // earlier one.
        kxmac::clearWorkspaceOpens();
        auto* link = new KxWebLink(CRect(10, 10, 60, 30), nullptr, 504, frame.get(), c.given);
        frame->addView(link);
        EXPECT_EQ(frame->injectMouseDown(CPoint(20, 20), kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(requests(), std::vector<std::string>{c.opened});
        // The link goes before the next case adds its own at the same place; the pointer is not
        // used after this.
        frame->removeView(link, true);
    }
    // rfind limited to position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(std::string(KxWebLink::kDefaultAddress).rfind("https://", 0), 0u);
}

TEST_F(LinkTest, AWebLinkOpensWebPagesOnly) {
    for (const char* address : {"http://www.example.com", "file:///etc/passwd", "javascript:alert(1)",
                                "https://", "https://exa mple.com", "https://example.com/\n"}) {
        // The link lives on the stack and is not added to the frame, which would otherwise keep a
        // pointer to it. Its handler is therefore called directly.
        KxWebLink link(CRect(10, 10, 60, 30), nullptr, 504, frame.get(), address);
        CPoint p(20, 20);
        EXPECT_EQ(link.onMouseDown(p, kLButton, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        // A refused address still consumes the press; what tells it apart is the empty list.
        EXPECT_TRUE(requests().empty()) << address;
    }
}

TEST_F(LinkTest, AWebLinkOutsideItsRectangleOrHiddenOpensNothing) {
    auto* link = new KxWebLink(CRect(10, 10, 60, 30), nullptr, 504, frame.get(), "https://example.com/");
    frame->addView(link);
    // The link spans x from 10 to 60, so 70 misses it. The second point hits, which leaves
    // invisibility as the reason for the refusal below.
    CPoint outside(70, 20), inside(20, 20);
    EXPECT_EQ(link->onMouseDown(outside, kLButton, 0), kMouseEventNotHandled);
    link->setVisible(false);
    EXPECT_EQ(link->onMouseDown(inside, kLButton, 0), kMouseEventNotHandled);
    EXPECT_TRUE(requests().empty());
    // The type picks which address url holds. The text given at construction comes back whole when
    // the type asks for it.
    link->setType(KxWebLink::kWeblinkOwnAddress);
    EXPECT_EQ(link->url, "https://example.com/");
    link->setType(KxWebLink::kWeblinkDefaultAddress);
    EXPECT_EQ(link->url, KxWebLink::kDefaultAddress);
}

TEST_F(LinkTest, AWebLinkShowsItsMouseOverBitmapWhileHovered) {
    // Both bitmaps are solid and as large as the link, so one pixel at (20, 20) shows which of
    // them was drawn.
    auto normal = kxtest::solidBitmap(50, 20, kxtest::stripColour(1));
    auto over = kxtest::solidBitmap(50, 20, kxtest::stripColour(2));
    auto* link = new KxWebLink(CRect(10, 10, 60, 30), nullptr, 505, frame.get(), nullptr);
    link->setBackground(normal.get());
    link->mouseOverBitmap = over.get();
    frame->addView(link);
    // The call names CFrame because KxFrame has a flag called redrawAll that hides the function.
    frame->CFrame::redrawAll();
    EXPECT_EQ(kxtest::shownAt(*frame, CPoint(20, 20)), kxtest::stripColour(1));
    // The platform's view tells a view when the pointer enters and leaves it.
    CPoint p(20, 20);
    link->onMouseEntered(p, 0);
    frame->idle();
    EXPECT_TRUE(link->hovered);
    EXPECT_EQ(kxtest::shownAt(*frame, CPoint(20, 20)), kxtest::stripColour(2));
    link->onMouseExited(p, 0);
    frame->idle();
    EXPECT_FALSE(link->hovered);
    EXPECT_EQ(kxtest::shownAt(*frame, CPoint(20, 20)), kxtest::stripColour(1));
    // Shows the mouse-over bitmap with no pointer event at all.
    link->setMOver();
    frame->idle();
    EXPECT_EQ(kxtest::shownAt(*frame, CPoint(20, 20)), kxtest::stripColour(2));
}

TEST_F(LinkTest, TheManualLocationEndsInTheManualFolderOrItsPage) {
    // With a null name the path is built from the application name, and the last argument decides
    // whether it stops at the folder. A given name, as in the third link, is taken as it stands.
    KxLocalLink page(CRect(0, 0, 10, 10), nullptr, 503, nullptr, nullptr, false);
    EXPECT_EQ(page.path, "file:///Applications/Quintavelle/Zelvatrem/Manual/Manual.html");
    KxLocalLink folder(CRect(0, 0, 10, 10), nullptr, 503, nullptr, nullptr, true);
    EXPECT_EQ(folder.path, "file:///Applications/Quintavelle/Zelvatrem/Manual/");
    KxLocalLink named(CRect(0, 0, 10, 10), nullptr, 503, nullptr, "Guide", true);
    EXPECT_EQ(named.path, "Guide");
    KxLIB::setApplicationName(std::string(300, 'a'));
    KxLocalLink tooLong(CRect(0, 0, 10, 10), nullptr, 503, nullptr, nullptr, true);
    EXPECT_EQ(tooLong.path, "") << "a location that does not fit is not made";
}

// A local link with two-frame strips: normal frame colour 1, pressed frame colour 2.
struct LocalRig {
    // The tests count frames from zero: stripColour(0) is the normal frame and stripColour(1) the
    // pressed one.
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> strip = kxtest::stripBitmap(2, 50, 20);
    KxLocalLink* link;
    LocalRig(KxFrame& frame) {
        link = new KxLocalLink(CRect(10, 10, 60, 30), nullptr, 503, &frame, nullptr, true);
        link->setBackground(strip.get());
        frame.addView(link);
    }
};

// Presses and releases a local link in the frame's middle.
struct LocalRigFor {
    // The link fills the 200 by 100 frame, so the click at (50, 50) is sure to hit it.
    explicit LocalRigFor(KxFrame& frame) : link(new KxLocalLink(CRect(0, 0, 200, 100), nullptr, 503, &frame, nullptr, true)) {
        frame.addView(link);
    }
    void press(KxFrame& frame) {
        frame.injectMouseDown(CPoint(50, 50), kLButton);
        frame.injectMouseUp(CPoint(50, 50), 0);
        frame.removeView(link, true);
    }
    KxLocalLink* link;
};

TEST_F(LinkTest, ALocalLinkReleasedOutsideOpensNothingAndShowsTheNormalFrame) {
    LocalRig rig(*frame);
    EXPECT_EQ(kxtest::shownAt(*frame, CPoint(20, 20)), kxtest::stripColour(0));
    // This result, unlike a web link's, keeps the link as the receiver of the moves and the
    // release that follow.
    EXPECT_EQ(frame->injectMouseDown(CPoint(20, 20), kLButton), kMouseEventHandled);
    frame->idle();
    EXPECT_EQ(kxtest::shownAt(*frame, CPoint(20, 20)), kxtest::stripColour(1)) << "pressed";
    // x = 120 is well past the link's right edge at 60, so the release ends the press without
    // opening anything.
    frame->injectMouseMoved(CPoint(120, 20), kLButton);
    EXPECT_EQ(frame->injectMouseUp(CPoint(120, 20), 0), kMouseEventNotHandled);
    frame->idle();
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(rig.link->pressed);
    EXPECT_EQ(kxtest::shownAt(*frame, CPoint(20, 20)), kxtest::stripColour(0));
}

TEST_F(LinkTest, ALocalLinkReleasedOnItOpensTheManualFolder) {
    LocalRig rig(*frame);
    std::filesystem::create_directories(home() + "/Applications/Quintavelle/Zelvatrem/Manual");
    frame->injectMouseDown(CPoint(20, 20), kLButton);
    // The release need not be where the press was, only inside the link.
    EXPECT_EQ(frame->injectMouseUp(CPoint(21, 21), 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(kxmac::workspaceOpens().size(), 1u);
    EXPECT_EQ(kxmac::workspaceOpens()[0].url, "file://" + home() + "/Applications/Quintavelle/Zelvatrem/Manual/");
    EXPECT_TRUE(kxmac::workspaceOpens()[0].opened);
    rig.link->onMouseCancelled(0);
    EXPECT_FALSE(rig.link->pressed);
}

TEST_F(LinkTest, TheManualOfANameThatIsNoPlainFolderNameIsNotOpened) {
    // A step to a parent, a separator, a leading dot and no name at all: none of them names one
    // plain folder below the manuals' parent.
    for (const char* name : {"../../Library", "a/b", ".hidden", ""}) {
        KxLIB::setApplicationName(name);
        LocalRigFor(*frame).press(*frame);
        EXPECT_TRUE(requests().empty()) << name;
    }
}

} // namespace
