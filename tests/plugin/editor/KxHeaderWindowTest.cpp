/*
 * Opens the plug-in's window in a temporary home folder and checks first how its controls are
 * built, against the tables kHeader and kAbout, and then how they behave. An injected event goes
 * through the frame to the control under it, which changes a float of the client. A call of idle()
 * then lets the widgets catch up, so client and widgets are compared after it. The fixture makes a
 * new client and window for each test, so none sees values another one left. The last test
 * compares whole pictures of the window.
 */
#include "CBitmap.h"
#include "KxBitmapFactory.h"
#include "KxBitmapSpec.h"
#include "KxButton.h"
#include "KxDisplay.h"
#include "KxFakeHost.h"
#include "KxFrame.h"
#include "KxGoldenImage.h"
#include "KxHeaderLayout.h"
#include "KxImage.h"
#include "KxKnob.h"
#include "KxLabel.h"
#include "KxLevelMeterPic.h"
#include "KxLocalLink.h"
#include "KxMouseArea.h"
#include "KxOptionMenu.h"
#include "KxRelaxed.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"
#include "KxValueConverters.h"
#include "KxViewContainer.h"
#include "KxWebLink.h"
#include "NSWorkspace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// The header band, the right edge and the about screen as the window builds them, and
// operated through the frame by injected mouse events.

namespace
{

using kxr::get;
using kxr::put;

// What the window must hold, written out from the layout as it is meant to be (not read
// from KxHeaderLayout, so a wrong row there shows here).
struct Expected
{
    int tag;
    const char* kind; // the widget's type
    CRect rect;       // absolute
    // Null means that the control must have no picture; for the kinds menu, area and label it is
    // not compared.
    const char* bitmap;
    int key; // -1: no mask
};

// Controls are looked up by tag, so the order of the rows is free, but a tag may stand here only
// once: the MIDI-learn check would list a repeated learnable one twice. Rows with key 45 belong to
// the pattern keyboard group, which parameter 480 shows and hides.
const Expected kHeader[] = {
    {497, "image", {469, 51, 664, 71}, "keyboardbg.BMP", 45},
    {1, "knob", {660, 447, 734, 521}, "duobiggy.bmp", 0},
    {116, "knob", {120, 53, 182, 71}, "FDR Swing.png", 0},
    {101, "knob", {558, 447, 632, 521}, "duobiggy.bmp", 0},
    {306, "strip", {27, 74, 183, 91}, "tempo.BMP", 0},
    {314, "text", {185, 54, 224, 69}, "displaybg.BMP", 0},
    {317, "strip", {472, 54, 577, 69}, "keyboard.BMP", 45},
    {318, "strip", {580, 54, 619, 69}, "scenen.BMP", 45},
    {333, "meter", {752, 414, 754, 515}, "levelmeter.BMP", 0},
    {334, "meter", {755, 414, 757, 515}, "levelmeter.BMP", 0},
    {335, "strip", {721, 505, 747, 520}, "mini.BMP", 0},
    {417, "button", {309, 53, 350, 70}, "offon.BMP", 0},
    {418, "button", {250, 19, 300, 38}, "bypass.BMP", 0},
    {419, "button", {194, 19, 244, 38}, "ABOUT.BMP", 0},
    {422, "button", {171, 19, 188, 38}, "preset next.BMP", 0},
    {423, "button", {13, 19, 30, 38}, "preset prev.BMP", 0},
    {430, "button", {720, 53, 761, 70}, "init.BMP", 0},
    {431, "button", {622, 54, 640, 69}, "COPY.BMP", 45},
    {432, "button", {643, 54, 661, 69}, "PASTE.BMP", 45},
    {433, "button", {675, 53, 716, 70}, "chaosbutton.BMP", 0},
    {470, "menu", {280, 16, 320, 36}, nullptr, -1},
    {480, "button", {423, 53, 464, 70}, "offon.BMP", 0},
    {501, "area", {28, 74, 183, 90}, nullptr, 0},
    {0, "area", {471, 53, 575, 69}, nullptr, 45},
};

// The rectangles are in window coordinates, not relative to the about screen at 184, 100. Web
// links 504 and 505 overlap with an offset of one pixel, which a test below relies on.
const Expected kAbout[] = {
    {420, "button", {366, 205, 427, 221}, "MIXCURVE.BMP", 0},
    {421, "button", {366, 241, 427, 257}, "onoffoption.BMP", 0},
    {503, "locallink", {366, 169, 427, 185}, "manual.BMP", 0},
    {504, "weblink", {437, 169, 498, 185}, nullptr, 0},
    {505, "weblink", {436, 169, 497, 185}, "AWEBSITE.BMP", 0},
    {566, "label", {383, 132, 423, 152}, nullptr, 0},
};

// The name must match byte for byte, the case of the extension included. An unknown name records a
// failure besides giving null, because null alone would agree with a control that has no picture.
CBitmap* picture(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const KxBitmapSpec& s : KxBitmapSpec::rows)
        if (std::strcmp(s.name, name) == 0)
            return KxBitmapFactory::getBmp(s.id);
    ADD_FAILURE() << "no picture " << name;
    return nullptr;
}

