#include "HsNotices.h"

#include <unistd.h>

#include <cstring>
#include <iostream>

namespace hostsim {
namespace {

constexpr const char* kNoticeStart = "[notice] ";

std::string withoutBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

HsNoticeCatcher::HsNoticeCatcher() {
    std::cerr.flush();
    std::fflush(stderr);
    mCaught = std::tmpfile();
    mSaved = mCaught != nullptr ? dup(STDERR_FILENO) : -1;
    if (mSaved < 0 || dup2(fileno(mCaught), STDERR_FILENO) < 0) {
        if (mSaved >= 0) {
            close(mSaved);
            mSaved = -1;
        }
        if (mCaught != nullptr) {
            std::fclose(mCaught);
            mCaught = nullptr;
        }
    }
}

HsNoticeCatcher::~HsNoticeCatcher() { finish(true); }

std::string HsNoticeCatcher::finish(bool passOn) {
    if (mCaught == nullptr) {
        return {};
    }
    std::cerr.flush();
    std::fflush(stderr);
    dup2(mSaved, STDERR_FILENO);
    close(mSaved);
    mSaved = -1;
    std::rewind(mCaught);
    std::string notices, line;
    for (int c = std::fgetc(mCaught);; c = std::fgetc(mCaught)) {
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        const bool notice = line.rfind(kNoticeStart, 0) == 0;
        if (notice) {
            // TITLE: TEXT, the title being the application's name.
            const std::size_t colon = line.find(": ");
            const std::string text = withoutBlanks(
                colon == std::string::npos ? line.substr(std::strlen(kNoticeStart)) : line.substr(colon + 2));
            notices += (notices.empty() || text.empty() ? "" : "; ") + text;
        }
        if ((!notice || passOn) && (!line.empty() || c == '\n')) {
            std::fputs((line + (c == '\n' ? "\n" : "")).c_str(), stderr);
        }
        line.clear();
        if (c == EOF) {
            break;
        }
    }
    std::fflush(stderr);
    std::fclose(mCaught);
    mCaught = nullptr;
    return notices;
}

} // namespace hostsim
