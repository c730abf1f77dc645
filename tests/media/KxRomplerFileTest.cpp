// The ROM instrument's files: the ROM file's header and exact round trip, files
// refused whole, import of WAV files named after their root keys, export held
// inside its folder, and reloading by name.
#include "KxLIB.h"
#include "KxNoticeRecorder.h"
#include "KxRompler.h"
#include "KxSampleTestData.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace {

using Words = std::vector<std::uint32_t>;
using Samples = std::vector<short>;

// Checks an instrument's ROM file from both ends: the words saveKxRom writes, and what loadKxRom
// rebuilds or refuses. fill() sets up a two-zone instrument; fileWords and wordBytes turn a saved
// file into words and back, so a test can change one word and offer the result to a fresh
// instrument. Refusals are judged by the returned false, the untouched zones and name, and the
// recorded notices. The later tests work on folders of WAV files: import by note name, export, and
// reload. The preset version outlives a test, so the fixture sets it to 9 and puts the old one
// back.
Words fileWords(const std::string& path) {
    const std::string bytes = kxtest::readFile(path);
    Words w(bytes.size() / 4);
    std::memcpy(w.data(), bytes.data(), w.size() * 4);
    return w;
}

// The length is passed along because the words hold zero bytes, at which a plain C string would
// end.
std::string wordBytes(const Words& w) { return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 4); }

class RomplerFileTest : public kxtest::TempHomeTest {
protected:
    // The base fixture goes first here and last in TearDown, so the temporary home exists for as
    // long as the version is changed.
    void SetUp() override {
        TempHomeTest::SetUp();
        savedVersion = KxLIB::getPresetVersion();
        KxLIB::setPresetVersion(9);
    }
    void TearDown() override {
        KxLIB::setPresetVersion(savedVersion);
        TempHomeTest::TearDown();
    }
    // Two zones: a stereo sample with an odd length and a looped mono one.
    void fill(KxRompler& r) {
        // The instrument keeps the zone in r.zones; a is only a pointer to it. The values differ
        // from the defaults (velocities 0 to 127, for instance), so a field lost in the file shows
        // up in a comparison. 0.125 and -1.5 are exact in binary, so the tunes can be compared for
        // equality.
        KxSampleZone* a = r.addZone(36, 47, nullptr);
        a->highKey = 47;
        a->rootKey = 40;
        a->lowVel = 1;
        a->highVel = 90;
        a->tune = 0.125f;
        a->reserved = 3;
        kxtest::makeSample(a->sample, {1000, -2000, 3000}, {-1, -2, -3}, 48000.0f, "bright");
        a->sample.loopStart = 1;
        a->sample.loopEnd = 3;
        KxSampleZone* b = r.addZone(48, 60, nullptr);
        b->highKey = 60;
        b->tune = -1.5f;
        kxtest::makeSample(b->sample, {5, 6, 7, 8}, {}, 44100.0f, "dark");
        b->sample.loopOn = true;
        b->sample.loopEnd = 4;
    }
    int savedVersion = 0;
};

TEST_F(RomplerFileTest, TheHeaderCarriesLengthVersionFlagRateAndType) {
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        KxRompler r;
        fill(r);
        r.romFlag = flag;
        const std::string path = homeFile("inst.kxr");
        ASSERT_TRUE(r.saveKxRom(path.c_str()));
        const Words w = fileWords(path);
        ASSERT_GE(w.size(), 6u);
        // The first word counts all words of the file, itself included. fileWords drops up to
        // three odd bytes at the end, so the size in bytes is checked as well.
        EXPECT_EQ(w[0], w.size());
        EXPECT_EQ(w[0] * 4, kxtest::readFile(path).size());
        EXPECT_EQ(w[1], 9u);
        EXPECT_EQ(w[2], kxtest::floatWord(flag ? 1.0f : 0.0f));
        // The rate is stored as the bit pattern of a float. It is 44100 here although the first
        // zone's sample runs at 48000.
        EXPECT_EQ(w[3], kxtest::floatWord(44100.0f));
        EXPECT_EQ(w[4], 26101977u);
        // The zone count follows the five header words, so the first zone record starts at word 6.
        // The damaged files further down rely on these positions.
        EXPECT_EQ(w[5], 2u);
        // Saving embeds every sample only for the file.
        EXPECT_FALSE(r.zones[0]->sample.embedded);
        EXPECT_FALSE(r.zones[1]->sample.embedded);

        KxRompler back;
        ASSERT_TRUE(back.loadKxRom(path.c_str()));
        EXPECT_EQ(back.romFlag, flag);
    }
}

