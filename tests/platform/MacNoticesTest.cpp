/*
 * Checks what user notifications return and record while a recorder is in place of a real screen.
 * Each recorder serves for its scope and answers questions by its policy, and what was shown is
 * read back from it. Responses start at 99 so that one left unwritten can be seen.
 */
#include "CFUserNotification.h"
#include "KxNoticeRecorder.h"

#include <gtest/gtest.h>

TEST(Notices, AreRecordedWithTitleTextAndButtons) {
    kxtest::NoticeRecorder rec;
    EXPECT_EQ(CFUserNotificationDisplayNotice(0, kCFUserNotificationNoteAlertLevel, "Title", "Text", "OK"), 0);
    auto n = rec.notices();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].title, "Title");
    EXPECT_EQ(n[0].text, "Text");
    EXPECT_EQ(n[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(n[0].waits);
    EXPECT_EQ(n[0].level, kCFUserNotificationNoteAlertLevel);
}

TEST(Notices, UnansweredQuestionGetsTheAlternateButton) {
    // With no policy given the question gets its second button, here "No", so a deletion is not
    // agreed to by default.
    kxtest::NoticeRecorder rec;
    unsigned long response = 99;
    EXPECT_EQ(CFUserNotificationDisplayAlert(0, 1, "T", "Delete?", "Yes", "No", nullptr, &response), 0);
    EXPECT_EQ(response, kCFUserNotificationAlternateResponse);
}

TEST(Notices, PolicyAnswersAndCanRefuseToShow) {
    {
        kxtest::NoticeRecorder rec(macos::NoticeAnswer::Default);
        unsigned long response = 99;
        EXPECT_EQ(CFUserNotificationDisplayAlert(0, 1, "T", "Q", "OK", "Cancel", nullptr, &response), 0);
        EXPECT_EQ(response, kCFUserNotificationDefaultResponse);
    }
    kxtest::NoticeRecorder rec(macos::NoticeAnswer::CannotShow);
    unsigned long response = 99;
    EXPECT_EQ(CFUserNotificationDisplayAlert(0, 1, "T", "Q", "OK", "Cancel", nullptr, &response), -1);
    EXPECT_EQ(response, 99u);
    EXPECT_TRUE(rec.texts().empty());
}

TEST(Notices, TextThatIsNotUtf8CannotBeShown) {
    kxtest::NoticeRecorder rec(macos::NoticeAnswer::Default);
    unsigned long response = 99;
    // 0xC3 must be followed by a continuation byte, which 0x28 is not, and 0xFF never occurs in
    // UTF-8. Neither refused text is recorded.
    EXPECT_EQ(CFUserNotificationDisplayAlert(0, 1, "T", "bad \xC3\x28 text", "OK", "Cancel", nullptr, &response), -1);
    EXPECT_EQ(CFUserNotificationDisplayNotice(0, 1, "T", "\xFF", "OK"), -1);
    EXPECT_EQ(CFUserNotificationDisplayNotice(0, 1, "T", "caf\xC3\xA9", "OK"), 0);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"caf\xC3\xA9"});
}
