/*
 * Checks the answers that need no wrapper instance. Each call takes an opcode, a pointer and a
 * flag, and returns a number. A zero can be a real answer or no answer at all, so the tests read
 * the flag together with the result.
 */
#include "KxAAXHostAnswers.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(KxAAXHostAnswers, VersionVendorAndProductAreFixed) {
    bool handled = false;
    EXPECT_EQ(KxAAXHostAnswers::answer(audioMasterVersion, nullptr, handled), 2);
    EXPECT_TRUE(handled);
    char text[72];
    // The fill makes stray writes visible: "Avid" takes indexes 0 to 3 and its zero index 4, so
    // index 5 must still hold an x.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(KxAAXHostAnswers::answer(audioMasterGetVendorString, text, handled), 1);
    EXPECT_STREQ(text, "Avid");
    EXPECT_EQ(text[5], 'x'); // the text and its zero only
    EXPECT_EQ(KxAAXHostAnswers::answer(audioMasterGetProductString, text, handled), 1);
    EXPECT_STREQ(text, "Pro Tools");
    EXPECT_EQ(KxAAXHostAnswers::answer(audioMasterGetVendorString, nullptr, handled), 0);
    EXPECT_TRUE(handled);
}

TEST(KxAAXHostAnswers, CanDoKnowsExactlyThreeTexts) {
    struct Case {
        const char* text;
        VstIntPtr expected;
    };
    // The near misses would pass a comparison by prefix or without regard to case.
    const Case cases[] = {{"sendVstMidiEvent", 1},  {"receiveVstMidiEvent", 1}, {"sizeWindow", 1},
                          {"sizeWindowNow", 0},     {"sizewindow", 0},          {"", 0},
                          {"receiveVstEvents", 0}};
    for (const Case& c : cases) {
        bool handled = false;
        std::string copy = c.text;
        EXPECT_EQ(KxAAXHostAnswers::answer(audioMasterCanDo, copy.data(), handled), c.expected) << c.text;
        EXPECT_TRUE(handled);
    }
    bool handled = false;
    EXPECT_EQ(KxAAXHostAnswers::answer(audioMasterCanDo, nullptr, handled), 0);
}

TEST(KxAAXHostAnswers, OtherOpcodesAreLeftToTheInstance) {
    for (VstInt32 opcode : {0, 6, 7, 8, 15, 16, 35, 42, 43, 44, 45, 1234567}) {
        // Starts true, so the check below proves that answer() clears the flag.
        bool handled = true;
        EXPECT_EQ(KxAAXHostAnswers::answer(opcode, nullptr, handled), 0);
        EXPECT_FALSE(handled) << opcode;
    }
}