TEST_F(RomplerFileTest, SaveAndLoadReproduceZonesKeysTunesLoopsAndSamplesExactly) {
    KxRompler r;
    fill(r);
    const std::string path = homeFile("Grand Piano.kxr");
    ASSERT_TRUE(r.saveKxRom(path.c_str()));
    KxRompler back;
    // This zone has to disappear: loading from a path replaces the zones, so two are expected
    // below and not three.
    back.addZone(1, 1, nullptr);
    ASSERT_TRUE(back.loadKxRom(path.c_str()));
    // The name comes from the file's name without its extension. It is not part of the bytes,
    // since the copy saved as "again.kxr" below is identical.
    EXPECT_EQ(back.name, "Grand Piano");
    ASSERT_EQ(back.zones.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const KxSampleZone& a = *r.zones[k];
        const KxSampleZone& b = *back.zones[k];
        EXPECT_EQ(b.lowKey, a.lowKey);
        EXPECT_EQ(b.highKey, a.highKey);
        EXPECT_EQ(b.lowVel, a.lowVel);
        EXPECT_EQ(b.highVel, a.highVel);
        EXPECT_EQ(b.rootKey, a.rootKey);
        EXPECT_EQ(b.reserved, a.reserved);
        EXPECT_EQ(b.tune, a.tune);
        EXPECT_EQ(b.sample.loopStart, a.sample.loopStart);
        EXPECT_EQ(b.sample.loopEnd, a.sample.loopEnd);
        EXPECT_EQ(b.sample.loopOn, a.sample.loopOn);
        EXPECT_EQ(b.sample.sampleRate, a.sample.sampleRate);
        EXPECT_EQ(b.sample.name, a.sample.name);
        EXPECT_EQ(kxtest::leftOf(b.sample), kxtest::leftOf(a.sample));
        EXPECT_EQ(kxtest::rightOf(b.sample), kxtest::rightOf(a.sample));
    }
    // Saved again, the file is the same to the byte.
    const std::string again = homeFile("again.kxr");
    // Comparing whole files also covers words that the loop above does not look at, such as the
    // header.
    ASSERT_TRUE(back.saveKxRom(again.c_str()));
    EXPECT_EQ(kxtest::readFile(again), kxtest::readFile(path));
}

TEST_F(RomplerFileTest, AFileThatIsNoRomFileLeavesTheZonesAndSaysSo) {
    KxRompler r;
    fill(r);
    const std::string good = homeFile("good.kxr");
    ASSERT_TRUE(r.saveKxRom(good.c_str()));
    Words w = fileWords(good);

    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> notices;
    };
    // This type is known but is not the ROM file's, so only the load failure is reported. The
    // unknown type below draws a notice of its own first.
    Words otherType = w;
    otherType[4] = 26101978u;
    Words unknownType = w;
    unknownType[4] = 12345u;
    Words tooManyZones = w;
    tooManyZones[5] = 0x7FFFFFFFu;
    Words framesBeyond = w;
    // Six words come before the first zone, seven belong to the zone itself, and the frames are
    // the third word of its sample record: word 15. 2^30 frames of two bytes each make 2^31 bytes,
    // one more than a signed 32-bit int can hold, so a size check must not be done in that type.
    framesBeyond[6 + 7 + 2] = 0x40000000u;  // the first zone's frames
    const std::string failed = "loading ROM file from " + homeFile("bad.kxr") + " failed";
    // A header cut short reads its type as 0, which is no chunk type at all.
    const std::string noType = "\t This is no valid undefined format!";
    // The notices are listed in the order they are recorded. Five words are enough to hold a valid
    // type, so "the header alone" fails only at the zone count, while the two shorter files
    // already fail at the type.
    const std::vector<Case> cases{
        {"another chunk type", wordBytes(otherType), {failed}},
        {"an unknown type", wordBytes(unknownType), {noType, failed}},
        {"a zone count of 2^31-1", wordBytes(tooManyZones), {failed}},
        {"frames beyond the words", wordBytes(framesBeyond), {failed}},
        {"a header cut after three words", wordBytes(Words(w.begin(), w.begin() + 3)), {noType, failed}},
        {"the header alone", wordBytes(Words(w.begin(), w.begin() + 5)), {failed}},
        {"an empty file", "", {noType, failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = homeFile("bad.kxr");
        ASSERT_TRUE(kxtest::writeFile(bad, c.bytes));
        kxtest::NoticeRecorder notices;
        KxRompler target;
        // Comparing pointers shows that the very same zone survives, not an equal one made again.
        // The name must not change either, so a load may only take over the file's name once the
        // content is accepted.
        KxSampleZone* kept = target.addZone(7, 8, nullptr);
        target.name = "mine";
        EXPECT_FALSE(target.loadKxRom(bad.c_str()));
        EXPECT_EQ(target.zones, std::vector<KxSampleZone*>{kept});
        EXPECT_EQ(target.name, "mine");
        EXPECT_EQ(notices.texts(), c.notices);
    }
    kxtest::NoticeRecorder notices;
    KxRompler target;
    // A file that cannot be opened gives the load failure alone, unlike the empty file above,
    // which also draws the notice about its type.
    EXPECT_FALSE(target.loadKxRom(homeFile("missing.kxr").c_str()));
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"loading ROM file from " + homeFile("missing.kxr") + " failed"});
}

