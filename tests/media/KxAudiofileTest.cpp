// The older audio-file class: reading the layouts it knows exactly as libsndfile
// reads them, its header checks, transfers, writers, saturation, raw transfers
// and hostile files.
#include "KxAudiofile.h"
#include "KxAudioFileFixtures.h"
#include "KxOlderAudioFixtures.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

class AudiofileTest : public kxtest::TempHomeTest {
protected:
    std::string store(const std::string& name, const std::string& bytes) {
        const std::string path = homeFile(name);
        // A check that does not abort, because GoogleTest's ASSERT macros work only in functions
        // returning void.
        EXPECT_TRUE(kxtest::writeFile(path, bytes));
        return path;
    }
};

// One file layout and the answers expected for it. extension includes its dot, which the test
// names later skip, and major is libsndfile's container constant, to be combined with the sample
// format chosen from bits.
struct ReadCase {
    const char* extension;
    int major;
    int bits;
    int channels;
    int rate;
    int format;    // getformat()
};

class AudiofileReadTest : public AudiofileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(AudiofileReadTest, ALayoutItKnowsReadsExactlyAsLibsndfileReadsIt) {
    const ReadCase c = GetParam();
    const kxtest::SndfileLayout layout{"case", c.extension, c.major | (c.bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24),
                                       c.channels, 0, 1.0f};
    const std::string path = homeFile(std::string("case") + c.extension);
    ASSERT_TRUE(kxtest::writeWithSndfile(path, layout, 700, c.rate));
    kxtest::SndfileRead theirs;
    ASSERT_TRUE(kxtest::readWithSndfile(path, theirs));

    // 8000 is not among the rates tested, so a right answer from getsrate() can only have come
    // from the file's header.
    KxAudiofile file(8000);
    ASSERT_EQ(file.openafread(path.c_str()), 1);
    EXPECT_EQ(file.getbitrate(), c.bits);
    EXPECT_EQ(file.getnumchan(), c.channels);
    EXPECT_EQ(file.getsrate(), c.rate);
    EXPECT_EQ(file.getformat(), c.format);
    ASSERT_EQ(file.getnumsamples(), 700);
    // 9.0 lies outside the range of the samples, so any element that the read leaves untouched
    // fails the comparison.
    std::vector<float> l(700, 9.0f), r(700, 9.0f);
    ASSERT_EQ(file.readfloat(l.data(), r.data()), 1);
    EXPECT_EQ(l, theirs.left);
    EXPECT_EQ(r, theirs.right);
    // The fixture's first samples are the most negative and the most positive value.
    const float top = c.bits == 16 ? 32767.0f / 32768.0f : 8388607.0f / 8388608.0f;
    // In stereo the two extremes are the two channels of frame 0. In mono they are the first two
    // frames, so the positive one is found in l[1].
    EXPECT_EQ(l[0], -1.0f);
    EXPECT_EQ(c.channels == 2 ? r[0] : l[1], top);
}

