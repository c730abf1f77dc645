// Every writer of the library, saving over a file, under each way a disk can refuse
// the new file's bytes: a file-size limit below the new file's size (nothing, a few
// bytes, all but the last byte) and a full disk. The old file must stay byte for
// byte, the failure must be returned (and shown once, by the writer that names what
// it saves), and nothing may be left beside it. Each case runs in a child process,
// so that neither the limit nor the mount touches the test process.
#include "KxChildProcess.h"
#include "KxChunkNKS.h"
#include "KxFileSizeLimit.h"
#include "KxFileio.h"
#include "KxFullDisk.h"
#include "KxMidiFile.h"
#include "KxMidiLinks.h"
#include "KxNewFilePermissions.h"
#include "KxNoticeRecorder.h"
#include "KxReplaceFile.h"
#include "KxSampleData.h"
#include "KxStreamChunk.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kOld = "the old file, which a failed save must leave as it was\n";

struct Writer {
    const char* name;
    // The file the writer writes in the folder it is given.
    const char* target;
    // Saves over folder/target; what the writer reports.
    std::function<bool(const std::string& folder)> save;
    // The notice the writer shows when it fails, if it shows one.
    bool noticed = false;
};

KxLinkLists manyLinks() {
    KxLinkLists links;
    for (size_t c = 0; c < kControllerCount; ++c) links[c] = {{static_cast<short>(c), 0}, {static_cast<short>(c + 200), 1}};
    return links;
}

std::string bytesOf(size_t n) {
    std::string out(n, 0);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i * 7 + 1);
    return out;
}

bool saveSample(const std::string& folder) {
    std::vector<short> left(1500), right(1500);
    for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = static_cast<short>(i * 13);
    KxSampleData sample;
    if (!sample.load(left.data(), right.data(), static_cast<int>(left.size()), 44100.0f)) return false;
    sample.name = "Kick";
    return sample.save(folder.c_str()) == 1;
}

bool saveNks(const std::string& folder) {
    std::string state = bytesOf(3001);
    KxChunkNKS nks(state.data(), static_cast<unsigned>(state.size()), 0x4B785A54);
    nks.soundInfo.name = "Pad";
    return nks.writeNKS((folder + "/sound.nksf").c_str());
}

bool saveMidi(const std::string& folder) {
    KxMidiFile midi(120, 400.0, 480);
    for (int n = 0; n < 300; ++n) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.midiData[0] = static_cast<char>(0x90 | (n % 4));
        e.midiData[1] = static_cast<char>(36 + n % 48);
        e.midiData[2] = 100;
        midi.addEvent(&e, n * 0.5);
    }
    midi.finishNoteOn(200.0);
    return midi.writeFile((folder + "/take.mid").c_str()) == 1;
}

bool saveStream(const std::string& folder) {
    KxStreamChunk stream;
    if (!stream.WriteToFile((folder + "/db.kx").c_str(), false)) return false;
    for (int k = 0; k < 700; ++k) stream.addInt(k);
    return stream.finish();
}

std::vector<Writer> writers(const std::string& source) {
    return {
        {"map export", "map.kxm",
         [](const std::string& f) { return KxMidiLinks::saveMapFile((f + "/map.kxm").c_str(), manyLinks()); }, true},
        {"copyFile", "copy.kxe",
         [source](const std::string& f) {
             KxFileio io;
             return io.copyFile(source.c_str(), (f + "/copy.kxe").c_str()) == 1;
         }},
        {"KxSampleData::save", "Kick.wav", saveSample},
        {"KxChunkNKS::writeNKS", "sound.nksf", saveNks},
        {"KxMidiFile::writeFile", "take.mid", saveMidi},
        {"writeFileReplacing", "preset.kxe",
         [](const std::string& f) {
             const std::string bytes = bytesOf(2500);
             return writeFileReplacing(f + "/preset.kxe", bytes.data(), bytes.size());
         }},
        {"KxStreamChunk", "db.kx", saveStream},
    };
}

// What a failed save must give: its failure, its own notice at most (with the reason,
// where the writer was given one), the old file and nothing else in the folder (but the
// disk's filler).
std::string expectedFailure(const Writer& w, const std::string& folder, const std::string& reason = "") {
    const std::string notice = w.noticed ? "saving cc map to " + folder + "/" + w.target + " failed" + reason : "";
    return std::string("returned false; notices: [") + notice + "]; old file kept; files: " + w.target;
}