// The ROM file cut at every word: refused or read within its words.
TEST_F(RomplerFileTest, ARomFileCutAtEveryWordIsRefused) {
    KxRompler r;
    fill(r);
    const std::string good = homeFile("good.kxr");
    ASSERT_TRUE(r.saveKxRom(good.c_str()));
    const std::string bytes = kxtest::readFile(good);
    kxtest::NoticeRecorder notices;
    // Steps of three bytes put the cuts at 0, 3, 6, 9, 12 and so on, so they fall inside words as
    // well as between them. At least one byte is missing from each copy, so none may load, not
    // even in part.
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
        SCOPED_TRACE(cut);
        const std::string bad = homeFile("cut.kxr");
        ASSERT_TRUE(kxtest::writeFile(bad, bytes.substr(0, cut)));
        KxRompler target;
        EXPECT_FALSE(target.loadKxRom(bad.c_str()));
        EXPECT_TRUE(target.zones.empty());
    }
}

// A sample whose file is missing keeps its zone: the notice, an empty sample that
// holds the path.
TEST_F(RomplerFileTest, AZoneWhoseSampleFileIsMissingStaysWithItsPath) {
    KxRompler r;
    // The sample is not marked as embedded, so its record refers to the file by path and reading
    // has to open that file.
    kxtest::makeSample(r.addZone(1, 2, nullptr)->sample, {1, 2, 3});
    r.zones[0]->sample.path = "/no/such/file.wav";
    KxChunk chunk;
    kxtest::setWords(chunk, kxtest::recordWords(r));
    kxtest::NoticeRecorder notices;
    KxRompler back;
    // The list as a whole still counts as read: one sample that cannot be loaded is no reason to
    // refuse the zones.
    EXPECT_EQ(back.read(chunk, false), 1);
    ASSERT_EQ(back.zones.size(), 1u);
    EXPECT_EQ(back.zones[0]->sample.path, "/no/such/file.wav");
    EXPECT_EQ(back.zones[0]->sample.frames, 0);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"TODO CHUNK ERROR"});
}

TEST_F(RomplerFileTest, ImportKeysEachWavFileByTheNoteItsNameEndsIn) {
    const std::string folder = homeFile("import") + "/";
    // For a small note letter the key is 12 * (octave + 1) plus the semitone: "c#3" gives 12 * 4 +
    // 1 = 49, "a-1" gives 0 + 9 = 9, and "h4" gives 60 + 11 = 71. The capital D in "Pad D3" adds
    // nothing, which leaves 48. "x" has neither note nor octave and gives 0.
    const std::map<std::string, int> files{
        {"Piano c#3.wav", 49}, {"bass_a-1.wav", 9}, {"lead_h4.WAV", 71}, {"Pad D3.wav", 48},
        {"x.wav", 0},          {"snare_g9.wav", 127}, {"kick_c0.wav", 12}, {"e.f.g.wav", 0},
    };
    kxtest::makeFolders(folder);
    for (const auto& [name, key] : files) ASSERT_TRUE(kxtest::writeWav16(folder + name, {1, -1, 2}));
    ASSERT_TRUE(kxtest::writeFile(folder + "notes.txt", "not audio"));
    // The extension is accepted in this spelling too, so the file gets a zone although its content
    // is no audio. "notes.txt" gets none.
    ASSERT_TRUE(kxtest::writeFile(folder + "upper.Wav", "not audio either"));
    KxRompler r;
    r.importByRootkeyName(folder.c_str());
    // Keyed by sample name, so the order in which the folder is listed does not matter.
    std::map<std::string, int> keys;
    for (const KxSampleZone* z : r.zones) {
        EXPECT_EQ(z->lowKey, z->highKey);
        EXPECT_EQ(z->rootKey, z->lowKey);
        EXPECT_EQ(z->sample.frames, z->sample.name == "empty" ? 0 : 3) << z->sample.name;
        keys[z->sample.name] = z->lowKey;
    }
    // The name's extension starts at its first ".": "e.f.g" is keyed by "e" alone,
    // as octave 0 plus nothing. A file that does not load keeps its zone, empty:
    // "upper" ends in "e" before a letter that is no octave.
    std::map<std::string, int> expected{{"empty", 4}};
    // Sample names lose only their last extension, hence rfind: "e.f.g.wav" becomes "e.f.g", even
    // though its key is taken from the part before the first dot.
    for (const auto& [name, key] : files) expected[name.substr(0, name.rfind('.'))] = key;
    EXPECT_EQ(keys, expected);
}

