/*
 * Puts text into system alerts titled with the application name. The questions go through ask,
 * which waits for the answer and reduces it to true or false, while MBREAKT hands over a notice
 * and returns. The printf variants first write into a stack buffer of their own and pass the
 * finished text on, so a percent sign in an argument is not read as a format again.
 */
#include "KxMessageBox.h"

#include "CFUserNotification.h"
#include "KxLIB.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr size_t kFormatBuffer = 8192;

std::atomic<bool> reEntrance{false};

bool ask(const char* text, const char* yes, const char* no) {
    std::string title = KxLIB::getApplicationName();
    // Starts as the cancel answer, so a call that writes no response counts as a no.
    unsigned long response = kCFUserNotificationCancelResponse;
    int err = CFUserNotificationDisplayAlert(0, kCFUserNotificationNoteAlertLevel, title.c_str(),
                                             text != nullptr ? text : "", yes, no, nullptr, &response);
    return err == 0 && response == kCFUserNotificationDefaultResponse;
}

// Formats into the fixed-size buffer (longer texts are cut at 8191 characters).
KX_PRINTF_FORMAT(2, 0) void formatInto(char (&buffer)[kFormatBuffer], const char* format, va_list args) {
    std::vsnprintf(buffer, sizeof buffer, format, args);
}

} // namespace

void MBREAKT(const char* text) {
    std::string title = KxLIB::getApplicationName();
    CFUserNotificationDisplayNotice(0, kCFUserNotificationNoteAlertLevel, title.c_str(), text != nullptr ? text : "",
                                    "OK");
}

bool MBREAKABORT(const char* text) { return ask(text, "OK", "Cancel"); }

bool MBREAKTYESNO(const char* text) { return ask(text, "Yes", "No"); }

void KxMSGBOX(const char* format, ...) {
    // Setting and testing in one step lets a single thread through; the others return before
    // formatting.
    if (reEntrance.exchange(true)) return;
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    formatInto(buffer, format, args);
    va_end(args);
    MBREAKT(buffer);
    // A return added above this line would leave the flag set and silence later notices.
    reEntrance.store(false);
}

bool KxMSGBOXOKAY(const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    formatInto(buffer, format, args);
    va_end(args);
    return MBREAKABORT(buffer);
}

bool KxMSGBOXYESNO(const char* format, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    formatInto(buffer, format, args);
    va_end(args);
    return MBREAKTYESNO(buffer);
}