class HeaderWindowTest : public kxtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        kxtest::TempHomeTest::SetUp();
        // The folder is set before the client and its window exist, so it is in force when the
        // controls are built. The record of opened links is emptied so that a test sees only its
        // own.
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        kxmac::clearWorkspaceOpens();
        client = std::make_unique<KxUniClient>(host.callback(), false);
        editor = client->editor();
        // A failed ASSERT in SetUp keeps googletest from running the test body, so the tests can
        // count on an open window.
        ASSERT_TRUE(editor->open(nullptr, nullptr));
        editor->idle();
    }
    void TearDown() override
    {
        // The client goes first, while the skin folder and the temporary home are still in place.
        // editor was obtained from it and must not be used afterwards.
        client.reset();
        CBitmap::setResourceFolder("");
        kxmac::clearWorkspaceOpens();
        kxtest::TempHomeTest::TearDown();
    }
    KxFrame& frame() { return *editor->kxFrame; }
    // Gives null when the control found is of another type, so one call checks both tag and type.
    template <class T>
    T* as(int tag)
    {
        return dynamic_cast<T*>(editor->control(tag));
    }
    // The whole way is a single move event, so a control gets the full distance at once. The
    // release carries the modifiers but no button bit.
    void drag(CPoint a, CPoint b, long modifiers = 0)
    {
        frame().injectMouseDown(a, kLButton | modifiers);
        frame().injectMouseMoved(b, kLButton | modifiers);
        frame().injectMouseUp(b, modifiers);
        editor->idle();
    }
    void click(CPoint p, long modifiers = 0)
    {
        frame().injectMouseDown(p, kLButton | modifiers);
        frame().injectMouseUp(p, modifiers);
        editor->idle();
    }
    // Sets a parameter as the host would and lets the window follow.
    void set(int id, float v)
    {
        client->setParameter(id, v);
        editor->idle();
    }
    // Being visible is not enough: the frame must also hold the screen as its modal control, which
    // is what keeps clicks from the header behind it.
    bool aboutOpen() { return editor->aboutView->isVisible() && frame().modalControl == editor->aboutView; }

    // Declared before client and so destroyed after it, because the client was made with this
    // host's callback.
    kxtest::FakeHost host;
    std::unique_ptr<KxUniClient> client;
    KxUniClientEditor* editor = nullptr;
};

