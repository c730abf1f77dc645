/*
 * Drives a plug-in object and its open window with injected mouse events and host MIDI events,
 * then checks the menu and the client's link lists. The tests seed or read controllerLinks
 * directly, open the menu with a press in the frame, let one idle run before looking at it, and
 * pick rows by pixel position. Learning spans two steps: picking the first entry arms
 * learnParameter, and a later controller message, delivered by processEvents and a rendered block,
 * becomes the link. The transport has to outlive the client, so it is attached before the client
 * is built and detached after it is gone.
 */
#include "KxOpenEditorFixture.h"

#include "KxBitmapFactory.h"
#include "KxButton.h"
#include "KxFakeTransport.h"
#include "KxKnob.h"
#include "KxLearnMenus.h"
#include "KxOptionMenu.h"
#include "KxPresetSide.h"
#include "KxSignals.h"

#include <string>
#include <vector>

// The MIDI-learn context menu of the window: which controls open it, what it offers for the
// control it opens over, and what its two entries do to the plug-in object's links.

namespace
{

// Stands in for VstEvents with room for four pointers. midi() casts it to that type, so the order
// and types of the fields must stay those of the SDK struct.
struct EventList
{
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[4] = {};
};

class LearnMenuTest : public kxtest::OpenEditorTest
{
protected:
    void SetUp() override
    {
        // The base SetUp builds the client and opens the window, so the host must have its
        // transport before that call.
        host.setTransport(&transport);
        kxtest::OpenEditorTest::SetUp();
        client->setSampleRate(44100.0f);
        client->resume();
        transport.setPlaying(true);
        // Borrowed from the editor: the pointer is good only while the client and its window
        // exist.
        menu = editor->learnContextMenu;
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override
    {
        // The base class destroys the client here. The transport is taken away afterwards, so a
        // host call made during that destruction still finds it.
        kxtest::OpenEditorTest::TearDown();
        host.setTransport(nullptr);
    }
    // One MIDI message through the host's event list and one 64-frame block.
    void midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    {
        // Zero-initialised, so deltaFrames is 0 and the message falls on the first frame of the
        // block.
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof e;
        // Status bytes such as 0xB0 lie above the range of a signed char; the cast keeps the bit
        // pattern.
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(data1);
        e.midiData[2] = static_cast<char>(data2);
        EventList list;
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&e);
        // The list holds a pointer to the local event, so both stay in scope until the block below
        // has been rendered.
        client->processEvents(reinterpret_cast<VstEvents*>(&list));
        const kxtest::Signal silence(64, 0.0f);
        kxtest::renderThrough(*client, transport, silence, silence, {64});
    }
    std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (int i = 0; i < menu->getNbEntries(); ++i) {
            std::string text;
            menu->getEntry(i, text);
            out.push_back(text);
        }
        return out;
    }
    // Picks row i of the open list with the mouse.
    void pick(int row)
    {
        // A fatal assertion in a helper leaves just the helper: the failure is recorded, but the
        // calling test runs on.
        ASSERT_TRUE(menu->isOpen);
        // Rows are 16 px high and the extra 8 px aim at the middle of one: row 1 is hit 24 px
        // below the top padding.
        const CPoint p(menu->listRect.left + 10, menu->listRect.top + menu->paddingTop + row * 16 + 8);
        click(p);
    }
    // Lists the controllers linked to a parameter in ascending order, whatever the sub-index.
    // Index 128, past the last MIDI controller 127, is the pressure list. A controller with two
    // links to the parameter appears twice.
    static std::vector<int> controllersOf(const KxLinkLists& links, int parameter)
    {
        std::vector<int> out;
        for (int c = 0; c <= 128; ++c)
            for (const intshort& l : links[static_cast<std::size_t>(c)])
                if (l.parameter == parameter)
                    out.push_back(c);
        return out;
    }

    // Destroyed before the base class's host, so the host must have let go of it by then; TearDown
    // sees to that.
    kxtest::FakeTransport transport{44100.0, 120.0};
    KxOptionMenu* menu = nullptr;
};

// Frame coordinates inside the controls with tags 1 and 116.
const CPoint kMasterlevel(697, 484);
const CPoint kSwing(150, 62);

