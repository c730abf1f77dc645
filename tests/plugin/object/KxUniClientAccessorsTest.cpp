/*
 * These tests check what the client answers to a host: parameter names, values, displays, edit
 * notifications, output pins, capabilities and a few queries passed on to the editor. The fixture
 * supplies the client and a host that logs the calls it receives and can be given answers to
 * return. Parameter queries depend on the index lying in the 117-slot host table. The last test
 * opens and closes the editor window, because the about screen exists only while it is open.
 */
#include "KxUniClientFixture.h"

#include "KxUniClientEditor.h"
#include "CBitmap.h"
#include "KxFrame.h"
#include "KxViewContainer.h"

#include <cstring>
#include <string>

namespace
{
using kxtest::UniClientTest;

std::string nameOf(KxUniClient& c, int index)
{
    // Filled with x beforehand, so a name written without its terminator comes back with extra
    // letters instead of looking right by luck.
    char text[KxUniClient::kNameBufferSize];
    std::memset(text, 'x', sizeof text);
    c.getParameterName(index, text);
    return text;
}

std::string displayOf(KxUniClient& c, int index)
{
    char text[KxUniClient::kDisplayBufferSize];
    c.getParameterDisplay(index, text);
    return text;
}

TEST_F(UniClientTest, NamesHostParametersExactlyWithTheirTrailingBlanks)
{
    const struct
    {
        int index;
        const char* name;
    } cases[] = {
        {0, "PatternKeys"}, {1, "masterlevel"},   {2, "XloopSize"},     {37, "StutterAttack"},
        {47, "FilterAttack"}, {73, "XloopSmoothA"}, {101, "GlobalWet"}, {104, "Bypass Scratchlo "},
        {108, "Bypass Tonaldela "}, {116, "Swing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(*client, c.index), c.name) << c.index;
}

TEST_F(UniClientTest, EveryIndexOutsideTheHostTableIsOutOfRange)
{
    // 130 and 520 are paramIds of existing records, yet they are refused: the limit is the host
    // table, not whether a record exists.
    for (int index : {-1000, -1, 117, 130, 520, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(client->getParameter(index), 0.0f);
        EXPECT_EQ(nameOf(*client, index), "empty");
        EXPECT_EQ(displayOf(*client, index), "empty");
        char label[KxUniClient::kNameBufferSize];
        client->getParameterLabel(index, label);
        EXPECT_STREQ(label, "empty");
        VstParameterProperties p{};
        // The call reports failure but must still overwrite the struct, so the flags start at an
        // odd value.
        p.flags = 77;
        EXPECT_FALSE(client->getParameterProperties(index, &p));
        EXPECT_STREQ(p.label, "empty");
        EXPECT_EQ(p.flags, 0);
        // Empties the log, so the check after the three edit calls sees nothing but what they
        // sent.
        host.clear();
        EXPECT_FALSE(client->beginEdit(index));
        EXPECT_FALSE(client->endEdit(index));
        client->setParameterAutomated(index, 0.25f);
        EXPECT_TRUE(host.calls().empty());
    }
}

TEST_F(UniClientTest, DisplaysTheValueAndAnEmptyLabel)
{
    // The display has six decimals followed by a blank.
    EXPECT_EQ(displayOf(*client, 1), "0.504750 ");
    client->setParameter(2, 0.5f);
    EXPECT_EQ(displayOf(*client, 2), "0.500000 ");
    char label[KxUniClient::kNameBufferSize] = "x";
    client->getParameterLabel(2, label);
    EXPECT_STREQ(label, "");
}

TEST_F(UniClientTest, ADisplayOfTheLargestValueStaysInsideTheBuffer)
{
    // The longest text comes from the most negative float: a minus sign, 39 digits, the point, 6
    // decimals and the blank make 1 + 39 + 1 + 6 + 1 = 48 characters.
    client->setParameter(2, -3.4028235e38f);
    // The eight extra bytes act as a guard area. They must still hold z after the call, which
    // shows that nothing was written past the stated buffer size.
    char text[KxUniClient::kDisplayBufferSize + 8];
    std::memset(text, 'z', sizeof text);
    client->getParameterDisplay(2, text);
    EXPECT_EQ(std::strlen(text), 48u);
    EXPECT_EQ(std::string(text).substr(0, 11), "-3402823466");
    for (std::size_t i = KxUniClient::kDisplayBufferSize; i < sizeof text; ++i)
        EXPECT_EQ(text[i], 'z');
}

TEST_F(UniClientTest, PatternKeysReadsTheThirdFloatOfItsMouseArea)
{
    // Parameter 0 is bound to an object rather than a float, so the client has to read and write
    // this array element instead.
    client->patternKeysValues[2] = 0.375f;
    EXPECT_EQ(client->getParameter(0), 0.375f);
    client->setParameter(0, 0.25f);
    EXPECT_EQ(client->patternKeysValues[2], 0.25f);
    EXPECT_EQ(client->getParameter(0), 0.25f);
}

TEST_F(UniClientTest, LaneSwitchesAreSwitchesForTheHostAndLevelsAreNot)
{
    for (int index = 0; index < 117; ++index) {
        VstParameterProperties p{};
        ASSERT_TRUE(client->getParameterProperties(index, &p));
        EXPECT_EQ(std::string(p.label), nameOf(*client, index));
        // Indices 102 to 115 are fourteen switches. The neighbours 101 and 116 are continuous
        // values and must report no flag.
        const bool laneSwitch = index >= 102 && index <= 115;
        EXPECT_EQ(p.flags, laneSwitch ? kVstParameterIsSwitch : 0) << index;
        EXPECT_EQ(p.reserved, 0);
    }
}

TEST_F(UniClientTest, AutomationSetsTheValueAndTellsTheHost)
{
    host.clear();
    client->setParameterAutomated(67, 0.25f);
    EXPECT_EQ(client->getParameter(67), 0.25f);
    // One logged call in total: the new value is stored and reported to the host once.
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_TRUE(kxtest::isCall(host.calls()[0], audioMasterAutomate, 67, 0, 0.25f));

    host.clear();
    // beginEdit and endEdit return the host's answer. The second call still reaches the host, but
    // gets no positive answer and returns false.
    host.setAnswer(audioMasterBeginEdit, 1);
    EXPECT_TRUE(client->beginEdit(116));
    EXPECT_FALSE(client->endEdit(0));
    ASSERT_EQ(host.calls().size(), 2u);
    EXPECT_TRUE(kxtest::isCall(host.calls()[0], audioMasterBeginEdit, 116));
    EXPECT_TRUE(kxtest::isCall(host.calls()[1], audioMasterEndEdit, 0));
}

TEST_F(UniClientTest, DescribesOneStereoOutputPairAndNoInputs)
{
    VstPinProperties p{};
    ASSERT_TRUE(client->getOutputProperties(0, &p));
    EXPECT_STREQ(p.label, "Zelvatrem 1-2");
    EXPECT_EQ(p.flags, kVstPinIsActive | kVstPinIsStereo);
    // Both pins belong to the stereo pair, with the label of the pair on the first and a label for
    // the single channel on the second.
    ASSERT_TRUE(client->getOutputProperties(1, &p));
    EXPECT_STREQ(p.label, "Zelvatrem 2");
    // Zeroed first, so an empty label after the refused calls shows that they left the struct
    // alone.
    VstPinProperties untouched{};
    EXPECT_FALSE(client->getOutputProperties(2, &untouched));
    EXPECT_FALSE(client->getOutputProperties(-1, &untouched));
    EXPECT_STREQ(untouched.label, "");
    EXPECT_FALSE(client->getInputProperties(0, &p));
}

TEST_F(UniClientTest, TellsItsIdentity)
{
    char text[32];
    EXPECT_TRUE(client->getEffectName(text));
    EXPECT_STREQ(text, "Zelvatrem");
    EXPECT_TRUE(client->getProductString(text));
    EXPECT_STREQ(text, "Zelvatrem");
    EXPECT_TRUE(client->getVendorString(text));
    EXPECT_STREQ(text, "Quintavelle");
    EXPECT_EQ(client->getVendorVersion(), 1048);
    // Hands out the address of the client's own member, not a copy, so changes made through it
    // reach the client.
    EXPECT_EQ(client->getSysInfo(), &client->systemInfo);
    EXPECT_EQ(client->Kx_notify(kKxNotifyStateRestored), 0);
}

TEST_F(UniClientTest, AnswersCanDoByExactText)
{
    // Three answers are possible: 1 for yes, 0 for a known feature that is refused, and -1 for an
    // unknown text. A trailing blank or different case makes a text unknown.
    const struct
    {
        const char* text;
        VstInt32 answer;
    } cases[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"sendVstMidiEvent", 0},
        {"sendVstEvent", 0},     {"receiveVstTimeInfo", 1},  {"hasAboutScreen", 0},
        {"receiveVstTimeInfo ", -1}, {"receivevsttimeinfo", -1}, {"", -1}, {"bypass", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client->canDo(c.text), c.answer) << c.text;
}

TEST_F(UniClientTest, HandsTheContentScaleOfPreSonusHostsToTheEditor)
{
    const VstInt32 pres = kVstFourCC('P', 'r', 'e', 'S');
    const VstIntPtr aecs = kVstFourCC('A', 'e', 'C', 's');
    // The first code matches but the second does not, so 3.0 must be ignored. The scale changes
    // when both match; the return value is 0 either way.
    EXPECT_EQ(client->vendorSpecific(pres, 0, nullptr, 3.0f), 0);
    EXPECT_EQ(client->editor()->contentScale, 1.0f);
    EXPECT_EQ(client->vendorSpecific(pres, aecs, nullptr, 2.0f), 0);
    EXPECT_EQ(client->editor()->contentScale, 2.0f);
}

TEST_F(UniClientTest, ReadsTheEditorsKeysAndFlags)
{
    KxUniClientEditor& editor = *client->editor();
    // Word 1 starts at key 32, so bit 8 stands for key 32 + 8 = 40.
    editor.setMaskWord(1, 1u << 8);
    EXPECT_TRUE(client->getVisibleKeyMaskBit(40));
    EXPECT_FALSE(client->getVisibleKeyMaskBit(41));
    EXPECT_FALSE(client->getVisibleKeyMaskBit(-1));
    EXPECT_FALSE(client->getVisibleKeyMaskBit(128));
    EXPECT_FALSE(client->grabsAllKeys());
    editor.grabAllKeysFlag = true;
    EXPECT_TRUE(client->grabsAllKeys());

    // The about hook acts only while the window is open: it shows the about screen.
    client->openAbout();
    // With the window closed there is no about view, and the call must get by without one.
    EXPECT_EQ(editor.aboutView, nullptr);
    // The folder is set on the class, not on one object, so it would outlast this test; that is
    // why it is set again at the end.
    CBitmap::setResourceFolder(KX_SKIN_FOLDER);
    editor.open(nullptr, nullptr);
    ASSERT_NE(editor.aboutView, nullptr);
    EXPECT_FALSE(editor.aboutView->isVisible());
    client->openAbout();
    EXPECT_TRUE(editor.aboutView->isVisible());
    EXPECT_EQ(editor.kxFrame->modalControl, editor.aboutView);
    editor.close();
    EXPECT_EQ(editor.aboutView, nullptr);
    // Closing has removed the view, so the hook is back in the situation before the first open and
    // must again do nothing.
    client->openAbout();
    CBitmap::setResourceFolder("");
}
} // namespace
