// Notices: the system's titled message boxes with one to three buttons. This
// stand-in prints each box to standard error and records it; questions are
// answered by a policy that tests set. Without a policy a question gets its
// alternate button, which the system's questions use for the choice that
// destroys nothing (Cancel, No).
#pragma once

#include <functional>
#include <string>
#include <vector>

enum : unsigned long {
    kCFUserNotificationStopAlertLevel = 0,
    kCFUserNotificationNoteAlertLevel = 1,
    kCFUserNotificationCautionAlertLevel = 2,
    kCFUserNotificationPlainAlertLevel = 3,
};

enum : unsigned long {
    kCFUserNotificationDefaultResponse = 0,
    kCFUserNotificationAlternateResponse = 1,
    kCFUserNotificationOtherResponse = 2,
    kCFUserNotificationCancelResponse = 3,
};

// [any thread] Shows a box that does not wait. 0 when shown; -1 when it cannot
// be shown (a text that is not valid UTF-8, or the policy says so).
int CFUserNotificationDisplayNotice(double timeout, unsigned long flags, const char* header, const char* message,
                                    const char* defaultButton);

// [any thread] Shows a question and waits for the answer, stored in
// *responseFlags (one of the responses above). 0 when answered; -1 when the box
// cannot be shown (*responseFlags is then left as it was).
int CFUserNotificationDisplayAlert(double timeout, unsigned long flags, const char* header, const char* message,
                                   const char* defaultButton, const char* alternateButton, const char* otherButton,
                                   unsigned long* responseFlags);

namespace macos {

struct Notice {
    std::string title;
    std::string text;
    std::vector<std::string> buttons; // default, then alternate, then other
    bool waits = false;
    unsigned long level = 0;
    bool shown = false;
    unsigned long response = kCFUserNotificationDefaultResponse;
};

enum class NoticeAnswer { Default, Alternate, Other, Cancel, Safe, CannotShow };

// Called for every box (also for notices, whose answer only matters when it is
// CannotShow), outside any lock, so a policy may show boxes itself.
using NoticePolicy = std::function<NoticeAnswer(const Notice&)>;

// [any thread] An empty policy restores the default: the safe answer.
void setNoticePolicy(NoticePolicy policy);
// [any thread] Every box asked for so far, shown or not, in order.
std::vector<Notice> recordedNotices();
void clearRecordedNotices();
// [any thread] False stops the printing to standard error.
void setNoticeEcho(bool on);
// [any thread] Prints another of the system's dialogs to standard error as the boxes are
// printed, "[KIND] TITLE: TEXT", a line of its own, unless the printing is stopped.
void echoDialog(const char* kind, const std::string& title, const std::string& text);

} // namespace macos