void expectBuilt(KxControl* c, const Expected& e, KxUniClientEditor* editor)
{
    SCOPED_TRACE(e.tag);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getTag(), e.tag);
    EXPECT_EQ(c->getViewSize(), e.rect);
    if (e.key < 0) {
        EXPECT_EQ(c->visibleKeyMask, nullptr);
    } else {
        // Compares the pointers, not the bits: the control has to share the editor's own mask to
        // follow changes such as the pattern-keys switch.
        EXPECT_EQ(c->visibleKeyMask, editor->visibleKeyMask);
        EXPECT_EQ(c->visibleKey, e.key);
    }
    const std::string kind = e.kind;
    // The kinds keep their picture in different members; the branches collect it here for the one
    // comparison at the end.
    CBitmap* shown = nullptr;
    if (kind == "image") {
        auto* i = dynamic_cast<KxImage*>(c);
        ASSERT_NE(i, nullptr);
        shown = i->normalBitmap;
        EXPECT_FALSE(c->getMouseEnabled());
    } else if (kind == "knob") {
        auto* k = dynamic_cast<KxKnob*>(c);
        ASSERT_NE(k, nullptr);
        shown = k->bitmap;
    } else if (kind == "strip") {
        // Strip and text are both a KxDisplay: a strip has its picture in frameStrip and shows no
        // value, a text has it as the background.
        auto* d = dynamic_cast<KxDisplay*>(c);
        ASSERT_NE(d, nullptr);
        shown = d->frameStrip;
        EXPECT_FALSE(d->showValue);
    } else if (kind == "button") {
        auto* b = dynamic_cast<KxButton*>(c);
        ASSERT_NE(b, nullptr);
        shown = c->getBackground();
        EXPECT_EQ(b->stateCount, 2);
        EXPECT_EQ(b->menuOnClick, false);
    } else if (kind == "text") {
        ASSERT_NE(dynamic_cast<KxDisplay*>(c), nullptr);
        shown = c->getBackground();
    } else if (kind == "meter") {
        ASSERT_NE(dynamic_cast<KxLevelMeterPic*>(c), nullptr);
        shown = c->getBackground();
    } else if (kind == "menu") {
        auto* m = dynamic_cast<KxOptionMenu*>(c);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(c->controlType, kKxOptionMenu);
        EXPECT_FALSE(c->isVisible());
        EXPECT_EQ(m->flags, 2u);
        EXPECT_EQ(m->fontSize, 16);
        EXPECT_EQ(m->title, nullptr);
        EXPECT_EQ(m->boundValue, nullptr);
        ASSERT_EQ(m->getNbEntries(), 14);
        for (int i = 0; i < 14; ++i) {
            std::string text;
            ASSERT_TRUE(m->getEntry(i, text));
            EXPECT_EQ(text, "entry") << i;
        }
    } else if (kind == "area") {
        auto* a = dynamic_cast<KxMouseArea*>(c);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->clampToArea);
        EXPECT_FALSE(a->wheelEnabled);
        EXPECT_FALSE(a->trackHover);
    } else if (kind == "locallink") {
        auto* l = dynamic_cast<KxLocalLink*>(c);
        ASSERT_NE(l, nullptr);
        shown = c->getBackground();
        EXPECT_EQ(l->mouseOverBitmap, picture("manual.BMP"));
    } else if (kind == "weblink") {
        auto* w = dynamic_cast<KxWebLink*>(c);
        ASSERT_NE(w, nullptr);
        shown = c->getBackground();
        EXPECT_EQ(w->url, KxWebLink::kDefaultAddress);
        EXPECT_EQ(w->mouseOverBitmap, e.tag == 504 ? picture("manual.BMP") : picture("AWEBSITE.BMP"));
    } else if (kind == "label") {
        auto* l = dynamic_cast<KxLabel*>(c);
        ASSERT_NE(l, nullptr);
        // The version text is pinned, so a change of the label has to be made here too.
        EXPECT_EQ(l->text, "1.4.8");
        EXPECT_EQ(l->fontSize, 11);
        EXPECT_EQ(l->textAlign, 0u);
        EXPECT_FALSE(c->getMouseEnabled());
    }
    if (kind != "menu" && kind != "area" && kind != "label") {
        EXPECT_EQ(shown, picture(e.bitmap));
    }
}

