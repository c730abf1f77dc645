/*
 * Checks the library's process-wide state, that is its application data, random generator and
 * colour table, together with the message boxes and thread helpers used around it. The fixture
 * sets the application name first, because the box titles are read from that shared state. While a
 * NoticeRecorder lives it receives the boxes, answers them as its constructor was told and keeps
 * their contents for comparison. The state outlasts a single test, so the colour test puts back
 * the entry it changes and the generator tests seed their own state.
 */
#include "KxLIB.h"
#include "KxMessageBox.h"
#include "KxNoticeRecorder.h"
#include "KxThreadHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

class LibraryGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override { KxLIB::setApplicationName("Zelvatrem"); }
};

} // namespace

TEST_F(LibraryGlobalsTest, InitTakesTheApplicationDataQuietly) {
    kxtest::NoticeRecorder notices;
    KxAppData data{"1.0.0.000", 9, "Zelvatrem"};
    KxLIB::init(data, 1, true);
    EXPECT_STREQ(KxLIB::getVersion(), "1.0.0.000");
    EXPECT_EQ(KxLIB::getPresetVersion(), 9);
    EXPECT_STREQ(KxLIB::getApplicationName(), "Zelvatrem");
    const char* before = KxLIB::getApplicationName();
    KxLIB::init(data, 1, true);
    // On two char pointers EXPECT_EQ compares addresses, not text, so a pointer handed out earlier
    // must stay valid after a second init with the same name.
    EXPECT_EQ(KxLIB::getApplicationName(), before) << "the same name is not rewritten";
    EXPECT_TRUE(notices.texts().empty());
    // Both values now differ from the compiled ones, 2 against 1 and false against true, which
    // gives one notice each. The getters below still report the compiled values, so init compares
    // its arguments and does not store them.
    KxLIB::init(data, 2, false);
    EXPECT_EQ(notices.texts(), (std::vector<std::string>{"compiled lib version does not match!",
                                                         "vstgui mismatch compiled 1 , init 0  "}));
    EXPECT_EQ(KxLIB::getCompiledVersion(), 1);
    EXPECT_TRUE(KxLIB::getCompiledVersionVst3());
}

TEST_F(LibraryGlobalsTest, XorshiftStepsAsStated) {
    KxLIB::setShuffleState(1, 2);
    // The result is the sum of the old state, 1 + 2 = 3, scaled by 2^-64. Then s1 moves into s0,
    // and with t = 8388609 the new s1 is t ^ 2 ^ 32 ^ 0 = 8388643.
    EXPECT_EQ(KxLIB::getRandValuexoroshiro(), static_cast<float>(3.0 * 0x1p-64));
    uint64_t s0 = 0, s1 = 0;
    KxLIB::getShuffleState(s0, s1);
    const uint64_t t = 1ull ^ (1ull << 23);
    EXPECT_EQ(s0, 2u);
    EXPECT_EQ(s1, t ^ 2ull ^ (t >> 18) ^ (2ull >> 5));
}

TEST_F(LibraryGlobalsTest, XorshiftNeverReachesOne) {
    // r = 2^64 - 1 rounds to 1.0f; the generator gives the largest float below.
    KxLIB::setShuffleState(~0ull, 0);
    float f = KxLIB::getRandValuexoroshiro();
    EXPECT_LT(f, 1.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(f), 0x3F7FFFFFu);
    // The call above advanced the state, so the extreme sum has to be seeded again for the signed
    // variant.
    KxLIB::setShuffleState(~0ull, 0);
    EXPECT_LT(KxLIB::getRandValue1_1xoroshiro(), 1.0f);
    KxLIB::setShuffleState(12345, 678);
    for (int k = 0; k < 1000; ++k) {
        float v = KxLIB::getRandValue1_1xoroshiro();
        ASSERT_GE(v, -1.0f);
        ASSERT_LT(v, 1.0f);
    }
}

TEST_F(LibraryGlobalsTest, ColourTableAndHelpers) {
    EXPECT_EQ(KxLIB::getKxColor(kKxColour0), (CColor{150, 150, 150, 50}));
    EXPECT_EQ(KxLIB::getKxColor(kKxColour10), (CColor{60, 60, 60, 0}));
    EXPECT_EQ(KxLIB::getKxColor(kKxColour14), (CColor{200, 210, 250, 0}));
    CColor saved = KxLIB::getKxColor(kKxColour5);
    KxLIB::setKxColor(kKxColour5, 1, 2, 3);
    EXPECT_EQ(KxLIB::getKxColor(kKxColour5), (CColor{1, 2, 3, 0}));
    // The table is static and shared with other tests, so the entry must be restored before this
    // one ends.
    KxLIB::setKxColor(kKxColour5, saved);
    EXPECT_EQ(KxLIB::getKxColor(kKxColour5), (CColor{240, 245, 250, 0}));

    CColor c{250, 5, 0, 7};
    colorAdd(c, 10);
    // Channels wrap at 256 and do not saturate: 250 + 10 gives 4. The alpha of 7 is not touched.
    EXPECT_EQ(c, (CColor{4, 15, 10, 7}));
    // The first channel sits in the lowest byte and alpha in the highest, and intToCol must undo
    // exactly this order.
    EXPECT_EQ(colToInt(CColor{1, 2, 3, 4}), 0x04030201);
    EXPECT_EQ(intToCol(0x04030201), (CColor{1, 2, 3, 4}));
    CRect r(10, 20, 0, 5);
    repairRect(r);
    // Left and right (10, 0) are swapped, and so are top and bottom (20, 5), which leaves each
    // pair ascending.
    EXPECT_EQ(r, CRect(0, 5, 10, 20));
    EXPECT_EQ(KxLIB::getApplicationId("Zelvatrem"), 106);
    EXPECT_EQ(KxLIB::getApplicationId("Brambleshot2"), 101);
    // The lookup is case-sensitive, and a name it does not know gives 0.
    EXPECT_EQ(KxLIB::getApplicationId("zelvatrem"), 0);
    EXPECT_EQ(KxLIB::randStart.load(), 64523);
    EXPECT_TRUE(KxLIB::getMultiScroll());
    EXPECT_FALSE(KxLIB::needsOwnTimer());
}

