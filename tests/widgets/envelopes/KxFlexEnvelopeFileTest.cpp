// Envelope files through the editor's "Load" and "Save": the file's words,
// files that are refused (presets share the extension), dialogs that choose
// nothing, and a save the disk refuses.
#include "KxDisplay.h"
#include "KxFlexEnvelopeTestKit.h"
#include "KxFlexEnvelopeView.h"
#include "KxFileSizeLimit.h"
#include "KxLIB.h"
#include "KxOptionMenu.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Request = CNewFileSelector::Request;

// The view edits the fixture's envelope, so a test can compare that envelope directly after going
// through the menu and the file dialog.
class FlexEnvelopeFileTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        // This number becomes the second word of a saved file, and fileOf writes the same 9 into
        // the files it makes.
        KxLIB::setPresetVersion(9);
        // The record of requests is shared by the whole process, so requests from an earlier test
        // would be counted too.
        CNewFileSelector::clearRecordedRequests();
        rig = std::make_unique<kxtest::WidgetRig>(520, 320);
        CRect r(0, 0, 508, 208);
        view = new KxFlexEnvelopeView(r, &rig->listener, 7, rig->frame.get());
        rig->frame->addView(view);
        view->setEnvelope(&envelope);
        path = homeFile("shape.kxe");
    }
    void TearDown() override {
        // The answerer is static as well and would otherwise answer dialogs of later tests.
        CNewFileSelector::setAnswerer(nullptr);
        // The view holds a pointer to the envelope. As rig is declared before envelope, it would
        // be destroyed after it if left to the destructor, so the rig goes here while the envelope
        // still exists.
        rig.reset();
        kxtest::TempHomeTest::TearDown();
    }
    // Every dialog answers with this path (empty: cancelled).
    static void answer(const std::string& chosen) {
        // The path is captured by value, because the answerer is kept and called long after this
        // function has returned.
        CNewFileSelector::setAnswerer([chosen](const Request&) {
            return chosen.empty() ? std::vector<std::string>{} : std::vector<std::string>{chosen};
        });
    }
    // Setting the menu's value only marks the entry. The action starts when the listener hears of
    // it, and the position display's listener is the one that handles the edit menu too.
    void choose(int entry) {
        view->editMenu->setValue(static_cast<float>(entry));
        view->positionDisplay->getListener()->valueChanged(view->editMenu);
    }
    static std::vector<std::uint32_t> wordsOf(const std::string& file) {
        const std::string bytes = kxtest::readFile(file);
        // Bytes after the last full word are left out. The copy goes through memcpy since the
        // string's bytes need not be aligned for 32-bit words.
        std::vector<std::uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }
    static std::string bytesOf(const std::vector<std::uint32_t>& words) {
        return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    }
    // A file of the header (with this type) and the body.
    static std::string fileOf(std::uint32_t type, const std::vector<std::uint32_t>& body) {
        // The first word is the length of the whole file in words and counts itself and the other
        // four header words. A body of two points has 6 + 3 * 2 = 12 words, so the length is 17.
        std::vector<std::uint32_t> words{static_cast<std::uint32_t>(5 + body.size()), 9u, 0u, 0u, type};
        words.insert(words.end(), body.begin(), body.end());
        return bytesOf(words);
    }
    static std::vector<std::string> filesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
        return names;
    }

    // The order of the next members matters: the envelope is built from context.info, so the
    // context must come before it.
    std::unique_ptr<kxtest::WidgetRig> rig;
    kxtest::EnvelopeContext context;
    KxFlexEnvelope envelope{context.info};
    KxFlexEnvelopeView* view = nullptr;
    std::string path;
};

// Five header words, six words before the points and three words for each of five points make 26.
// Word 5 holds the flags and word 10 the number of points.
TEST_F(FlexEnvelopeFileTest, SaveWritesTheHeaderWithoutTempoAndThreeWordsPerPoint) {
    envelope.insertpoint(2000, 0.25f);
    answer(path);
    choose(KxFlexEnvelopeView::kSave);
    const std::vector<std::uint32_t> words = wordsOf(path);
    ASSERT_EQ(words.size(), 11u + 3u * 5u);
    EXPECT_EQ(words[0], 26u);
    EXPECT_EQ(words[1], 9u);
    EXPECT_EQ(words[2], kxtest::bitsOf(0.0f));
    EXPECT_EQ(words[3], kxtest::bitsOf(0.0f));
    EXPECT_EQ(words[4], 26101977u);
    EXPECT_EQ(words[5], 452u);
    EXPECT_EQ(words[10], 5u);
    // The inserted point is number 3, after 0, 800 and 1600, and its position is the last of its
    // three words.
    EXPECT_EQ(words[11 + 3 * 3 + 2], 2000u);
    const auto requests = CNewFileSelector::recordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].style, CNewFileSelector::kSelectSaveFile);
    ASSERT_EQ(requests[0].extensions.size(), 1u);
    EXPECT_EQ(requests[0].extensions[0].getExtension(), "kxe");
    EXPECT_EQ(rig->listener.count("changed"), 1);

    // The expected envelope is built from scratch and takes the flags before they are cleared
    // below. The edited one is then reset, so whatever matches afterwards must have come from the
    // file.
    KxFlexEnvelope saved(context.info);
    saved.flags = envelope.flags;
    saved.insertpoint(2000, 0.25f);
    envelope.reset();
    envelope.flags = 0;
    choose(KxFlexEnvelopeView::kLoad);
    EXPECT_TRUE(kxtest::sameEnvelope(envelope, saved));
    EXPECT_EQ(rig->listener.count("changed"), 2);
}