// A save, told as expectedFailure tells it.
std::string saveAndTell(const Writer& w, const std::string& folder, const std::function<bool()>& save) {
    kxtest::NoticeRecorder notices;
    const bool saved = save();
    std::string shown;
    for (const std::string& t : notices.texts()) shown += (shown.empty() ? "" : " | ") + t;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != "filler") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string files;
    for (const std::string& n : names) files += (files.empty() ? "" : ", ") + n;
    const bool kept = kxtest::readFile(folder + "/" + w.target) == kOld;
    return std::string("returned ") + (saved ? "true" : "false") + "; notices: [" + shown + "]; old file " +
           (kept ? "kept" : "changed") + "; files: " + files;
}

class ReplacingWritersTest : public kxtest::TempHomeTest {
protected:
    std::string source() {
        const std::string path = homeFile("source.kxe");
        kxtest::writeFile(path, bytesOf(3000));
        return path;
    }
};

TEST_F(ReplacingWritersTest, UnderAFileSizeLimitEveryWriterKeepsTheOldFileAndFails) {
    for (const Writer& w : writers(source())) {
        SCOPED_TRACE(w.name);
        // The size the new file has when it can be written whole.
        const std::string whole = homeFile(std::string("whole-") + w.target);
        fs::create_directories(whole);
        ASSERT_TRUE(w.save(whole));
        const auto size = fs::file_size(whole + "/" + w.target);
        ASSERT_GT(size, kOld.size());
        for (const rlim_t limit : {rlim_t{0}, rlim_t{3}, static_cast<rlim_t>(size - 1)}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(size) + " bytes");
            const std::string folder = homeFile(std::string(w.target) + "-" + std::to_string(limit));
            ASSERT_TRUE(kxtest::writeFile(folder + "/" + w.target, kOld));
            const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
                report = saveAndTell(w, folder, [&] {
                    kxtest::FileSizeLimit small(limit);
                    return w.save(folder);
                });
                return 0;
            });
            EXPECT_EQ(told.exitCode, 0) << "signal " << told.signal;
            EXPECT_EQ(told.report, expectedFailure(w, folder));
        }
    }
}

TEST_F(ReplacingWritersTest, OnAFullDiskEveryWriterKeepsTheOldFileAndFails) {
    for (const Writer& w : writers(source())) {
        SCOPED_TRACE(w.name);
        const std::string folder = homeFile(std::string("full-") + w.target);
        fs::create_directories(folder);
        const kxtest::ChildResult told = kxtest::runWithOwnMounts([&](std::string& report) {
            if (!kxtest::mountFullDisk(folder, [&] { return kxtest::writeFile(folder + "/" + w.target, kOld); }, report))
                return kxtest::kChildCannot;
            report = saveAndTell(w, folder, [&] { return w.save(folder); });
            return 0;
        });
        if (told.exitCode == kxtest::kChildCannot) GTEST_SKIP() << "no disk of its own can be mounted here: " << told.report;
        EXPECT_EQ(told.exitCode, 0) << "signal " << told.signal;
        EXPECT_EQ(told.report, expectedFailure(w, folder));
    }
}

// Another user's file is not taken from them by any writer: saved by a user who is
// neither its owner nor root (here one whose write the file's ACL allows), it stays
// theirs byte for byte, the save fails, and the writer that shows a notice says whose
// file it is.
TEST_F(ReplacingWritersTest, EveryWriterKeepsAnotherUsersFileAndTheNoticeNamesItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    const std::string shared = source();
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    for (const Writer& w : writers(shared)) {
        SCOPED_TRACE(w.name);
        const std::string folder = homeFile(std::string("theirs-") + w.target), path = folder + "/" + w.target;
        ASSERT_TRUE(kxtest::writeFile(path, kOld));
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        ASSERT_EQ(::chown(path.c_str(), kxtest::kDaemon, kxtest::kDaemon), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        if (!kxtest::setAccessAcl(path, {{kxtest::kAclUserObj, 6, 0},
                                         {kxtest::kAclUser, 6, kxtest::kUnprivileged},
                                         {kxtest::kAclGroupObj, 0, 0},
                                         {kxtest::kAclMask, 6, 0},
                                         {kxtest::kAclOther, 0, 0}})) {
            if (errno == EOPNOTSUPP) GTEST_SKIP() << "the file system keeps no ACL";
            FAIL() << std::strerror(errno);
        }
        const std::string before = kxtest::ownerAndAccess(path);
        const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
            if (!kxtest::becomeUnprivileged(report)) return kxtest::kChildCannot;
            report = saveAndTell(w, folder, [&] { return w.save(folder); });
            return 0;
        });
        ASSERT_EQ(told.exitCode, 0) << told.report;
        EXPECT_EQ(told.report, expectedFailure(w, folder, ": it belongs to daemon, and only its owner may replace it"));
        EXPECT_EQ(kxtest::ownerAndAccess(path), before);
    }
}

} // namespace
