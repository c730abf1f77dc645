/*
 * Pins the exact results of small text, path and sample helpers, edge cases included. Many of them
 * work on C strings and either write to a buffer the caller supplies or edit the path in place, so
 * the tests provide arrays with room to grow and often reuse one array through several calls.
 * Return values are checked along with the text where they tell whether something was changed,
 * found or cut. The sample tests use plain arrays and compare floats exactly.
 */
#include "KxPaths.h"
#include "KxSampleHelpers.h"
#include "KxStrings.h"
#include "KxTextFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(Strings, CaseHelpersUseThreadLocalBuffersAndCutLongInput) {
    EXPECT_STREQ(kx_toupper("Take 2b"), "TAKE 2B");
    EXPECT_STREQ(kx_tolower("Take 2B"), "take 2b");
    EXPECT_STREQ(kx_toupper2("x"), "X");
    std::string huge(2000, 'a');
    // The result is cut to 511 characters, which with the terminator fills 512 bytes.
    EXPECT_EQ(std::strlen(kx_toupper(huge.c_str())), 511u);
    // The pointer is kept while another thread converts a longer text; with one buffer for all
    // threads it would now read "OTHER THREAD".
    const char* mine = kx_toupper("main");
    std::thread([] { kx_toupper("other thread"); }).join();
    EXPECT_STREQ(mine, "MAIN");
    std::string c = "hello  wide\tworld (x";
    capitalize(c);
    EXPECT_EQ(c, "Hello  Wide\tWorld (X");
    // Vowels go and a "0" is appended, so even an empty name gives a non-empty result.
    EXPECT_EQ(removeVocals("Sequencer"), "Sqncr0");
    EXPECT_EQ(removeVocals(""), "0");
    EXPECT_TRUE(Kxisalnum(200));
    EXPECT_FALSE(Kxisalnum('_'));
}

TEST(Strings, ExportCharacterConversions) {
    char out[64];
    insertChar13("a\nb", out);
    EXPECT_STREQ(out, "a\r\nb");
    eraseChar13("a\r\nb\r", out);
    EXPECT_STREQ(out, "a\nb");
    changeChar10ToBreak("a\nb", out);
    EXPECT_STREQ(out, "a\\nb");
    changeChar34Add92("say \"x\"", out);
    EXPECT_STREQ(out, "say \\\"x\\\"");
    // Letters become lower case and each character that is neither letter nor digit becomes one
    // "_", so the 19 characters stay 19.
    changeCharToJava("My (Great), Name-1;", out);
    EXPECT_STREQ(out, "my__great___name_1_");
    char b[32] = "Lane [3] x";
    exchangebracketcontent(b, 12);
    EXPECT_STREQ(b, "Lane [12]");
}

struct ExtCase {
    const char* name;
    const char* ext;
    bool match;
};

TEST(Strings, ComparisonHelpers) {
    // The tail of the name is compared, with no dot required: "kxe" matches itself, an empty
    // extension matches "a.kxe", and "xe" is too short for "kxe".
    for (ExtCase c : {ExtCase{"preset.kxe", "kxe", true}, {"preset.axe", "kxe", false}, {"kxe", "kxe", true},
                      {"", "", true}, {"xe", "kxe", false}, {"a.kxe", "", true}}) {
        EXPECT_EQ(compareextension(c.name, c.ext), c.match) << c.name << " " << c.ext;
    }
    EXPECT_TRUE(compareBegin("Quintavelle Bass", "Quintavelle "));
    EXPECT_FALSE(compareBegin("abc", "abc"));
    EXPECT_TRUE(compareBegin("abc", ""));
    EXPECT_TRUE(containsStr("abcdef", "cd"));
    EXPECT_FALSE(containsStr("cd", "cd"));
    EXPECT_TRUE(hasExtension("/x/name.kxe", ".kxe"));
    EXPECT_FALSE(hasExtension("/x/name.kxs", ".kxe"));
    // A null extension asks for any extension at all. The dot in "/x.y/name" belongs to a folder
    // and does not count.
    EXPECT_FALSE(hasExtension("/x.y/name", nullptr));
    EXPECT_TRUE(hasExtension("ab.c", nullptr));
    EXPECT_FALSE(hasExtension("a.c", ""));
    // The tag "<a>" takes offsets 0 to 2 and "1" offset 3, so the result 4 is the position of the
    // "<" that opens the tag.
    EXPECT_EQ(findTag("b", "<a>1<b>2</b>"), 4);
    EXPECT_EQ(findTag("c", "<a>"), -1);
    EXPECT_EQ(getTagContent("b", "<a>1<b>two</b>"), "two");
    EXPECT_EQ(getTagContent("b", "<b>open"), "");
}