std::vector<ReadCase> readCases() {
    std::vector<ReadCase> cases;
    // For each of the four pairs of bits and channels there is one WAV at 44100 and an AIFF at
    // each of five rates, 24 cases in all.
    for (int bits : {16, 24})
        for (int channels : {1, 2}) {
            cases.push_back({".wav", SF_FORMAT_WAV, bits, channels, 44100, KxAudiofile::kWave});
            for (int rate : {44100, 48000, 22050, 88200, 96000})
                cases.push_back({".aif", SF_FORMAT_AIFF, bits, channels, rate, KxAudiofile::kAiff});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, AudiofileReadTest, ::testing::ValuesIn(readCases()), [](const auto& info) {
    const ReadCase& c = info.param;
    // Builds names such as wav16Mono44100. GoogleTest needs them unique and free of dots, hence
    // the skipped first character of the extension and the rate at the end, which tells the AIFF
    // cases apart.
    return std::string(c.extension + 1) + std::to_string(c.bits) + (c.channels == 1 ? "Mono" : "Stereo") +
           std::to_string(c.rate);
});

TEST_F(AudiofileTest, TheHostileFilesAnswerTheirCodesAndReadOnlyWhatIsThere) {
    for (const kxtest::HostileOlderFile& f : kxtest::hostileOlderFiles()) {
        SCOPED_TRACE(f.name);
        const std::string path = store("hostile.bin", f.bytes);
        KxAudiofile file(44100);
        EXPECT_EQ(file.openafread(path.c_str()), f.code);
        EXPECT_EQ(file.getnumsamples(), f.frames);
        if (f.code != 1) {
            // A refused file must leave the object as if nothing had been opened, with no format
            // set.
            EXPECT_EQ(file.getformat(), KxAudiofile::kNone);  // reset, no file open
            continue;
        }
        // Exactly the frames reported: a float past them is a sanitizer finding.
        const auto n = static_cast<std::size_t>(f.frames);
        std::unique_ptr<float[]> l(new float[n + 1]), r(new float[n + 1]);
        EXPECT_EQ(file.readfloat(l.get(), r.get()), f.read);
    }
}

TEST_F(AudiofileTest, AFileCutAfterItsHeaderWasReadFailsAtTheShortBlock) {
    // Larger than stdio's buffer, so the cut is seen by the reads.
    std::string data(40000, '\0');
    // 40000 bytes at 4 per frame are the 10000 frames expected below. The three chunk heads and
    // the format body take up the first 44 bytes.
    const std::string path = store("cut.wav", kxtest::AudioFileBytes::wave()
                                                  .chunk("fmt ", kxtest::wavFormat(1, 2, 44100, 4, 16))
                                                  .chunk("data", data)
                                                  .bytes());
    KxAudiofile file(44100);
    ASSERT_EQ(file.openafread(path.c_str()), 1);
    ASSERT_EQ(file.getnumsamples(), 10000);
    // The file shrinks after its header was read, so the object still counts on 10000 frames while
    // only 15000 bytes, or 3750 frames, remain. The read must report failure, not success with
    // part of the data.
    std::filesystem::resize_file(path, 44 + 15000);
    std::vector<float> l(10000, 3.0f), r(10000, 3.0f);
    EXPECT_EQ(file.readfloat(l.data(), r.data()), 0);
}

TEST_F(AudiofileTest, AMissingFileOrAShortNameGivesThree) {
    KxAudiofile file(44100);
    EXPECT_EQ(file.openafread(nullptr), 3);
    EXPECT_EQ(file.openafread("x"), 3);
    EXPECT_EQ(file.openafread(homeFile("absent.wav").c_str()), 3);
}

TEST_F(AudiofileTest, TwentyFourBitDataMovesIn972ByteBlocks) {
    struct Case {
        int channels;
        int frames;
    };
    for (const Case c : {Case{2, 1000}, Case{1, 1000}}) {
        const kxtest::SndfileLayout layout{"b", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, c.channels, 0, 1.0f};
        const std::string path = homeFile("blocks.wav");
        ASSERT_TRUE(kxtest::writeWithSndfile(path, layout, c.frames));
        KxAudiofile file(44100);
        ASSERT_EQ(file.openafread(path.c_str()), 1);
        std::vector<float> progress;
        file.progressContext = &progress;
        // The lambda captures nothing, so the vector reaches it through progressContext. The
        // vector has to outlive the reads that report to it.
        file.progressCallback = [](void* context, float p) { static_cast<std::vector<float>*>(context)->push_back(p); };
        std::vector<float> l(1000), r(1000);
        ASSERT_EQ(file.readfloat(l.data(), r.data()), 1);
        const double total = 3.0 * c.frames * c.channels;
        // One report per block, counting the shorter last one. Stereo has 6000 bytes, six whole
        // blocks and a rest, so 7 reports; mono has 3000 bytes and so 4. A block of 972 bytes
        // holds 162 stereo or 324 mono frames, so no frame is split between blocks.
        ASSERT_EQ(progress.size(), static_cast<std::size_t>(total / 972) + 1);
        // Each report gives the share done before its block: the first is 0 and the last in stereo
        // is 5832 / 6000 = 0.972, so 1.0 is not reached.
        for (std::size_t i = 0; i < progress.size(); ++i)
            EXPECT_FLOAT_EQ(progress[i], static_cast<float>(972.0 * static_cast<double>(i) / total));
    }
}

TEST_F(AudiofileTest, ReadsInPartsContinueWhereTheLastEnded) {
    const kxtest::SndfileLayout layout{"p", ".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 0, 1.0f};
    const std::string path = homeFile("parts.aif");
    ASSERT_TRUE(kxtest::writeWithSndfile(path, layout, 600));
    kxtest::SndfileRead theirs;
    ASSERT_TRUE(kxtest::readWithSndfile(path, theirs));
    KxAudiofile file(44100);
    ASSERT_EQ(file.openafread(path.c_str()), 1);
    std::vector<float> l(600), r(600);
    ASSERT_EQ(file.readfloat(l.data(), r.data(), 100), 1);
    // The second part goes to offset 100 in the arrays, and the comparison with libsndfile's whole
    // read shows a frame skipped or read twice at the seam.
    ASSERT_EQ(file.readfloat(l.data() + 100, r.data() + 100, 500), 1);
    EXPECT_EQ(l, theirs.left);
    EXPECT_EQ(r, theirs.right);
    EXPECT_EQ(file.readfloat(l.data(), r.data(), 1), 0);  // nothing left
    EXPECT_EQ(file.readfloat(l.data(), r.data(), 0), 0);
    EXPECT_EQ(file.readfloat(l.data(), r.data(), -5), 0);
}

TEST_F(AudiofileTest, TheWriterPicksAiffByTheLastLetterAndLibsndfileReadsBoth) {
    struct Case {
        const char* name;
        int major;
        int format;
    };
    // Only a final lower-case f selects AIFF. out.AIF ends in a capital F and therefore becomes a
    // WAV, whatever its name suggests.
    const Case cases[] = {{"out.aif", SF_FORMAT_AIFF, KxAudiofile::kAiff},
                          {"out.aiff", SF_FORMAT_AIFF, KxAudiofile::kAiff},
                          {"out.wav", SF_FORMAT_WAV, KxAudiofile::kWave},
                          {"out.AIF", SF_FORMAT_WAV, KxAudiofile::kWave}};
    const int n = 600;  // two whole blocks and a shorter one
    std::vector<float> l(n), r(n);
    // The first ten frames try full scale, halves, overloads, infinity and NaN; the sine after
    // them fills the remaining frames with values inside the range.
    const float edges[] = {1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -3.0f, 1e30f, -INFINITY, NAN, 0.0f};
    for (int i = 0; i < n; ++i) {
        l[i] = i < 10 ? edges[i] : std::sin(0.01f * static_cast<float>(i));
        r[i] = -l[i];
    }
    // Scaled by 32767 and cut towards zero, so 0.5 becomes 16383 and overloads stop at 32767 or
    // -32767.
    const short expected[] = {32767, -32767, 16383, -16383, 32767, -32767, 32767, -32767, 32767, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KxAudiofile file(48000);
        ASSERT_EQ(file.openafwrite(homeFile(c.name).c_str()), 1);
        EXPECT_EQ(file.getformat(), c.format);
        ASSERT_EQ(file.writefloat(l.data(), r.data(), n), 1);
        // The file has to be complete on disk before libsndfile opens it by name.
        file.close();
        SF_INFO info{};
        SNDFILE* sf = sf_open(homeFile(c.name).c_str(), SFM_READ, &info);
        ASSERT_NE(sf, nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.major);
        EXPECT_EQ(info.samplerate, 48000);
        EXPECT_EQ(info.channels, 2);
        ASSERT_EQ(info.frames, n);
        // libsndfile returns the channels interleaved: frame i has its left sample at 2 * i and
        // its right one just after.
        std::vector<short> back(2 * n);
        ASSERT_EQ(sf_readf_short(sf, back.data(), n), n);
        sf_close(sf);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(back[2 * i], expected[i]) << i;
            // NaN is an overload upwards whatever its sign.
            const short right = i == 8 ? short{32767} : static_cast<short>(-expected[i]);
            EXPECT_EQ(back[2 * i + 1], right) << i;
        }
        for (int i = 10; i < n; ++i) ASSERT_EQ(back[2 * i], static_cast<short>(l[i] * 32767.0f)) << i;
    }
}

TEST_F(AudiofileTest, WritingWithoutAFileOpenForWritingGivesThreeAndNoFramesGivesZero) {
    float x[1] = {0.0f};
    KxAudiofile file(44100);
    EXPECT_EQ(file.writefloat(x, x, 1), 3);
    ASSERT_EQ(file.openafwrite(homeFile("empty.wav").c_str()), 1);
    EXPECT_EQ(file.writefloat(x, x, 0), 0);
    EXPECT_EQ(file.writefloat(x, x, -1), 0);
    // A file that cannot be created answers 0 here, whereas openafread answers 3 for a file it
    // cannot find.
    EXPECT_EQ(file.openafwrite(homeFile("no/such/folder.wav").c_str()), 0);
}

TEST_F(AudiofileTest, ReadingAsShortsGivesTheValuesTimes32767Truncated) {
    const std::string path = store("s.wav", kxtest::AudioFileBytes::wave()
                                                .chunk("fmt ", kxtest::wavFormat(1, 1, 44100, 2, 16))
                                                .chunk("data", kxtest::le16(0x8000) + kxtest::le16(0x7FFF) +
                                                                   kxtest::le16(0x4000) + kxtest::le16(0xC000))
                                                .bytes());
    KxAudiofile file(44100);
    ASSERT_EQ(file.openafread(path.c_str()), 1);
    short l[4], r[4];
    ASSERT_TRUE(file.readshort(l, r));
    // The samples are read as floats at 2^-15 and then scaled by 32767, so the values shrink
    // slightly. 0x8000 is -1.0 and gives -32767; 0x7FFF gives 32767 * 32767 / 32768, just above
    // 32766; 0x4000 is 0.5 and gives 16383.5, cut to 16383.
    const short expected[4] = {-32767, 32766, 16383, -16383};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l[i], expected[i]);
        // A mono file fills both arrays with the same samples.
        EXPECT_EQ(r[i], expected[i]);
    }
    // No file open: the float read's failure.
    KxAudiofile closed(44100);
    EXPECT_FALSE(closed.readshort(l, r));
}