TEST_F(LearnMenuTest, TheMenusAreBuiltAsTheWindowNeedsThem)
{
    EXPECT_EQ(menu->getTag(), 462);
    // Left and right are both 752: the closed menu has no width.
    EXPECT_EQ(menu->getViewSize(), CRect(752, 412, 752, 427));
    EXPECT_EQ(menu->flags, menuHidden);
    EXPECT_EQ(menu->fontSize, 16);
    EXPECT_EQ(menu->getBackground(), KxBitmapFactory::getBmp(1077));
    EXPECT_EQ(menu->rowBitmap, KxBitmapFactory::getBmp(1078));
    EXPECT_EQ(menu->currentRowBitmap, nullptr);
    EXPECT_TRUE(menu->drawListFrame);
    EXPECT_EQ(menu->frameColor, CColor(192, 192, 192, 255));
    EXPECT_EQ(menu->scrollThumbColor, CColor(128, 101, 15, 255));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(menu->visibleKeyMask, editor->visibleKeyMask);
    EXPECT_EQ(menu->visibleKey, 0);
    EXPECT_EQ(menu->prepareCallback, &MonsterMenuPrepare);
    EXPECT_EQ(menu->prepareUserData, editor);
    // Placeholders until the menu opens; the other tests then find the learn and clear texts in
    // their place.
    EXPECT_EQ(entries(), (std::vector<std::string>{"entry", "entry", "entry", "entry"}));
    EXPECT_EQ(editor->control(462), menu);

    KxOptionMenu* dormant = editor->learnMenu;
    ASSERT_NE(dormant, nullptr);
    EXPECT_EQ(dormant->getTag(), 1000000);
    EXPECT_EQ(dormant->getViewSize(), CRect(0, 0, 0, 0));
    EXPECT_EQ(dormant->flags, menuHidden);
    std::string first, second;
    ASSERT_EQ(dormant->getNbEntries(), 2);
    dormant->getEntry(0, first);
    dormant->getEntry(1, second);
    EXPECT_EQ(first, "midi Learn");
    EXPECT_EQ(second, "clear");
    EXPECT_EQ(dormant->getParentView(), &frame());

    // The learnable controls carry it, the others do not.
    for (const int tag : {1, 116, 101})
        EXPECT_EQ(dynamic_cast<KxKnob*>(editor->control(tag))->menu, menu) << tag;
    for (const int tag : {418, 433})
        EXPECT_EQ(dynamic_cast<KxButton*>(editor->control(tag))->menu, menu) << tag;
    for (const int tag : {417, 419, 422, 423, 430, 480})
        EXPECT_EQ(dynamic_cast<KxButton*>(editor->control(tag))->menu, nullptr) << tag;
}

