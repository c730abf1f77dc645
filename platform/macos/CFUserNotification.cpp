/*
 * Answers message boxes without a screen and keeps a record of them. Both display calls fill a
 * Notice, check their texts as UTF-8 and hand it to present, which picks an answer, echoes a shown
 * box and appends it to the records. Policy, records and echo switch share one mutex, which is not
 * held while a policy runs or a line is printed.
 */
#include "CFUserNotification.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace macos {
namespace {

struct NoticeState {
    std::mutex mutex;
    NoticePolicy policy;
    std::vector<Notice> records;
    bool echo = true;
};

NoticeState& state() {
    static NoticeState s;
    return s;
}

bool validUtf8(const char* s) {
    // A null text counts as valid, since a box may lack a header, a message or some buttons.
    if (s == nullptr) return true;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p != 0) {
        unsigned char c = *p;
        int extra = 0;
        unsigned long cp = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (*p & 0x3F);
        }
        // Indexed by the number of continuation bytes: C0 80 has one and decodes to 0, below 0x80,
        // so it is refused as overlong.
        static const unsigned long minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    return true;
}

// Returns false when the box cannot be shown.
bool present(Notice& notice, bool convertible) {
    NoticePolicy policy;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Copied so that the policy runs unlocked: it may show boxes itself, which takes this
        // mutex again, and another thread may replace it meanwhile.
        policy = state().policy;
    }
    NoticeAnswer answer = NoticeAnswer::Safe;
    if (!convertible) {
        // Text that is not valid UTF-8 settles the answer without asking the policy; the box is
        // still recorded, as not shown.
        answer = NoticeAnswer::CannotShow;
    } else if (policy) {
        answer = policy(notice);
    }
    notice.shown = answer != NoticeAnswer::CannotShow;
    switch (answer) {
    case NoticeAnswer::Default: notice.response = kCFUserNotificationDefaultResponse; break;
    case NoticeAnswer::Alternate: notice.response = kCFUserNotificationAlternateResponse; break;
    case NoticeAnswer::Other: notice.response = kCFUserNotificationOtherResponse; break;
    case NoticeAnswer::Cancel: notice.response = kCFUserNotificationCancelResponse; break;
    case NoticeAnswer::Safe:
        // A question with two or more buttons gets the alternate response (1), one with fewer gets
        // cancel (3), and a notice gets the default (0).
        notice.response = notice.waits ? (notice.buttons.size() > 1 ? kCFUserNotificationAlternateResponse
                                                                     : kCFUserNotificationCancelResponse)
                                       : kCFUserNotificationDefaultResponse;
        break;
    case NoticeAnswer::CannotShow: notice.response = kCFUserNotificationCancelResponse; break;
    }
    if (notice.shown) {
        // Called before the lock below is taken, because echoDialog locks the same mutex and it is
        // not recursive.
        echoDialog(notice.waits ? "question" : "notice", notice.title, notice.text);
    }
    std::lock_guard<std::mutex> lock(state().mutex);
    // Recorded once the answer is known, so boxes that a policy shows while deciding come before
    // the box it was asked about.
    state().records.push_back(notice);
    return notice.shown;
}

void addButton(Notice& n, const char* b) {
    // Null buttons leave no gap, so the size counts just the buttons given.
    if (b != nullptr) n.buttons.emplace_back(b);
}

} // namespace

void setNoticePolicy(NoticePolicy policy) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().policy = std::move(policy);
}

std::vector<Notice> recordedNotices() {
    // The records are returned as a copy, made under the lock, so the caller can walk them while
    // other threads add boxes.
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().records;
}

void clearRecordedNotices() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().records.clear();
}

void setNoticeEcho(bool on) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().echo = on;
}

void echoDialog(const char* kind, const std::string& title, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (!state().echo) return;
    }
    std::fprintf(stderr, "[%s] %s: %s\n", kind, title.c_str(), text.c_str());
}

} // namespace macos

int CFUserNotificationDisplayNotice(double, unsigned long flags, const char* header, const char* message,
                                    const char* defaultButton) {
    macos::Notice n;
    n.title = header != nullptr ? header : "";
    n.text = message != nullptr ? message : "";
    macos::addButton(n, defaultButton);
    // The low two bits hold the alert level, 0 to 3; higher flag bits are dropped.
    n.level = flags & 3;
    bool convertible = macos::validUtf8(header) && macos::validUtf8(message) && macos::validUtf8(defaultButton);
    return macos::present(n, convertible) ? 0 : -1;
}

int CFUserNotificationDisplayAlert(double, unsigned long flags, const char* header, const char* message,
                                   const char* defaultButton, const char* alternateButton, const char* otherButton,
                                   unsigned long* responseFlags) {
    macos::Notice n;
    n.title = header != nullptr ? header : "";
    n.text = message != nullptr ? message : "";
    macos::addButton(n, defaultButton);
    macos::addButton(n, alternateButton);
    macos::addButton(n, otherButton);
    n.waits = true;
    n.level = flags & 3;
    bool convertible = macos::validUtf8(header) && macos::validUtf8(message) && macos::validUtf8(defaultButton) &&
                       macos::validUtf8(alternateButton) && macos::validUtf8(otherButton);
    // Returns before the store below, so the caller's response stays untouched when the box was
    // not shown.
    if (!macos::present(n, convertible)) return -1;
    if (responseFlags != nullptr) *responseFlags = n.response;
    return 0;
}
