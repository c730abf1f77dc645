// Records the message boxes a test causes and answers its questions. While it
// lives, boxes are not echoed to standard error; on destruction the default
// policy (the answer that destroys nothing) and the echo come back.
//
//   kxtest::NoticeRecorder notices(macos::NoticeAnswer::Default);   // "OK"/"Yes"
//   ...
//   EXPECT_EQ(notices.texts(), std::vector<std::string>{"saving preset to /x failed"});
#pragma once

#include "CFUserNotification.h"

#include <string>
#include <vector>

namespace kxtest {

class NoticeRecorder {
public:
    explicit NoticeRecorder(macos::NoticeAnswer answer = macos::NoticeAnswer::Safe);
    explicit NoticeRecorder(macos::NoticePolicy policy);
    ~NoticeRecorder();
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    std::vector<macos::Notice> notices() const { return macos::recordedNotices(); }
    // The texts of the boxes that were shown, in order.
    std::vector<std::string> texts() const;
};

} // namespace kxtest
