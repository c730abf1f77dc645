/*
 * Redirects standard error into a temporary file while a catcher lives, and sorts the caught lines
 * when the catch ends. The constructor swaps the descriptor; finish() puts it back, then reads the
 * file line by line, gathering the notices' texts, handing chooser lines to a caller that wants
 * them and writing the rest on. A null mCaught marks a catch that never began or is already over,
 * so finish() works once and the destructor's call after it does nothing.
 */
#include "HsNotices.h"

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <optional>

namespace hostsim {
namespace {

constexpr const char* kNoticeStart = "[notice] ";
constexpr const char* kChooserStart = "[file chooser] ";
constexpr const char* kChooserEnd = ", answered Cancel";

// A file chooser's line: its title and what it asked for; nothing for any other line.
std::optional<HsChooser> chooserOf(const std::string& line) {
    const std::size_t start = std::strlen(kChooserStart), end = std::strlen(kChooserEnd);
    // The length test keeps start and end from overlapping, so the subtraction below cannot wrap
    // round.
    if (line.rfind(kChooserStart, 0) != 0 || line.size() < start + end ||
        line.compare(line.size() - end, end, kChooserEnd) != 0) {
        return std::nullopt;
    }
    const std::string said = line.substr(start, line.size() - start - end);
    // Split at the last ": ", since a title may hold one itself: "Open: kit: save" gives "Open:
    // kit" and "save".
    const std::size_t colon = said.rfind(": ");
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    return HsChooser{said.substr(0, colon), said.substr(colon + 2)};
}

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
    // A null file leaves mSaved at -1, so fileno is not reached with it.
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

std::string HsNoticeCatcher::finish(bool passOn, std::vector<HsChooser>* choosers) {
    if (mCaught == nullptr) {
        return {};
    }
    std::cerr.flush();
    std::fflush(stderr);
    // Restored before the reading, so that the fputs below reach the real standard error and not
    // the file being read.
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
        const std::optional<HsChooser> chooser = choosers != nullptr ? chooserOf(line) : std::nullopt;
        if (chooser) {
            choosers->push_back(*chooser);
        }
        const bool notice = line.rfind(kNoticeStart, 0) == 0;
        if (notice) {
            // TITLE: TEXT, the title being the application's name.
            const std::size_t colon = line.find(": ");
            const std::string text = withoutBlanks(
                colon == std::string::npos ? line.substr(std::strlen(kNoticeStart)) : line.substr(colon + 2));
            notices += (notices.empty() || text.empty() ? "" : "; ") + text;
        }
        // An unfinished last line goes on without a newline; blank lines are kept.
        if (!chooser && (!notice || passOn) && (!line.empty() || c == '\n')) {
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