// Names stored in a ROM file are only plain file names: export writes the plain
// ones into the chosen folder and nothing anywhere else.
TEST_F(RomplerFileTest, ExportWritesInsideTheChosenFolderOnly) {
    KxRompler r;
    for (const char* name : {"../../x", "/etc/y", "fine", "../escape", "sub/inner", ".dot"})
        kxtest::makeSample(r.addZone(1, 1, nullptr)->sample, {1, 2, 3}, {}, 44100.0f, name);
    const std::string rom = homeFile("hostile.kxr");
    ASSERT_TRUE(r.saveKxRom(rom.c_str()));
    KxRompler back;
    ASSERT_TRUE(back.loadKxRom(rom.c_str()));
    // Loading keeps such a name as it is; it is export and reload that have to refuse it.
    ASSERT_EQ(back.zones[0]->sample.name, "../../x");

    // These folders make "/etc/y" and "sub/inner" writable below the target, so a missing file
    // means the name was refused and not that the write failed. The target lies two levels down so
    // that "../../x" would land in "a", still inside the home that is searched below.
    kxtest::makeFolders(homeFile("a/b/out/etc"));
    kxtest::makeFolders(homeFile("a/b/out/sub"));
    back.extractFiles(homeFile("a/b/out").c_str());
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home()))
        if (e.is_regular_file() && e.path() != rom) written.push_back(e.path().string());
    EXPECT_EQ(written, std::vector<std::string>{homeFile("a/b/out/fine.wav")});

    std::string errors;
    back.reaload(homeFile("a/b/out").c_str(), errors);
    const std::string base = homeFile("a/b/out") + "/";
    // Refused names are reported like files that were not found, in zone order and with the last
    // spelling tried. "fine" is absent because the export above has just written it.
    EXPECT_EQ(errors, base + "../../x.WAV\n" + base + "/etc/y.WAV\n" + base + "../escape.WAV\n" + base +
                          "sub/inner.WAV\n" + base + ".dot.WAV\n");
    EXPECT_EQ(back.zones[2]->sample.path, base + "fine.wav");
}

TEST_F(RomplerFileTest, ReloadTriesThreeSpellingsAndReportsTheLastPathTried) {
    const std::string folder = homeFile("samples");
    kxtest::makeFolders(folder);
    ASSERT_TRUE(kxtest::writeWav16(folder + "/one.Wav", {4, 5}));
    ASSERT_TRUE(kxtest::writeWav16(folder + "/two.WAV", {6, 7, 8}));
    KxRompler r;
    for (const char* name : {"one", "two", "three"})
        kxtest::makeSample(r.addZone(1, 1, nullptr)->sample, {1}, {}, 44100.0f, name);
    // Errors are appended, so text the caller already holds has to stay in front.
    std::string errors = "before\n";
    r.reaload(folder.c_str(), errors);
    EXPECT_EQ(errors, "before\n" + folder + "/three.WAV\n");
    EXPECT_EQ(r.zones[0]->sample.frames, 2);
    EXPECT_EQ(r.zones[1]->sample.frames, 3);
    EXPECT_EQ(r.zones[1]->sample.path, folder + "/two.WAV");
    // A sample whose file is not found keeps the data it had, here its single frame.
    EXPECT_EQ(r.zones[2]->sample.frames, 1);
}

} // namespace