TEST_F(AudiofileTest, TheSwappedReadersReturnTheReadsOwnResult) {
    const std::string path = store("six.bin", "\x01\x02\x03\x04\x05\x06");
    KxAudiofile file(44100);
    ASSERT_EQ(file.openafread(path.c_str()), 2);  // no RIFF or FORM: nothing stays open
    FILE* raw = std::fopen(path.c_str(), "rb");
    ASSERT_NE(raw, nullptr);
    std::fclose(raw);
    // Through a file the object holds: a WAV whose data ends two bytes into a word.
    const std::string wav = store("w.wav", kxtest::AudioFileBytes::wave()
                                               .chunk("fmt ", kxtest::wavFormat(1, 1, 44100, 2, 16))
                                               .chunk("data", std::string("\x01\x02\x03\x04\x05\x06", 6))
                                               .bytes());
    ASSERT_EQ(file.openafread(wav.c_str()), 1);
    unsigned char word[8] = {};
    // A length that is not a whole number of 4-byte words is refused without consuming anything:
    // the next read still starts at byte 01, which the reversal moves to word[3].
    EXPECT_EQ(file.rawreadswapped(word, 3), 0);
    EXPECT_EQ(file.rawreadswapped(word, 4), 1);
    EXPECT_EQ(word[0], 0x04);
    EXPECT_EQ(word[3], 0x01);
    // After the first word only 05 and 06 are left, so a request for four bytes fails.
    EXPECT_EQ(file.rawreadunswapped(word, 4), 0);  // two bytes remain
    EXPECT_EQ(KxAudiofile::swap4bytes(0x11223344), 0x44332211);
}