TEST_F(HeaderWindowTest, EveryHeaderControlIsBuiltAsItsRowSays)
{
    // The loop below finds rows the window lacks or builds differently; the count catches a layout
    // row that has no entry in kHeader.
    EXPECT_EQ(KxHeaderLayout::header.size(), std::size(kHeader));
    for (const Expected& e : kHeader) {
        expectBuilt(editor->control(e.tag), e, editor);
        EXPECT_EQ(editor->control(e.tag)->getParentView(), &frame()) << e.tag;
    }
    // The header's own settings.
    struct KnobCase
    {
        // Direction 0 follows vertical drags and 1 horizontal ones. The mouse rectangle is the
        // area that takes a press: for 101 it is the picture's 558..632 by 447..521 grown by 2 on
        // each side, so 556..634 by 445..523.
        int tag, frames, frameHeight;
        float sensitivity, reset;
        int direction;
        CRect mouse;
    };
    for (const KnobCase k : {KnobCase{1, 128, 74, 0.5f, 0.5f, 0, {660, 447, 734, 521}},
                             KnobCase{116, 48, 19, 1.0f, 0.0f, 1, {120, 53, 182, 71}},
                             KnobCase{101, 128, 74, 0.5f, 1.0f, 0, {556, 445, 634, 523}}}) {
        SCOPED_TRACE(k.tag);
        KxKnob& knob = *as<KxKnob>(k.tag);
        EXPECT_EQ(knob.frameCount, k.frames);
        EXPECT_EQ(knob.frameHeight, k.frameHeight);
        EXPECT_EQ(knob.dragFactor, k.sensitivity);
        EXPECT_EQ(knob.getDefaultValue(), k.reset);
        EXPECT_EQ(knob.direction, k.direction);
        EXPECT_EQ(knob.getMouseableArea(), k.mouse);
        EXPECT_EQ(knob.maxValue, 1.0f);
    }
    // The widgets hold addresses of the client's floats, so the addresses themselves are compared.
    // Display 314 shares swingValue with fader 116, which is how the percent text follows the
    // fader.
    EXPECT_EQ(as<KxKnob>(1)->valuePtr, &client->masterlevel);
    EXPECT_EQ(as<KxKnob>(116)->valuePtr, &client->swingValue);
    EXPECT_EQ(as<KxKnob>(101)->valuePtr, &client->globalWet);
    EXPECT_EQ(as<KxDisplay>(306)->valuePtr, &client->tempoIndex);
    EXPECT_EQ(as<KxDisplay>(314)->valuePtr, &client->swingValue);
    EXPECT_EQ(as<KxDisplay>(314)->strConvert, &convertTo100Percent);
    EXPECT_EQ(as<KxDisplay>(314)->fontSize, 9);
    EXPECT_EQ(as<KxDisplay>(314)->textAlign, 1);
    EXPECT_EQ(as<KxDisplay>(317)->valuePtr, &client->patternDisplay);
    EXPECT_EQ(as<KxDisplay>(318)->valuePtr, &client->currentPattern);
    EXPECT_EQ(as<KxDisplay>(335)->valuePtr, nullptr);
    EXPECT_EQ(as<KxDisplay>(335)->frameCount, 128);
    EXPECT_EQ(as<KxLevelMeterPic>(333)->levelPtr, &client->meterLeft);
    EXPECT_EQ(as<KxLevelMeterPic>(334)->levelPtr, &client->meterRight);
    EXPECT_EQ(as<KxLevelMeterPic>(333)->segments, 35u);
    EXPECT_EQ(as<KxLevelMeterPic>(333)->unitySegment, 31u);
    // Buttons: mode, the state they start in, the float they show.
    struct ButtonCase
    {
        // Mode 1 stays switched after a click, mode 0 is lit only while pressed. The initial value
        // is compared only for the buttons without a float (419, 422, 423).
        int tag, mode;
        float initial;
        float* shows;
    };
    for (const ButtonCase b : {ButtonCase{417, 1, 1.0f, &client->rstMidi.stateF},
                               ButtonCase{418, 1, 1.0f, &client->bypassAll.stateF},
                               ButtonCase{419, 0, 0.0f, nullptr}, ButtonCase{422, 0, 0.0f, nullptr},
                               ButtonCase{423, 0, 0.0f, nullptr},
                               ButtonCase{430, 0, 0.0f, &client->initAllButton.stateF},
                               ButtonCase{431, 0, 0.0f, &client->copyAllButton.stateF},
                               ButtonCase{432, 0, 0.0f, &client->pasteAllButton.stateF},
                               ButtonCase{433, 0, 0.0f, &client->chaos.stateF},
                               ButtonCase{480, 1, 1.0f, &client->switchBlockFor(480)->indexValue},
                               ButtonCase{420, 1, 0.0f, &client->powerlaw.stateF},
                               ButtonCase{421, 1, 1.0f, &client->retrigger.stateF}}) {
        SCOPED_TRACE(b.tag);
        KxButton& button = *as<KxButton>(b.tag);
        EXPECT_EQ(button.buttonMode, b.mode);
        EXPECT_EQ(button.valuePtr, b.shows);
        if (b.shows == nullptr) {
            EXPECT_EQ(button.getValue(), b.initial);
        }
    }
    // The MIDI-learn targets of the header, in build order (the pages add their own).
    std::vector<int> learnable;
    // The editor's list is the outer loop, so the result keeps the editor's order and not that of
    // kHeader.
    for (KxControl* c : editor->learnableControls())
        for (const Expected& e : kHeader)
            if (e.tag == c->getTag())
                learnable.push_back(static_cast<int>(c->getTag()));
    EXPECT_EQ(learnable, (std::vector<int>{1, 116, 101, 418, 433}));
}

