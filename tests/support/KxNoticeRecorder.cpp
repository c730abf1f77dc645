/*
 * Routes message boxes through one policy and one list while a recorder lives; that state sits
 * outside the object, so two recorders must not be alive at once.
 */
#include "KxNoticeRecorder.h"

#include <utility>

namespace kxtest {

NoticeRecorder::NoticeRecorder(macos::NoticeAnswer answer)
    : NoticeRecorder(macos::NoticePolicy([answer](const macos::Notice&) { return answer; })) {}

NoticeRecorder::NoticeRecorder(macos::NoticePolicy policy) {
    // Otherwise texts() would also return boxes shown before this recorder.
    macos::clearRecordedNotices();
    macos::setNoticeEcho(false);
    macos::setNoticePolicy(std::move(policy));
}

NoticeRecorder::~NoticeRecorder() {
    macos::setNoticePolicy(nullptr);
    macos::setNoticeEcho(true);
    macos::clearRecordedNotices();
}

std::vector<std::string> NoticeRecorder::texts() const {
    std::vector<std::string> out;
    for (const macos::Notice& n : macos::recordedNotices()) {
        if (n.shown) out.push_back(n.text);
    }
    return out;
}

} // namespace kxtest