TEST_F(AudiofileTest, SwappedAndDataWritesStoreTheirBytesInTheFilesOrder) {
    KxAudiofile file(44100);
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(file.rawwritedata(data, 8), 0);  // no format
    ASSERT_EQ(file.openafwrite(homeFile("o.aif").c_str()), 1);
    // In an AIFF this length is refused because 6 bytes are not whole 4-byte words. The 8 bytes
    // that follow are accepted, and each 16-bit pair is stored with its bytes exchanged.
    EXPECT_EQ(file.rawwritedata(data, 6), 0);
    EXPECT_EQ(file.rawwritedata(data, 8), 1);
    // Here whole 4-byte words are reversed, so 1 2 3 4 is stored as 4 3 2 1.
    EXPECT_EQ(file.rawwriteswapped(data, 8), 1);
    EXPECT_EQ(file.rawwriteswapped(data, 2), 0);
    // Once the format is WAV, rawwritedata passes bytes through unchanged and accepts any length,
    // here 3.
    file.setwaveformat();
    EXPECT_EQ(file.rawwritedata(data, 3), 1);
    file.close();
    // 8 + 8 + 3 bytes and nothing else: opening for writing and closing put no header into a file
    // that got only raw writes.
    EXPECT_EQ(kxtest::readFile(homeFile("o.aif")), std::string("\x02\x01\x04\x03\x06\x05\x08\x07"
                                                               "\x04\x03\x02\x01\x08\x07\x06\x05"
                                                               "\x01\x02\x03", 19));
}