TEST_F(LibraryGlobalsTest, BoxesAreTitledWithTheApplicationName) {
    kxtest::NoticeRecorder notices(macos::NoticeAnswer::Default);
    MBREAKT("plain notice");
    EXPECT_TRUE(MBREAKABORT("go on?"));
    EXPECT_TRUE(MBREAKTYESNO("sure?"));
    KxMSGBOX("\t This is no valid %s format!", KxLIB::getApplicationName());
    auto n = notices.notices();
    ASSERT_EQ(n.size(), 4u);
    for (const auto& box : n) {
        EXPECT_EQ(box.title, "Zelvatrem");
        EXPECT_EQ(box.level, kCFUserNotificationNoteAlertLevel);
    }
    EXPECT_EQ(n[0].buttons, std::vector<std::string>{"OK"});
    // A plain notice does not hold up its caller, as there is no answer to wait for.
    EXPECT_FALSE(n[0].waits);
    EXPECT_EQ(n[1].buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(n[2].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(n[3].text, "\t This is no valid Zelvatrem format!");
}

TEST_F(LibraryGlobalsTest, QuestionsAnswerNoWhenUnansweredOrNotShown) {
    {
        // With no answer configured the questions count as unanswered, which must never be taken
        // as consent to overwrite or delete.
        kxtest::NoticeRecorder safe;
        EXPECT_FALSE(MBREAKABORT("overwrite?"));
        EXPECT_FALSE(MBREAKTYESNO("delete?"));
        EXPECT_FALSE(KxMSGBOXOKAY("overwrite %s?", "x"));
    }
    {
        kxtest::NoticeRecorder hidden(macos::NoticeAnswer::CannotShow);
        EXPECT_FALSE(MBREAKABORT("overwrite?"));
        EXPECT_FALSE(KxMSGBOXYESNO("delete %d?", 3));
    }
    kxtest::NoticeRecorder yes(macos::NoticeAnswer::Default);
    // The byte 0xFF cannot occur in UTF-8, so conversion fails and the answer is no even though
    // this recorder would say yes. The list below confirms that no box was recorded for it.
    EXPECT_FALSE(MBREAKTYESNO("bad \xFF text")) << "a text that cannot be converted is not shown";
    EXPECT_TRUE(KxMSGBOXYESNO("delete %d?", 3));
    EXPECT_EQ(yes.texts(), std::vector<std::string>{"delete 3?"});
}

TEST_F(LibraryGlobalsTest, FormattedNoticeIsDroppedWhileAnotherIsShownAndCut) {
    // The handler runs while the outer box is still up, so its own formatted box arrives nested
    // and is dropped without reaching the recorder.
    kxtest::NoticeRecorder notices([](const macos::Notice&) {
        KxMSGBOX("nested %d", 2);
        return macos::NoticeAnswer::Default;
    });
    KxMSGBOX("outer %d", 1);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"outer 1"});
    std::string huge(9000, 'x');
    KxMSGBOX("%s", huge.c_str());
    ASSERT_EQ(notices.texts().size(), 2u);
    // 9000 characters are cut to 8191. The nested box is dropped this time too, which is why two
    // texts are recorded in total.
    EXPECT_EQ(notices.texts()[1].size(), 8191u);
}

namespace {
struct Worker {
    std::atomic<int> running{0};
    std::atomic<int> runs{0};
};
void work(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    // The run is counted before the flag is cleared, so a worker that has reported itself finished
    // is already in the count.
    w->runs.fetch_add(1);
    KxThreadHelper::setValue(&w->running, 0);
}
} // namespace

TEST(ThreadHelper, StartsWorkersAndJoinsThem) {
    Worker w;
    KxThreadHelper helper;
    for (int k = 0; k < 3; ++k) {
        // The flag is raised before the start, not after it; otherwise a fast worker could clear
        // it first and leave it at 1 for good.
        KxThreadHelper::setValue(&w.running, 1);
        ASSERT_TRUE(helper.startThread(work, &w));
    }
    // The counters are final only after the join. The worker data is declared before the helper
    // and therefore outlives it.
    helper.join();
    EXPECT_EQ(w.runs.load(), 3);
    EXPECT_EQ(w.running.load(), 0);
    EXPECT_FALSE(helper.startThread(nullptr, nullptr));
    int plain = 5;
    setVolatileInt(&plain, 9);
    EXPECT_EQ(plain, 9);
}

TEST(ThreadHelper, ABusyScopeRaisesItsCountForItsLifetimeAndNestedScopesAddUp) {
    std::atomic<std::int32_t> count{3};
    {
        KxBusyScope outer(&count);
        EXPECT_EQ(count.load(), 4);
        {
            KxBusyScope inner(&count);
            // A null counter is accepted and changes nothing, so the count is 3 + 1 + 1 = 5 and
            // not 6.
            KxBusyScope none(nullptr);
            EXPECT_EQ(count.load(), 5);
        }
        EXPECT_EQ(count.load(), 4);
    }
    EXPECT_EQ(count.load(), 3);
}
