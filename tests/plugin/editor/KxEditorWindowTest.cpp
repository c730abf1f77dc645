/*
 * Opens the plug-in's editor window against a recording fake host and checks it from open to
 * close: its fixed size, its pictures, the work done on idle and the visible-key mask. The fixture
 * creates the client and its editor but leaves the window closed, so a test can prepare values or
 * folders before calling openWindow(). Most checks then change a client float or an editor field,
 * call idle() and read the result from the client, the editor or the frame's records. The picture
 * reference count is shared between editor instances, so each test has to start and finish with it
 * at zero.
 */
#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxBitmapFactory.h"
#include "KxBitmapSpec.h"
#include "KxDisplay.h"
#include "KxFakeHost.h"
#include "KxFrame.h"
#include "KxGoldenImage.h"
#include "KxHeaderLayout.h"
#include "KxKnob.h"
#include "KxLabel.h"
#include "KxLevelMeterPic.h"
#include "KxRelaxed.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"
#include "KxViewContainer.h"
#include "NSWorkspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The product's window: built on open from the layout tables and the plug-in object's
// floats, torn down on close, driven by idle, and operated by injected mouse events.

namespace
{

using kxr::get;
using kxr::put;

// The client supplies the editor, and the raw editor pointer is valid only while the client lives.
// Tests that leave the window open rely on TearDown to destroy the client.
class EditorWindowTest : public kxtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class goes first so that the temporary home is in place before the client is
        // constructed.
        kxtest::TempHomeTest::SetUp();
        // A reference left over from an earlier test would falsify the counts checked later, so
        // setup stops here.
        ASSERT_EQ(KxBitmapFactory::referenceCount(), 0);
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        kxmac::clearWorkspaceOpens();
        client = std::make_unique<KxUniClient>(host.callback(), false);
        editor = client->editor();
    }
    void TearDown() override
    {
        // Destroying the client must also release the pictures of a window still open, so this has
        // to precede the reference count check below.
        client.reset();
        CBitmap::setResourceFolder("");
        kxmac::clearWorkspaceOpens();
        EXPECT_EQ(KxBitmapFactory::referenceCount(), 0);
        kxtest::TempHomeTest::TearDown();
    }

    void openWindow()
    {
        ASSERT_TRUE(editor->open(nullptr, nullptr));
        ASSERT_NE(editor->kxFrame, nullptr);
        // One idle has already run when a test continues, so values put into the client afterwards
        // are still waiting for the next idle.
        editor->idle();
    }
    KxFrame& frame() { return *editor->kxFrame; }
    template <class T>
    T* as(int tag)
    {
        // Gives null both when no control has the tag and when the control is of another class.
        return dynamic_cast<T*>(editor->control(tag));
    }
    std::array<std::uint32_t, 4> mask() const
    {
        // Each word holds 32 keys, lowest bit first: key 13 is bit 13 of word 0, and key 100 is
        // bit 4 of word 3.
        return {editor->maskWord(0), editor->maskWord(1), editor->maskWord(2), editor->maskWord(3)};
    }
    // A left-button drag from a to b, one move.
    void drag(CPoint a, CPoint b, long modifiers = 0)
    {
        frame().injectMouseDown(a, kLButton | modifiers);
        frame().injectMouseMoved(b, kLButton | modifiers);
        frame().injectMouseUp(b, modifiers);
    }
    void click(CPoint p, long modifiers = 0)
    {
        frame().injectMouseDown(p, kLButton | modifiers);
        frame().injectMouseUp(p, modifiers);
    }

    kxtest::FakeHost host;
    std::unique_ptr<KxUniClient> client;
    KxUniClientEditor* editor = nullptr;
};

// ---- lifecycle ----

TEST_F(EditorWindowTest, TheRectangleIsAlways770By525)
{
    auto size = [&] {
        ERect* r = nullptr;
        EXPECT_TRUE(editor->getRect(&r));
        return std::pair<int, int>(r->right - r->left, r->bottom - r->top);
    };
    // The size has to be available before the first open as well as after a close.
    EXPECT_EQ(size(), std::make_pair(770, 525));
    openWindow();
    EXPECT_EQ(size(), std::make_pair(770, 525));
    CRect frameSize;
    frame().getSize(&frameSize);
    EXPECT_EQ(frameSize, CRect(0, 0, 770, 525));
    // A scale request leaves the window as it is.
    editor->setScaleFactor(1.5f, true);
    EXPECT_EQ(size(), std::make_pair(770, 525));
    editor->close();
    EXPECT_EQ(size(), std::make_pair(770, 525));
}