// Controller 74 is linked before 7, yet the label reads CC:7, so the number decides and not the
// order of linking.
TEST_F(LearnMenuTest, TheClearEntryNamesTheLowestControllerAndClearsEveryLink)
{
    client->controllerLinks[74].push_back({1, 0});
    client->controllerLinks[7].push_back({1, 0});
    client->controllerLinks[7].push_back({1, 3}); // another sub-index: not this control's
    const float level = client->masterlevel;
    frame().injectMouseDown(kMasterlevel, kRButton);
    // The press alone is not enough: the tests look for the open list after an idle.
    editor->idle();
    ASSERT_TRUE(menu->isOpen);
    EXPECT_EQ(menu->getAdditionalID(), 1);
    EXPECT_EQ(menu->getAdditionalIDOffset(), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Midi Learn", "Clear (CC:7)"}));
    EXPECT_EQ(client->masterlevel, level);
    pick(1);
    EXPECT_TRUE(client->controllerLinks[74].empty());
    // Two links stood on controller 7. {1, 0} is gone and {1, 3} stays, because clearing matches
    // the sub-index as well as the parameter. The size is asserted before element 0 is read.
    ASSERT_EQ(client->controllerLinks[7].size(), 1u);
    EXPECT_EQ(client->controllerLinks[7][0].subIndex, 3);
    EXPECT_EQ(client->masterlevel, level);
}

// Pressure has no controller number to show, so the label carries no "(CC:n)".
TEST_F(LearnMenuTest, APressureLinkReadsClearAndClearRemovesIt)
{
    client->controllerLinks[kPressureLinks].push_back({116, 0});
    frame().injectMouseDown(kSwing, kRButton);
    editor->idle();
    EXPECT_EQ(entries(), (std::vector<std::string>{"Midi Learn", "Clear"}));
    pick(1);
    EXPECT_TRUE(client->controllerLinks[kPressureLinks].empty());
}

// The links of parameter 1 go from {20, 128} to {128} on the pick, then to {21, 128} with the
// first controller message. Unlike Clear, learning leaves the pressure link in place.
TEST_F(LearnMenuTest, MidiLearnRemovesTheControllerLinksAtOnceAndLinksTheNextControllerOnly)
{
    client->controllerLinks[20].push_back({1, 0});
    client->controllerLinks[kPressureLinks].push_back({1, 0});
    const int changes = client->presetSide->linkChanges.load();
    frame().injectMouseDown(kMasterlevel, kRButton);
    editor->idle();
    pick(0);
    EXPECT_TRUE(client->controllerLinks[20].empty());
    EXPECT_EQ(controllersOf(client->controllerLinks, 1), (std::vector<int>{128}));
    EXPECT_EQ(client->presetSide->linkChanges.load(), changes + 1);
    EXPECT_EQ(client->learnParameter.load(), 1);
    EXPECT_EQ(client->learnSubIndex.load(), 0);
    // 0xB0 is a control change on the first channel. Controller 21 takes the link and ends the
    // learn, so 22 finds nothing armed.
    midi(0xB0, 21, 64);
    midi(0xB0, 22, 64);
    EXPECT_EQ(controllersOf(client->controllerLinks, 1), (std::vector<int>{21, 128}));
    // -1 means that no learn is armed.
    EXPECT_EQ(client->learnParameter.load(), -1);
}

TEST_F(LearnMenuTest, RightAndControlClicksOpenItOverEachLearnableControlOnly)
{
    struct Case
    {
        CPoint at;
        long buttons;
        long id;
    };
    const Case cases[] = {{kMasterlevel, kRButton, 1}, {kSwing, kLButton | kApple, 116},
                          {CPoint(275, 28), kRButton, 418}, {CPoint(695, 61), kLButton | kApple, 433}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Read before the press, to show that the gesture that opens the menu leaves the control's
        // value alone.
        const float value = editor->control(static_cast<int>(c.id))->getValue();
        frame().injectMouseDown(c.at, c.buttons);
        frame().injectMouseUp(c.at, 0);
        editor->idle();
        ASSERT_TRUE(menu->isOpen);
        EXPECT_EQ(menu->getAdditionalID(), c.id);
        EXPECT_EQ(editor->control(static_cast<int>(c.id))->getValue(), value);
        // Closed, with an idle to settle it, so that the next case cannot pass on a list left open
        // by this one.
        menu->close();
        editor->idle();
    }
    // A right click on a button outside the learnable set opens nothing.
    frame().injectMouseDown(CPoint(329, 61), kRButton);
    editor->idle();
    EXPECT_FALSE(menu->isOpen);
    // A left click on a knob never opens it.
    click(kMasterlevel);
    EXPECT_FALSE(menu->isOpen);
}

TEST_F(LearnMenuTest, TheRoutingNeverRedrawsTheMenu)
{
    // Sets by hand the target that opening the menu over a control would give it.
    menu->setAdditionalID(1);
    menu->setAdditionalIDOffset(0);
    for (const float v : {0.0f, 1.0f, 2.0f}) {
        menu->setDirty(false);
        menu->setValue(v);
        // Cleared again after setValue, so a dirty flag found below can come only from
        // valueChanged.
        menu->setDirty(false);
        editor->valueChanged(menu);
        EXPECT_FALSE(menu->isDirty()) << v;
    }
    // Clear (1) and an unknown value (2) leave the learn that 0 armed.
    EXPECT_EQ(client->learnParameter.load(), 1);
}

} // namespace