// The storage holds 64 points, so 65 is the first count too large. 2^31 is negative as a signed
// number, and at twelve bytes a point its size would wrap to 0 in 32 bits. The last file is cut to
// 40 bytes, ten words, while its length word still says 17.
TEST_F(FlexEnvelopeFileTest, RefusedFilesLeaveTheEnvelopeAsItWas) {
    const std::vector<kxtest::BodyPoint> two{{0.0f, 1.0f, 0}, {0.7f, 2.0f, 100}};
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a preset with a description", fileOf(KxChunk::kTypeWithDescription, kxtest::bodyOf(2, two))},
        {"count -1", fileOf(KxChunk::kTypePlain, kxtest::bodyOf(-1, two))},
        {"count 65", fileOf(KxChunk::kTypePlain, kxtest::bodyOf(65, two))},
        {"count 2^31", fileOf(KxChunk::kTypePlain, kxtest::bodyOf(static_cast<std::int32_t>(0x80000000u), two))},
        {"a body shorter than its count", fileOf(KxChunk::kTypePlain, kxtest::bodyOf(5, two))},
        {"decreasing positions", fileOf(KxChunk::kTypePlain, kxtest::bodyOf(2, {{0.0f, 1.0f, 100}, {0.7f, 2.0f, 99}}))},
        {"a length word past the file", fileOf(KxChunk::kTypePlain, kxtest::bodyOf(2, two)).substr(0, 40)},
    };
    KxFlexEnvelope before(context.info);
    answer(path);
    for (const auto& c : cases) {
        ASSERT_TRUE(kxtest::writeFile(path, c.bytes));
        choose(KxFlexEnvelopeView::kLoad);
        EXPECT_TRUE(kxtest::sameEnvelope(envelope, before)) << c.name;
    }
    // The same body in a plain envelope file is taken.
    ASSERT_TRUE(kxtest::writeFile(path, fileOf(KxChunk::kTypePlain, kxtest::bodyOf(2, two))));
    // This body differs from the first refused case in the type word only, which shows that the
    // type was the reason for that refusal.
    choose(KxFlexEnvelopeView::kLoad);
    EXPECT_EQ(kxtest::positionsOf(envelope), (std::vector<std::int64_t>{0, 100}));
}

// An empty answer is a cancelled dialog, while "EMPTY" and "x" are answers that must count as no
// file. A save or load that works reports a change, so the zero count shows that neither ran.
TEST_F(FlexEnvelopeFileTest, DialogsThatChooseNoFileChangeAndReportNothing) {
    const std::string cases[] = {"", "EMPTY", "x"};
    KxFlexEnvelope before(context.info);
    const std::vector<std::string> initial = filesIn(home());
    for (const std::string& chosen : cases) {
        answer(chosen);
        for (int entry : {KxFlexEnvelopeView::kLoad, KxFlexEnvelopeView::kSave}) {
            choose(entry);
            EXPECT_TRUE(kxtest::sameEnvelope(envelope, before)) << chosen;
        }
    }
    EXPECT_EQ(rig->listener.count("changed"), 0);
    EXPECT_EQ(filesIn(home()), initial);
}

TEST_F(FlexEnvelopeFileTest, ASaveTheDiskRefusesKeepsTheOldFileAndShowsOneNotice) {
    answer(path);
    choose(KxFlexEnvelopeView::kSave);
    const std::string old = kxtest::readFile(path);
    ASSERT_EQ(old.size(), 4u * (11 + 3 * 4));
    // Twelve insertions bring the envelope to sixteen points, which need 11 + 3 * 16 = 59 words or
    // 236 bytes. The old file has 92 bytes and the limit is 100, so the new one can't be written
    // in full.
    for (long p = 1700; p < 2900; p += 100) envelope.insertpoint(p, 0.5f);
    kxtest::NoticeRecorder notices;
    {
        // The limit holds only within this block, so that the checks after it run under normal
        // conditions.
        kxtest::FileSizeLimit limit(old.size() + 8);
        choose(KxFlexEnvelopeView::kSave);
    }
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"saving failed"});
    EXPECT_EQ(kxtest::readFile(path), old);
    // The folder must hold the old file alone; a partly written file under another name would show
    // up here.
    EXPECT_EQ(filesIn(home()), std::vector<std::string>{"shape.kxe"});
}

} // namespace