TEST_F(EditorWindowTest, ASecondOpenChangesNothing)
{
    openWindow();
    KxFrame* first = editor->kxFrame;
    const std::size_t controls = first->controls.size();
    KxControl* knob = editor->control(1);
    EXPECT_TRUE(editor->open(nullptr, nullptr));
    EXPECT_EQ(editor->kxFrame, first);
    EXPECT_EQ(first->controls.size(), controls);
    EXPECT_EQ(editor->control(1), knob);
    // A second open that took another reference would leave the count at 2, and a single close
    // could then no longer free the pictures.
    EXPECT_EQ(KxBitmapFactory::referenceCount(), 1);
}

TEST_F(EditorWindowTest, ReopeningRebuildsFromThePluginsValues)
{
    openWindow();
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->kxFrame, nullptr);
    EXPECT_EQ(editor->control(1), nullptr);
    EXPECT_EQ(editor->aboutView, nullptr);
    // Set while no control exists to receive them, so the values found after reopening can only
    // have been read from the plug-in object.
    client->setParameter(1, 0.3f);
    client->setParameter(116, 0.75f);
    client->setParameter(470, 0.0f); // X-Loop
    openWindow();
    EXPECT_FLOAT_EQ(as<KxKnob>(1)->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(as<KxKnob>(116)->getValue(), 0.75f);
    EXPECT_TRUE(editor->testKey(14));
    EXPECT_FALSE(editor->testKey(13));
}

TEST_F(EditorWindowTest, OfTwoOpenInstancesOnlyTheLastCloseFreesThePictures)
{
    // Declared before the other client so that it is destroyed after it, since that client holds
    // this host's callback.
    kxtest::FakeHost otherHost;
    auto other = std::make_unique<KxUniClient>(otherHost.callback(), false);
    openWindow();
    ASSERT_TRUE(other->editor()->open(nullptr, nullptr));
    EXPECT_EQ(KxBitmapFactory::referenceCount(), 2);
    CBitmap* background = editor->getBmp(1000);
    editor->close();
    EXPECT_EQ(KxBitmapFactory::referenceCount(), 1);
    // The same pointer as before the close shows that the two windows share one set of pictures.
    EXPECT_EQ(other->editor()->getBmp(1000), background);
    // A close without an open releases nothing: the other window keeps its pictures.
    editor->close();
    EXPECT_EQ(KxBitmapFactory::referenceCount(), 1);
    EXPECT_NE(other->editor()->getBmp(1000), nullptr);
    other->editor()->close();
    EXPECT_EQ(KxBitmapFactory::referenceCount(), 0);
    EXPECT_EQ(editor->getBmp(1000), nullptr);
}

TEST_F(EditorWindowTest, PicturesByIdOnlyInsideTheTable)
{
    openWindow();
    // 999 and 1189 lie just outside the table's ends, while 1171 lies inside the range but has no
    // picture.
    EXPECT_EQ(editor->getBmp(999), nullptr);
    EXPECT_EQ(editor->getBmp(1189), nullptr);
    EXPECT_EQ(editor->getBmp(1171), nullptr);
    ASSERT_NE(editor->getBmp(1000), nullptr);
    EXPECT_EQ(editor->getBmp(1000)->getWidth(), 770);
    EXPECT_NE(editor->getBmp(1188), nullptr);
    EXPECT_EQ(frame().bitmapTable[0], editor->getBmp(1000));
    EXPECT_EQ(frame().getBackground(), editor->getBmp(1000));
    EXPECT_FALSE(frame().getTransparency());
}

TEST_F(EditorWindowTest, AMissingBackgroundLeavesTheFrameTransparent)
{
    const std::filesystem::path empty = std::filesystem::path(home()) / "no-pictures";
    std::filesystem::create_directories(empty);
    // Must be set before the window opens, because opening is what loads the pictures; TearDown
    // resets the folder.
    CBitmap::setResourceFolder(empty.string().c_str());
    openWindow();
    EXPECT_EQ(frame().getBackground(), nullptr);
    EXPECT_TRUE(frame().getTransparency());
    // Controls without pictures still draw and idle.
    editor->idle();
    EXPECT_TRUE(frame().writePNG((empty / "window.png").string().c_str()));
}