TEST_F(HeaderWindowTest, TheAboutScreenHoldsItsChildrenHiddenUntilOpened)
{
    KxViewContainer& about = *editor->aboutView;
    EXPECT_EQ(about.getTag(), KxHeaderLayout::kAboutTag);
    EXPECT_EQ(about.getViewSize(), CRect(184, 100, 586, 335));
    EXPECT_EQ(about.getBackground(), picture("ABOUTSCREEN.bmp"));
    EXPECT_EQ(about.drawFlags, kKxDrawBitmap | kKxDrawShadow);
    EXPECT_EQ(about.shadowWidth, 5);
    EXPECT_EQ(about.shadowAlpha, 128);
    EXPECT_EQ(about.shadowAlphaStep, -20);
    EXPECT_EQ(about.visibleKeyMask, nullptr);
    EXPECT_FALSE(about.isVisible());
    // The order of the children is part of the check: 505 comes after 504 and so lies on top where
    // the two overlap.
    std::vector<int> children;
    for (const KxCtrlPos* p : about.getChildren())
        children.push_back(static_cast<int>(p->control->getTag()));
    EXPECT_EQ(children, (std::vector<int>{420, 421, 503, 504, 505, 566}));
    for (const Expected& e : kAbout) {
        expectBuilt(editor->control(e.tag), e, editor);
        EXPECT_EQ(editor->control(e.tag)->getParentView(), &about) << e.tag;
    }
    // Whatever mode it is asked for, it opens in mode 3.
    about.showModal(kModalAll);
    EXPECT_EQ(about.modalMode, kModalCloseInside);
    EXPECT_TRUE(aboutOpen());
}

TEST_F(HeaderWindowTest, TheSwingFaderMovesRightByATenthPerTenPixels)
{
    set(116, 0.2f);
    // Ten pixels at dragFactor 1 add 0.1, so 0.2 becomes 0.3. Drags are relative: starting from
    // the same point again adds to the value already reached.
    drag({150, 62}, {160, 62});
    EXPECT_NEAR(client->swingValue, 0.3f, 1e-6f);
    // With shift the same ten pixels add 0.005, a twentieth of the normal step.
    drag({150, 62}, {160, 62}, kShift);
    EXPECT_NEAR(client->swingValue, 0.305f, 1e-6f);
    drag({150, 62}, {150, 40});
    EXPECT_NEAR(client->swingValue, 0.305f, 1e-6f);
    // The percent display follows.
    char text[32] = {};
    convertTo100Percent(client->swingValue, text);
    // The display uses this same converter, so the comparison shows only that it follows the
    // value; the literal below pins the format.
    EXPECT_EQ(as<KxDisplay>(314)->valueText(), text);
    EXPECT_STREQ(text, "30.5 %");
}