TEST(Strings, SplitAndReplace) {
    EXPECT_EQ(Kx_split("", ';'), std::vector<std::string>{""});
    EXPECT_EQ(Kx_split("a;;b;", ';'), (std::vector<std::string>{"a", "", "b", ""}));
    std::string s = "aaaa";
    // Matches are taken at 0 and 2 of the old text; searching the result "aa" again would shrink
    // it further to "a".
    EXPECT_TRUE(replaceAll(s, "aa", "a", 0));
    EXPECT_EQ(s, "aa");
    s = "xaxa";
    EXPECT_TRUE(replaceAll(s, "a", "aa", 2));
    EXPECT_EQ(s, "xaxaa");
    EXPECT_FALSE(replaceAll(s, "", "a", 0));
    EXPECT_FALSE(replaceAll(s, "a", "b", 99));
    s = "a-b-c";
    EXPECT_TRUE(stringexchange(s, "-", "--"));
    EXPECT_EQ(s, "a--b--c") << "a replacement containing the search text ends";
    EXPECT_FALSE(stringexchange(s, "", "x"));
    EXPECT_FALSE(stringexchange(s, "z", "x"));
    s = "aXbX";
    EXPECT_TRUE(stringexchange(s, "X", "aX"));
    EXPECT_EQ(s, "aaXbaX");
}

TEST(Paths, CStringSurgery) {
    char p[128] = "/a/b";
    EXPECT_TRUE(catseperatorifnotthere(p));
    EXPECT_STREQ(p, "/a/b/");
    EXPECT_FALSE(catseperatorifnotthere(p));
    EXPECT_TRUE(killseperatorifhere(p));
    EXPECT_STREQ(p, "/a/b");
    std::strcpy(p, "/x/Lead");
    EXPECT_TRUE(catextensionifnotthere(p, "kxe"));
    EXPECT_STREQ(p, "/x/Lead.kxe");
    EXPECT_FALSE(catextensionifnotthere(p, "kxe"));
    EXPECT_STREQ(p, "/x/Lead.kxe");
    std::strcpy(p, "/x.y/name.old.ext");
    // The whole run ".old.ext" is replaced, not just the last extension, while the dot in the
    // folder "x.y" is left alone.
    stripAndRepairExtension(p, "kxe");
    EXPECT_STREQ(p, "/x.y/name.kxe");
    std::strcpy(p, "/x/name");
    stripAndRepairExtension(p, ".wav");
    EXPECT_STREQ(p, "/x/name.wav");
    std::strcpy(p, "/a/b/c.kxe");
    oneDirUp(p);
    EXPECT_STREQ(p, "/a/b");
    std::strcpy(p, "/a\\b/c.kxe");
    getpathfromfilepath(p);
    EXPECT_STREQ(p, "/a\\b/");
    std::strcpy(p, "noseparator");
    getpathfromfilepath(p);
    EXPECT_STREQ(p, "");
    // The name is cut at its first dot, which gives "Take 10". getFileNameWithoutExtension, by
    // contrast, removes only the last extension and turns "a.b.kxe" into "a.b".
    std::strcpy(p, "/a/Take 10.old.kxe");
    getfilename(p);
    EXPECT_STREQ(p, "Take 10");
    std::strcpy(p, "a.b.averyveryverylongextension");
    getextension(p);
    EXPECT_STREQ(p, "averyveryverylo");
    std::string longName = "/" + std::string(300, 'n') + ".kxe";
    std::vector<char> buf(longName.begin(), longName.end());
    buf.push_back(0);
    getfilename(buf.data());
    EXPECT_EQ(std::strlen(buf.data()), 103u);
}

TEST(Paths, BoundedCopies) {
    // The size passed along counts the terminator: "abc" just fits in 4 bytes and returns 1, while
    // a cut or null source returns 0 and still leaves a terminated string.
    char d[4];
    EXPECT_EQ(KxStrCpy(d, "abc", 4), 1);
    EXPECT_STREQ(d, "abc");
    EXPECT_EQ(KxStrCpy(d, "abcd", 4), 0);
    EXPECT_STREQ(d, "abc");
    EXPECT_EQ(KxStrCpy(d, nullptr, 4), 0);
    EXPECT_STREQ(d, "");
    EXPECT_EQ(KxStrCpy(nullptr, "a", 4), 0);
    limitedStrCpy(d, "wxyz", 4);
    EXPECT_STREQ(d, "wxy");
}