TEST_F(EditorWindowTest, TheWindowUsesThePaletteAndTheEditorFont)
{
    openWindow();
    EXPECT_EQ(frame().font, editor->editorFont);
    EXPECT_STREQ(editor->editorFont->getName(), "Arial");
    EXPECT_EQ(editor->editorFont->getSize(), 12);
    EXPECT_EQ(as<KxDisplay>(314)->fontColor, (CColor{192, 192, 192, 255}));
    EXPECT_EQ(as<KxLabel>(566)->fontColor, (CColor{255, 255, 255, 255}));
}

// ---- idle ----

TEST_F(EditorWindowTest, IdleMovesThePlayCursorAndConvertsTheCutoff)
{
    openWindow();
    struct Case
    {
        float step, offset;
    };
    // The offset is the step times 18, so step 31 gives 558.
    for (const Case c : {Case{0.0f, 0.0f}, Case{1.0f, 18.0f}, Case{31.0f, 558.0f}}) {
        put(client->stepPosition, c.step);
        editor->idle();
        EXPECT_EQ(get(client->playCursorOffset), c.offset) << c.step;
    }
    struct Cutoff
    {
        float c, hz;
    };
    // The three points fit 45 + 19965 * c^3: at 0.5 that is 45 + 19965 / 8 = 2540.625, and at 1 it
    // is 20010.
    for (const Cutoff c : {Cutoff{0.0f, 45.0f}, Cutoff{0.5f, 2540.625f}, Cutoff{1.0f, 20010.0f}}) {
        put(client->filterCutoff, c.c);
        editor->idle();
        EXPECT_EQ(get(client->filterCutoffHz), c.hz) << c.c;
    }
}

TEST_F(EditorWindowTest, TheRedrawByteAndUpdateRedrawTheWholeWindowOnce)
{
    openWindow();
    editor->idle();
    const CRect whole(0, 0, 770, 525);
    auto wholeInvalidated = [&] {
        for (const CRect& r : frame().invalidatedRects())
            if (r == whole)
                return true;
        return false;
    };
    frame().clearRecords();
    // An idle with nothing requested comes first, to show that a full redraw does not happen on
    // each idle anyway.
    editor->idle();
    EXPECT_FALSE(wholeInvalidated());
    client->systemInfo.redrawRequest.store(true);
    editor->idle();
    // Idle consumes the request by resetting the flag, so one request leads to one redraw.
    EXPECT_FALSE(client->systemInfo.redrawRequest.load());
    EXPECT_TRUE(wholeInvalidated());
    // Without clearing the records, the rectangle from the first request would satisfy the second
    // check as well.
    frame().clearRecords();
    // update() only leaves a pending mark here; the following idle redraws and removes it.
    editor->update();
    EXPECT_TRUE(editor->redrawPending());
    editor->idle();
    EXPECT_FALSE(editor->redrawPending());
    EXPECT_TRUE(wholeInvalidated());
}

TEST_F(EditorWindowTest, TheCursorCountdownPutsTheArrowBackOnThreeIdles)
{
    openWindow();
    frame().setCursor(kCursorHand);
    frame().clearRecords();
    editor->cursorResetCountdown = 3;
    // Two more idles than the countdown, to show that it stops at zero and the cursor is then left
    // alone.
    for (int i = 0; i < 5; ++i)
        editor->idle();
    EXPECT_EQ(frame().cursorHistory(), (std::vector<int>{kCursorDefault, kCursorDefault, kCursorDefault}));
    EXPECT_EQ(editor->cursorResetCountdown, 0);
}

TEST_F(EditorWindowTest, IdleLeavesThePluginAloneWhileItIsNotRunning)
{
    openWindow();
    put(client->stepPosition, 4.0f);
    put(client->filterCutoff, 1.0f);
    client->systemInfo.redrawRequest.store(true);
    // Read after the new step and cutoff were put in but before any idle has converted them, so an
    // idle that still did its work would change both numbers.
    const float offset = get(client->playCursorOffset);
    const float hz = get(client->filterCutoffHz);
    client->lifeState.store(KxUniClient::kLifeEnding);
    frame().clearRecords();
    editor->idle();
    EXPECT_EQ(get(client->playCursorOffset), offset);
    EXPECT_EQ(get(client->filterCutoffHz), hz);
    // The request stays set rather than being lost while the plug-in is not running.
    EXPECT_TRUE(client->systemInfo.redrawRequest.load());
    EXPECT_TRUE(frame().invalidatedRects().empty());
    EXPECT_TRUE(frame().drawnRects().empty());
    client->lifeState.store(KxUniClient::kLifeRunning);
    editor->idle();
    // The step put in earlier is picked up once the state is running again: 4 * 18 = 72.
    EXPECT_EQ(get(client->playCursorOffset), 72.0f);
}