TEST_F(HeaderWindowTest, TheGlobalKnobsRiseByAFiftiethPerTenPixelsUp)
{
    set(1, 0.4f);
    set(101, 0.4f);
    // A dragFactor of 0.5 halves the swing fader's step: ten pixels up add 0.05, from 0.4 to 0.45.
    drag({697, 484}, {697, 474});
    EXPECT_NEAR(client->masterlevel, 0.45f, 1e-6f);
    drag({595, 484}, {595, 474});
    EXPECT_NEAR(client->globalWet, 0.45f, 1e-6f);
    // GlobalWet is grabbed 2 px outside its picture, masterlevel not even 1 px outside.
    drag({556, 445}, {556, 435});
    EXPECT_NEAR(client->globalWet, 0.5f, 1e-6f);
    // This is the far corner of the mouse area, and the edge still counts: 0.5 becomes 0.55.
    drag({634, 523}, {634, 513});
    EXPECT_NEAR(client->globalWet, 0.55f, 1e-6f);
    drag({659, 446}, {659, 436});
    EXPECT_NEAR(client->masterlevel, 0.45f, 1e-6f);
}

TEST_F(HeaderWindowTest, TheResetGestureSetsEachKnobsOwnValue)
{
    set(1, 0.2f);
    set(116, 0.7f);
    set(101, 0.2f);
    click({697, 484}, kControl);
    click({150, 62}, kControl);
    click({595, 484}, kControl);
    // The expected values are the reset column of the knob cases. The values set before differ
    // from them, so a click without effect would show.
    EXPECT_EQ(client->masterlevel, 0.5f);
    EXPECT_EQ(client->swingValue, 0.0f);
    EXPECT_EQ(client->globalWet, 1.0f);
}

TEST_F(HeaderWindowTest, TheMetersLightTheirSegmentsAndClearThePeak)
{
    struct Case
    {
        float peak;
        unsigned lit;
    };
    // The meter has 35 segments, numbered 0 to 34, so peaks of 2 and 9 both end on the last one.
    for (const Case c : {Case{0.25f, 15}, Case{2.0f, 34}, Case{9.0f, 34}}) {
        put(client->meterLeft, c.peak);
        put(client->meterRight, c.peak);
        // The widget holds a peak of its own; it is cleared so that a case is not judged by the
        // one before.
        as<KxLevelMeterPic>(333)->peak = 0.0f;
        as<KxLevelMeterPic>(334)->peak = 0.0f;
        editor->idle();
        EXPECT_EQ(as<KxLevelMeterPic>(333)->lastSegment, c.lit) << c.peak;
        EXPECT_EQ(as<KxLevelMeterPic>(334)->lastSegment, c.lit) << c.peak;
        // Reading the peak in idle() also sets the client's float back to 0, ready for the next
        // one.
        EXPECT_EQ(get(client->meterLeft), 0.0f);
        EXPECT_EQ(get(client->meterRight), 0.0f);
    }
}