TEST(Paths, StdStringHelpers) {
    EXPECT_EQ(getFileNameWithExtension("C:\\early\\dir/later/name.kxe"), "name.kxe");
    EXPECT_EQ(getFileNameWithExtension("name"), "name");
    EXPECT_EQ(getFileNameWithoutExtension("/p/a.b.kxe"), "a.b");
    EXPECT_EQ(getFileExtension("/p/a.kxe"), ".kxe");
    EXPECT_EQ(getFileExtension("/p/a"), "");
    EXPECT_EQ(getFolderName("/one/two/three.kxe"), "two");
    EXPECT_EQ(getFolderName("two/three"), "two/three");
}

TEST(TextFormat, LinesEndAtLineFeedsAndEscapedBreaks) {
    char out[16];
    EXPECT_EQ(getnumLineBreaks("a\nb"), 2);
    EXPECT_EQ(getnumLineBreaks("a\\nb\n"), 3);
    EXPECT_TRUE(getLine(1, out, "a\nb"));
    EXPECT_STREQ(out, "b");
    EXPECT_TRUE(getLine(1, out, "a\n\nb"));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(getLine(2, out, "a\n\\nb"));
    EXPECT_STREQ(out, "b");
    EXPECT_TRUE(getLine(1, out, "a\n"));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(getLine(2, out, "a\n"));
    EXPECT_STREQ(out, "");
    char small[4];
    EXPECT_TRUE(getLine(0, small, "abcdefgh", sizeof small));
    EXPECT_STREQ(small, "abc");
}

TEST(TextFormat, NotesNumbersAndDumps) {
    char note[8];
    valtonote(0, note);
    EXPECT_STREQ(note, "C -2");
    valtonote(1, note);
    // The value 1 stands for MIDI note 127: 10 octaves of 12 plus 7, hence the note G, in octave
    // -2 + 10 = 8.
    EXPECT_STREQ(note, "G 8");
    EXPECT_EQ(nextPow2(0), 1);
    EXPECT_EQ(nextPow2(5), 8);
    EXPECT_EQ(nextPow2(1024), 1024);
    EXPECT_EQ(getRandomNumber(5, 5), 5);
    int r = getRandomNumber(3, 6);
    EXPECT_TRUE(r >= 3 && r < 6);
    float f[2] = {1.0f, 0.5f};
    std::string out;
    writeData(out, f, kPrintFloat, 2);
    EXPECT_EQ(out, " 1.000000f ,0.500000f");
    int iv[65];
    for (int k = 0; k < 65; ++k) iv[k] = k;
    out.clear();
    writeData(out, iv, kPrintInt, 65);
    EXPECT_EQ(out.substr(0, 6), "0,1,2,");
    // The line break follows the 64th value, at index 63, and comes before the comma, so 65 values
    // are the fewest that show it.
    EXPECT_EQ(out.substr(out.size() - 6), "63\n,64");
    int r0[2] = {1, 2}, r1[2] = {3, 4};
    void* rows[2] = {r0, r1};
    out.clear();
    writeData(out, rows, kPrintInt, 2, 2, true);
    EXPECT_EQ(out, "{{ 1 , 2 },{ 3 , 4 }};");
    EXPECT_GT(getCurrentMilliSecond(), 1600000000000ull);
}

TEST(SampleHelpers, ConversionClippingAndShape) {
    EXPECT_EQ(getconvertsize(0.0f, 44100.0f, 10), 0);
    EXPECT_EQ(getconvertsize(44100.0f, 22050.0f, 10), 5);
    float in[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    // Doubling the rate turns 4 samples into 8, so out must be twice as long as in. Values in
    // between are linear; the last one, 1.5, lies halfway between 3 and a zero after the end.
    float out[8] = {};
    samplerateconverter(1.0f, 2.0f, in, out, 4);
    const float want[8] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 1.5f};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], want[k]) << k;
    float c[3] = {2.0f, -2.0f, 0.5f};
    clipBuffer(c, 3);
    EXPECT_EQ(c[0], 0.999f);
    EXPECT_EQ(c[1], -0.999f);
    EXPECT_EQ(c[2], 0.5f);
    EXPECT_EQ(processShaped(11.0f), 15.0f);
    EXPECT_EQ(processShaped(-11.0f), -15.0f);
    EXPECT_EQ(processShaped(2.0f), 0.0f);
}