TEST_F(EditorWindowTest, WithoutAWindowIdleAndUpdateDoNothing)
{
    client->systemInfo.redrawRequest.store(true);
    put(client->stepPosition, 3.0f);
    editor->idle();
    editor->update();
    // An update without a window must not leave a pending mark behind for a later open.
    EXPECT_FALSE(editor->redrawPending());
    EXPECT_TRUE(client->systemInfo.redrawRequest.load());
    EXPECT_EQ(get(client->playCursorOffset), 0.0f);
}

// ---- visible-key mask ----

TEST_F(EditorWindowTest, OpenShowsTheCurrentPageAndThePageMenuRewritesTheMask)
{
    // Open sends the stored page again: a mask cleared meanwhile comes back whole.
    client->setParameter(470, 13.0f / 14.0f);
    // Leaves just key 0 set, so the page bits expected below have to come from the open itself.
    editor->setMaskWord(0, 1u);
    editor->setMaskWord(1, 0u);
    openWindow();
    // Word 0 is 0x2001, keys 0 and 13; word 1 is 0x2400, bits 10 and 13, which are keys 42 and 45.
    EXPECT_EQ(mask(), (std::array<std::uint32_t, 4>{0x2001, 0x2400, 0, 0}));
    client->setParameter(470, 0.0f);
    // Key 13 gives way to 14, key 17 appears and key 42 goes, while 0 and 45 stay. No idle is
    // needed for the mask to change.
    EXPECT_EQ(mask(), (std::array<std::uint32_t, 4>{0x24001, 0x2000, 0, 0}));
    // The pattern keyboard group follows PatternOctave.
    client->setParameter(480, 0.0f);
    editor->idle();
    EXPECT_FALSE(as<KxControl>(497)->isVisible());
    EXPECT_FALSE(as<KxControl>(0)->isVisible());
    EXPECT_TRUE(as<KxControl>(1)->isVisible());
}

TEST_F(EditorWindowTest, SetBitReportsOnlyChangesToTheHost)
{
    host.clear();
    auto reports = [&] {
        // Collects the key and its new state from each call with opcode 51, checking on the way
        // that the call names this plug-in and carries no pointer or float.
        std::vector<std::pair<VstInt32, VstIntPtr>> r;
        for (const kxtest::HostCall& c : host.calls())
            if (c.opcode == 51) {
                EXPECT_EQ(c.effect, client->getAeffect());
                EXPECT_EQ(c.ptr, nullptr);
                EXPECT_EQ(c.opt, 0.0f);
                r.emplace_back(c.index, c.value);
            }
        return r;
    };
    editor->setBit(5, true);
    editor->setBit(5, true);
    // Key 20 is already clear, so neither way of clearing it may report anything.
    editor->unsetbit(20);
    editor->setBit(20, false);
    editor->setBit(100, true);
    editor->unsetbit(100);
    editor->unsetbit(100);
    // Key 0 is set from the start, even with no window open, so setting it again is silent as
    // well.
    editor->setBit(0, true);
    EXPECT_EQ(reports(), (std::vector<std::pair<VstInt32, VstIntPtr>>{{5, 1}, {100, 1}, {100, 0}}));
    EXPECT_TRUE(editor->getVisibleKeyMaskBit(5));
    EXPECT_TRUE(editor->getVisibleKeyMaskBit(0));
    // Key 100 was the one bit touched in word 3, and clearing it leaves the whole word at zero.
    EXPECT_EQ(editor->maskWord(3), 0u);
}

TEST_F(EditorWindowTest, KeysOutsideTheMaskChangeNothingAndReportNothing)
{
    const auto before = mask();
    host.clear();
    // 128 is the first key past four 32-bit words. Negative keys need a check of their own,
    // because -1 / 32 is 0 in C++ and would land in word 0.
    for (const int key : {-1, -32, 128, 129, 1000, INT32_MIN, INT32_MAX}) {
        editor->setBit(key, true);
        editor->unsetbit(key);
        EXPECT_FALSE(editor->getVisibleKeyMaskBit(key)) << key;
    }
    EXPECT_EQ(mask(), before);
    EXPECT_EQ(host.count(51), 0u);
}

} // namespace