TEST_F(AudiofileTest, TheIdentifierSearchFindsEveryOccurrence) {
    struct Case {
        std::string bytes;
        bool found;
        long after;
    };
    // A byte that breaks a partial match may itself begin the next one. In "dadata" the second d
    // ends the attempt "da" and must count as the first letter of the real match; a search that
    // simply dropped it would miss the identifier.
    const Case cases[] = {
        {"xxdataYY", true, 6},
        {"ddata", true, 5},   // the breaking byte starts the match
        {"dadata", true, 6},
        {"datdat", false, 0},
        {"dat", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The searched bytes are appended after an empty data chunk, outside the sizes the header
        // states. The search therefore has to run on the file itself and not stop where the
        // samples end.
        const std::string wav = store("id.wav", kxtest::AudioFileBytes::wave()
                                                    .chunk("fmt ", kxtest::wavFormat(1, 1, 44100, 2, 16))
                                                    .chunk("data", "") .bytes() + "ZZZZ" + c.bytes);
        KxAudiofile file(44100);
        ASSERT_EQ(file.openafread(wav.c_str()), 1);
        // The file stands at the first sample: 44 bytes in, then "ZZZZ".
        ASSERT_EQ(file.seektoident("ZZZZ"), 1);
        // The search goes forward from just behind "ZZZZ". The header's own data tag at byte 36
        // lies before that point, so it cannot satisfy the cases that expect nothing.
        EXPECT_EQ(file.seektoident("data"), c.found ? 1 : 0);
    }
}

TEST_F(AudiofileTest, OurOwnFilesReadBackThroughTheReader) {
    for (const char* name : {"back.wav", "back.aif"}) {
        SCOPED_TRACE(name);
        std::vector<float> l(300), r(300);
        for (int i = 0; i < 300; ++i) {
            // The ramp runs from -1.0 up to 149 / 150, and the right channel mirrors it, so both
            // signs of full scale are written.
            l[i] = static_cast<float>(i - 150) / 150.0f;
            r[i] = -l[i];
        }
        KxAudiofile writer(44100);
        ASSERT_EQ(writer.openafwrite(homeFile(name).c_str()), 1);
        ASSERT_EQ(writer.writefloat(l.data(), r.data(), 300), 1);
        writer.close();
        KxAudiofile reader(8000);
        ASSERT_EQ(reader.openafread(homeFile(name).c_str()), 1);
        EXPECT_EQ(reader.getsrate(), 44100);
        ASSERT_EQ(reader.getnumsamples(), 300);
        std::vector<float> bl(300), br(300);
        ASSERT_EQ(reader.readfloat(bl.data(), br.data()), 1);
        for (int i = 0; i < 300; ++i) {
            // Writing scales by 32767 and truncates, reading divides by 32768, so the signal does
            // not return unchanged. Frame 151 is 1 / 150, stored as 218 (from 218.4) and read back
            // as 218 / 32768.
            ASSERT_EQ(bl[i], static_cast<float>(static_cast<short>(l[i] * 32767.0f)) / 32768.0f) << i;
            ASSERT_EQ(br[i], static_cast<float>(static_cast<short>(r[i] * 32767.0f)) / 32768.0f) << i;
        }
    }
}

TEST_F(AudiofileTest, ClosingResetsTheObject) {
    const kxtest::SndfileLayout layout{"c", ".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 0, 1.0f};
    // 24 bits, two channels and 96000 are chosen to differ from what close() resets to, so a field
    // it left alone would show.
    ASSERT_TRUE(kxtest::writeWithSndfile(homeFile("c.aif"), layout, 10, 96000));
    KxAudiofile file(22050);
    EXPECT_EQ(file.getsrate(), 22050);
    EXPECT_EQ(file.getformat(), KxAudiofile::kNone);
    ASSERT_EQ(file.openafread(homeFile("c.aif").c_str()), 1);
    EXPECT_EQ(file.getsrate(), 96000);
    EXPECT_EQ(file.close(), 1);
    // Closing goes back to a fixed 44100, not to the 22050 that the constructor was given.
    EXPECT_EQ(file.getsrate(), 44100);
    EXPECT_EQ(file.getnumchan(), 1);
    EXPECT_EQ(file.getbitrate(), 16);
    EXPECT_EQ(file.getnumsamples(), 0);
    EXPECT_EQ(file.getformat(), KxAudiofile::kNone);
}

} // namespace