TEST_F(HeaderWindowTest, TheTempoStripAndThePatternKeysPickByFraction)
{
    struct Case
    {
        int x;
        float index;
    };
    // The mouse area spans x 28 to 183. At x 80 the fraction is 52 / 155 = 0.335, just past a
    // third, which gives index 2 of 0..5. A frame is 17 pixels high, so the strip then stands at
    // 34.
    for (const Case c : {Case{28, 0.0f}, Case{182, 5.0f}, Case{183, 5.0f}, Case{80, 2.0f}}) {
        click(CPoint(c.x, 80));
        EXPECT_EQ(get(client->tempoIndex), c.index) << c.x;
        EXPECT_EQ(as<KxDisplay>(306)->stripOffset(), static_cast<int>(c.index) * 17) << c.x;
    }
    set(480, 1.0f);
    click({574, 60});
    EXPECT_EQ(get(client->currentPattern), 11.0f);
    // Strip 317 shows patternDisplay, here one frame ahead of currentPattern in strip 318: 12 x 15
    // = 180 against 11 x 15 = 165.
    EXPECT_EQ(as<KxDisplay>(317)->stripOffset(), 12 * 15);
    EXPECT_EQ(as<KxDisplay>(318)->stripOffset(), 11 * 15);
}

TEST_F(HeaderWindowTest, TheAboutScreenClosesOnlyOnAnEmptyInsideClick)
{
    KxViewContainer& about = *editor->aboutView;
    client->openAbout();
    ASSERT_TRUE(aboutOpen());
    // Outside: swallowed, nothing behind it moves.
    set(116, 0.2f);
    // With the screen closed this same drag would take the fader to 0.3.
    drag({150, 62}, {160, 62});
    EXPECT_EQ(client->swingValue, 0.2f);
    click({10, 10});
    EXPECT_TRUE(aboutOpen());
    // The links and the two toggles keep it open.
    click({400, 177}); // manual folder
    EXPECT_TRUE(aboutOpen());
    click({470, 177}); // web site
    EXPECT_TRUE(aboutOpen());
    // Calling back() needs a non-empty list, hence the ASSERT. It gives the newest entry, so
    // whatever the manual link recorded before does not matter.
    ASSERT_FALSE(kxmac::workspaceOpens().empty());
    EXPECT_EQ(kxmac::workspaceOpens().back().url, KxWebLink::kDefaultAddress);
    click({400, 212});
    EXPECT_TRUE(aboutOpen());
    click({400, 248});
    EXPECT_TRUE(aboutOpen());
    // An empty place inside closes it; it stays with the frame for the next time.
    click({250, 300});
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(frame().modalControl, nullptr);
    // Closing hides the container but keeps it at the same address, so openAbout() can show it
    // again.
    EXPECT_EQ(editor->aboutView, &about);
    client->openAbout();
    EXPECT_TRUE(aboutOpen());
}

TEST_F(HeaderWindowTest, TheSecondWebLinkCoversTheFirst)
{
    KxViewContainer& about = *editor->aboutView;
    client->openAbout();
    // x 450 lies in both links, and the later child wins. x 498 is past the right edge of 505 at
    // 497 but on that of 504, so there the lower link is found.
    EXPECT_EQ(about.getViewAt(CPoint(450, 175)), editor->control(505));
    EXPECT_EQ(about.getViewAt(CPoint(498, 175)), editor->control(504));
    EXPECT_EQ(about.getViewAt(CPoint(400, 175)), editor->control(503));
}

TEST_F(HeaderWindowTest, TheWindowLooksAsItsGolden)
{
    set(1, 0.5f);
    set(116, 0.25f);
    set(101, 0.8f);
    put(client->meterLeft, 0.5f);
    put(client->meterRight, 0.25f);
    editor->idle();
    const std::string path = homeFile("window.png");
    // The PNG goes to the temporary home and is overwritten by the second one below; the
    // comparison itself takes the surface of the back buffer.
    ASSERT_TRUE(frame().writePNG(path.c_str()));
    // Kit-font text may move by an antialiasing level between library versions.
    EXPECT_TRUE(kxtest::matchesGolden(frame().getBackBuffer()->getSurface(), "plugin", "editor_header",
                                      kxtest::meanBelow(0.5)));
    client->openAbout();
    editor->idle();
    ASSERT_TRUE(frame().writePNG(path.c_str()));
    EXPECT_TRUE(kxtest::matchesGolden(frame().getBackBuffer()->getSurface(), "plugin", "editor_about",
                                      kxtest::meanBelow(0.5)));
}

} // namespace
