// Our own bounded reading of property list files: how deep a file nests, as the plist library
// would build it, whatever comments, CDATA sections, processing instructions, DOCTYPEs and
// quoted attributes stand around its elements; what a binary file stands for, each value as
// often as it is referred to; and each value as the format defines it, the same for two files
// that hold the same values whatever their layout, and none where a value is not one the
// format defines exactly.
#include "KxPlistFiles.h"
#include "PlistReading.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using macos::kPlistMaxNesting;
using macos::PlistReading;

std::string repeated(const std::string& text, std::size_t n) {
    std::string out;
    out.reserve(text.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += text;
    return out;
}

// The count is of arrays alone. What stands around them adds one level, so a file of n arrays
// nests n + 1 deep.
std::string nestedXml(std::size_t arrays) { return kxtest::nestedSettings(arrays, false); }
std::string nestedBinary(std::size_t arrays) { return kxtest::nestedSettings(arrays, true); }

// Asks for the outcome only; the last argument is what makes the reading also give values, as
// valuesOf does.
PlistReading::Outcome outcomeOf(const std::string& bytes) {
    return macos::readPlist(bytes.data(), bytes.size(), false).outcome;
}

// How deep the library's tree nests arrays and dictionaries (its root at 1), walked with a
// stack; nothing where the library reads no tree.
std::optional<std::size_t> libraryDepth(const std::string& bytes) {
    // Stays null when the library builds no tree, which sets an unreadable file apart from one
    // whose root is a plain value and whose depth is 0.
    plist_t root = nullptr;
    if (plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    } else {
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    }
    if (root == nullptr) return std::nullopt;
    std::size_t deepest = 0;
    // Pairs each node with its own depth. The stack is on the heap, so a deep tree cannot exhaust
    // the call stack here. The nodes belong to the root and are freed only with it, after the
    // walk.
    std::vector<std::pair<plist_t, std::size_t>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const plist_type type = plist_get_node_type(node);
        // Plain values add no level: an array holding one string has depth 1, not 2.
        if (type != PLIST_ARRAY && type != PLIST_DICT) continue;
        deepest = std::max(deepest, depth);
        for (uint32_t i = 0; i < (type == PLIST_ARRAY ? plist_array_get_size(node) : 0); ++i) {
            pending.emplace_back(plist_array_get_item(node, i), depth + 1);
        }
        if (type == PLIST_DICT) {
            plist_dict_iter at = nullptr;
            plist_dict_new_iter(node, &at);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                // The key is a copy that the caller must free on each round, while the item still
                // belongs to the tree. A null item marks the end of the dictionary.
                plist_dict_next_item(node, at, &key, &item);
                std::free(key);
                if (item == nullptr) break;
                pending.emplace_back(item, depth + 1);
            }
            std::free(at);
        }
    }
    plist_free(root);
    return deepest;
}

} // namespace

TEST(PlistReading, AFileAtTheNestingBoundIsReadAndOneLevelDeeperIsRefusedInBothForms) {
    for (const auto& [form, nested] :
         {std::pair<const char*, std::function<std::string(std::size_t)>>{"XML", nestedXml},
          {"binary", nestedBinary}}) {
        SCOPED_TRACE(form);
        // One array fewer than the bound, plus the level around them, lands exactly on the bound,
        // which is still allowed. One more array goes over it.
        EXPECT_EQ(outcomeOf(nested(kPlistMaxNesting - 1)), PlistReading::Read);
        EXPECT_EQ(libraryDepth(nested(kPlistMaxNesting - 1)), kPlistMaxNesting);
        EXPECT_EQ(outcomeOf(nested(kPlistMaxNesting)), PlistReading::TooDeep);
        // Far past the bound the reading must still end with an ordinary refusal. Only our reading
        // is asked here, not the library.
        EXPECT_EQ(outcomeOf(nested(50000)), PlistReading::TooDeep);
    }
}

// Whatever stands around the elements, the reading finds the nesting the library builds: a
// tree deeper than the bound is never read, one within it always is.
TEST(PlistReading, TheXmlNestingIsFoundAsTheLibraryBuildsItWhateverStandsAroundTheElements) {
    // A file is put together as before, the opening root and dictionary, open repeated, innermost
    // once, then close repeated. The texts in open and close must therefore balance one array per
    // repetition.
    struct Disguise {
        const char* name;
        std::string open, close, before, innermost;
    };
    const Disguise disguises[] = {
        {"plain", "<array>", "</array>", "", "<string>x</string>"},
        {"a quoted '>' and '<' in an attribute", "<array note=\"a > b < c\">", "</array >", "", "<true/>"},
        {"comments holding end tags", "<array><!-- </array></dict> -->", "<!--</array>--></array>", "", "<false/>"},
        {"CDATA holding end tags", "<array>", "</array>", "", "<string><![CDATA[</array></dict>]]></string>"},
        {"processing instructions with a quoted '?>'", "<?step a=\"?>\"?><array>", "</array>", "",
         "<integer>1</integer>"},
        {"a DOCTYPE whose subset holds a quoted ']>'", "<array>", "</array>", "<!DOCTYPE plist [<!ENTITY x \"]>\">]>",
         "<string/>"},
        {"an empty array innermost", "<array>", "</array>", "", "<array/>"},
        {"a comment in a text", "<array>", "</array>", "", "<string>a<!-- <array> -->b</string>"},
    };
    for (const Disguise& d : disguises) {
        // With the dictionary around them, these counts nest one below the bound, at it and one
        // above it. An innermost empty array adds a further level, so that disguise gives the
        // bound, then one and two above it.
        for (std::size_t arrays : {kPlistMaxNesting - 2, kPlistMaxNesting - 1, kPlistMaxNesting}) {
            SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(arrays) + " arrays");
            const std::string file = d.before + "<plist><dict><key>deep</key>" + repeated(d.open, arrays) +
                                     d.innermost + repeated(d.close, arrays) + "</dict></plist>";
            const std::optional<std::size_t> depth = libraryDepth(file);
            ASSERT_TRUE(depth.has_value());
            // The expected outcome comes from the depth the library found and not from the count
            // of arrays, so a disguise that changes the nesting is still judged rightly.
            EXPECT_EQ(outcomeOf(file), *depth > kPlistMaxNesting ? PlistReading::TooDeep : PlistReading::Read)
                << *depth;
        }
    }
    // An empty root takes what follows it, as the library has it.
    const std::string afterEmptyRoot =
        "<array/>" + repeated("<array>", kPlistMaxNesting) + repeated("</array>", kPlistMaxNesting);
    // The arrays that follow become children of the empty root, so they nest one deeper than their
    // own number and pass the bound. Taken as a separate root they would just fit.
    EXPECT_EQ(libraryDepth(afterEmptyRoot), kPlistMaxNesting + 1);
    EXPECT_EQ(outcomeOf(afterEmptyRoot), PlistReading::TooDeep);
}

// Random files of arrays and dictionaries spelt every way the library takes them, with
// comments, CDATA sections, processing instructions and quoted attributes between them, around
// the bound: each is judged by the depth the library builds of it.
TEST(PlistReading, RandomXmlFilesAreJudgedByTheDepthTheLibraryBuilds) {
    // Entries pair up with closes by index, so the two lists must keep the same order. The last
    // pair opens and closes two levels, a dictionary and an array; the others one.
    const char* const opens[] = {"<array>", "<array a=\"<\">", "<array\n>", "<array x=\">\" >",
                                 "<dict><key>k</key><array>"};
    const char* const closes[] = {"</array>", "</array\t>", "</array >", "</array>", "</array></dict>"};
    // Pieces that leave the current level as it is. Several carry array tags inside comments,
    // CDATA or instructions, which a reading that merely counted tags would get wrong.
    const char* const between[] = {"<!-- </array> <array> -->",
                                   "<string><![CDATA[</array>]]></string>",
                                   "<?x \"?>\" <array>?>",
                                   "<array/>",
                                   "<true/>",
                                   " \n\t",
                                   "<string>&amp;</string>",
                                   "<key>k</key>"};
    // The seed is fixed and the generator's sequence is set by the standard, so a failure comes
    // back on each run with the same file.
    std::mt19937 random(20251218);
    int read = 0, tooDeep = 0;
    for (int round = 0; round < 300; ++round) {
        std::string file = "<plist><array>";
        // The closing texts still owed, innermost last. The outermost array is not among them,
        // since it is closed separately at the end.
        std::vector<const char*> open;
        for (int i = 0, n = 250 + static_cast<int>(random() % 150); i < n; ++i) {
            // Of ten picks, five open, two close and three add a piece in between; a close with
            // nothing open becomes a piece as well. Openings outweigh closings, so the nesting
            // grows by roughly a third of a level per step over 250 to 399 steps.
            const unsigned pick = random() % 10;
            if (pick < 5) {
                const unsigned kind = random() % 5;
                file += opens[kind];
                open.push_back(closes[kind]);
            } else if (pick < 7 && !open.empty()) {
                file += open.back();
                open.pop_back();
            } else {
                // A key is a value of its own inside an array.
                file += between[random() % 8];
            }
        }
        // Closes what is left from the inside out, so that every file is well nested and the
        // library can be expected to build a tree of it.
        while (!open.empty()) {
            file += open.back();
            open.pop_back();
        }
        file += "</array></plist>";
        const std::optional<std::size_t> depth = libraryDepth(file);
        SCOPED_TRACE(file);
        ASSERT_TRUE(depth.has_value());
        const PlistReading::Outcome outcome = outcomeOf(file);
        ASSERT_EQ(outcome, *depth > kPlistMaxNesting ? PlistReading::TooDeep : PlistReading::Read) << *depth;
        ++(outcome == PlistReading::Read ? read : tooDeep);
    }
    // Both sides of the bound were met.
    EXPECT_GT(read, 20);
    // If the bound or the file sizes changed so that nearly all files fell on one side, the
    // comparisons above would still pass while testing one outcome; these counts make that fail.
    EXPECT_GT(tooDeep, 20);
}

TEST(PlistReading, ABinaryFileIsReadWithinWhatItStandsForAndItsObjectTable) {
    // The file is a function, so each one is built only when its turn comes and the large ones are
    // not all held at once.
    struct Case {
        const char* name;
        std::function<std::string()> file;
        PlistReading::Outcome outcome;
    };
    const Case cases[] = {
        {"one text referred to from a million places",
         [] {
             kxtest::BinaryPlist file;
             // A single object with 1 << 20 references to it: the text takes a few bytes in the
             // file but stands for more than a million values.
             const std::size_t text = file.ascii("x");
             return file.bytes(
                 file.dictionary({{file.ascii("a"), file.array(std::vector<std::size_t>(1 << 20, text))}}));
         },
         PlistReading::TooLarge},
        {"an array referred to twice by each of 40 levels",
         [] {
             kxtest::BinaryPlist file;
             std::size_t inner = file.boolean(true);
             // Each round doubles what the file stands for while adding one object, so 40 rounds
             // make 2^40 values out of some forty objects.
             for (int i = 0; i < 40; ++i) inner = file.array({inner, inner});
             return file.bytes(file.dictionary({{file.ascii("a"), inner}}));
         },
         PlistReading::TooLarge},
        {"a megabyte of text referred to 65 times",
         [] {
             kxtest::BinaryPlist file;
             // The megabyte is stored once, but 65 references to it stand for 65 megabytes, so
             // size must be counted per reference and not per object.
             const std::size_t text = file.data(std::string(1 << 20, 'x'));
             return file.bytes(file.dictionary({{file.ascii("a"), file.array(std::vector<std::size_t>(65, text))}}));
         },
         PlistReading::TooLarge},
        {"an array inside itself",
         [] {
             kxtest::BinaryPlist file;
             const std::size_t key = file.ascii("a");
             // The index the next object will get. It has to be taken right before the array is
             // added, after the key, or the array would refer to something other than itself.
             const std::size_t self = file.size();
             file.array({self});
             return file.bytes(file.dictionary({{key, self}}));
         },
         PlistReading::TooDeep},
        {"a reference past the objects",
         [] {
             kxtest::BinaryPlist file;
             // The file holds only the key and the dictionary, so index 7 names no object.
             return file.bytes(file.dictionary({{file.ascii("a"), 7}}));
         },
         PlistReading::Malformed},
        {"a key that is no text",
         [] {
             kxtest::BinaryPlist file;
             return file.bytes(file.dictionary({{file.integer(1), file.integer(2)}}));
         },
         PlistReading::Malformed},
        {"a text longer than the file",
         [] {
             kxtest::BinaryPlist file;
             std::string bytes = file.bytes(file.dictionary({{file.ascii("key"), file.ascii("value")}}));
             // Byte 8 follows the eight-byte header and is the marker of the first object. 0x5e
             // claims an ASCII text of 14 characters where the key has 3, so the text would run on
             // into what follows the objects.
             bytes[8] = '\x5e';
             return bytes;
         },
         PlistReading::Malformed},
        {"an offset table past the trailer",
         [] {
             kxtest::BinaryPlist file;
             std::string bytes = file.bytes(file.dictionary({}));
             // The trailer ends with the offset table's position, stored with its lowest byte
             // last. 0x7f moves it to 127 or beyond, past the end of a file that holds one empty
             // dictionary.
             bytes[bytes.size() - 1] = '\x7f';
             return bytes;
         },
         PlistReading::Malformed},
        {"a trailer alone", [] { return std::string("bplist00") + std::string(32, '\0'); }, PlistReading::Malformed},
        {"a shared text within the bounds",
         [] {
             kxtest::BinaryPlist file;
             // Sharing is not refused for itself: a thousand references to a short text stay
             // within the bounds, unlike the million above.
             const std::size_t text = file.ascii("x");
             return file.bytes(file.dictionary({{file.ascii("a"), file.array(std::vector<std::size_t>(1000, text))}}));
         },
         PlistReading::Read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.file();
        EXPECT_EQ(outcomeOf(bytes), c.outcome);
        // What the reading refuses for its form the library reads as nothing either, where it
        // can be asked without harm.
        if (c.outcome == PlistReading::Malformed) {
            EXPECT_FALSE(libraryDepth(bytes).has_value());
        }
    }
}

namespace {

// Being read and having values are separate answers. The outcome must be Read in either case, and
// the result is empty where some value is not one the format defines exactly.
std::optional<std::string> valuesOf(const std::string& bytes) {
    const PlistReading reading = macos::readPlist(bytes.data(), bytes.size(), true);
    EXPECT_EQ(reading.outcome, PlistReading::Read);
    return reading.values;
}

// The entries go in unescaped, so a caller can place malformed values and entities in an otherwise
// sound file.
std::string inXml(const std::string& entries) { return "<plist version=\"1.0\"><dict>" + entries + "</dict></plist>"; }

} // namespace

TEST(PlistReading, FilesHoldingTheSameValuesReadTheSameWhateverTheirLayout) {
    // Each pair differs only in spelling, such as an entity against CDATA, a sign or spaces around
    // a number, line breaks inside base64, or a comment after the values.
    const std::pair<std::string, std::string> same[] = {
        {inXml("<key>a</key><string>x &amp; y</string>"),
         "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x\">\n<plist>\n  <dict>\n"
         "    <key>a</key>\n    <string><![CDATA[x & y]]></string>\n  </dict>\n</plist>\n"},
        {inXml("<key>n</key><integer>5</integer><key>r</key><real>1.5</real>"),
         inXml("<key>n</key><integer> +5 </integer><key>r</key><real>1.50</real>")},
        {inXml("<key>d</key><data>AAEC/w==</data>"), inXml("<key>d</key><data>\n\tAAEC\n\t/w==\n</data>")},
        {inXml("<key>t</key><string>&#x263A;</string>"), inXml("<key>t</key><string>\xe2\x98\xba</string>")},
        {inXml("<key>w</key><date>2001-01-01T00:00:10Z</date>"),
         inXml("<key>w</key><date>2001-01-01T00:00:10Z</date><!-- end -->")},
    };
    for (const auto& [a, b] : same) {
        SCOPED_TRACE(a);
        EXPECT_EQ(valuesOf(a), valuesOf(b));
        // Two files without values would also compare equal, so this makes sure that there was
        // something to compare.
        ASSERT_TRUE(valuesOf(a).has_value());
    }
    // Binary files: a text in UTF-16 or ASCII, an integer in one byte or eight, a real as a
    // float or a double, and references of one byte or two.
    kxtest::BinaryPlist narrow, wide;
    const std::string one = narrow.bytes(narrow.dictionary({{narrow.ascii("t"), narrow.ascii("abc")},
                                                            {narrow.ascii("n"), narrow.integer(5)},
                                                            {narrow.ascii("r"), narrow.real(0.5)}}));
    // Made before the dictionary's other objects, so the order of the object table differs between
    // the two files as well.
    const std::size_t realKey = wide.utf16(u"r");
    // 0.5 is exact in both a float and a double. A number such as 0.1 would be rounded differently
    // in each, and the two files would then hold different values.
    const std::size_t half = wide.singleReal(0.5f);
    const std::string other =
        wide.bytes(wide.dictionary({{wide.utf16(u"t"), wide.utf16(u"abc")},
                                    {wide.ascii("n"), wide.integerBytes(std::string("\0\0\0\0\0\0\0\5", 8))},
                                    {realKey, half}}),
                   2);
    EXPECT_EQ(valuesOf(one), valuesOf(other));
    ASSERT_TRUE(valuesOf(one).has_value());
}

TEST(PlistReading, AValueNotAsTheFormatDefinesItLeavesTheFileWithoutValues) {
    // Each entry comes close to a good value: digits with a tail, a day February lacks, base64 of
    // three characters instead of a multiple of four, or a reference to half of a surrogate pair.
    // None may be trimmed or rounded into something usable.
    const std::string xml[] = {
        "<key>n</key><integer>0x10</integer>",
        "<key>n</key><integer>5abc</integer>",
        "<key>n</key><integer></integer>",
        "<key>n</key><integer>&#53;</integer>",
        "<key>n</key><integer>999999999999999999999999999999999999999999</integer>",
        "<key>r</key><real>1.5abc</real>",
        "<key>w</key><date>2020-02-30T00:00:00Z</date>",
        "<key>w</key><date>2020-01-01T00:00:00.5Z</date>",
        "<key>d</key><data>AA!EC</data>",
        "<key>d</key><data>AAE</data>",
        "<key>t</key><string>&ampere;</string>",
        "<key>t</key><string>&#xD800;</string>",
        "<key>b</key><true>yes</true>",
    };
    for (const std::string& entry : xml) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(valuesOf(inXml(entry)).has_value());
    }
    // Even when the first document is sound, a second one after it leaves the whole file without
    // values.
    EXPECT_FALSE(valuesOf(inXml("<key>a</key><string>x</string>") + "<plist><dict/></plist>").has_value());
    // The first text has a high surrogate followed by an ordinary letter instead of its other
    // half; the second has a byte above 0x7f in an object marked as ASCII.
    const std::function<std::size_t(kxtest::BinaryPlist&)> binary[] = {
        [](kxtest::BinaryPlist& file) { return file.utf16(u"\xD800x"); },
        [](kxtest::BinaryPlist& file) { return file.ascii("caf\xe9"); },
    };
    for (const auto& value : binary) {
        kxtest::BinaryPlist file;
        // The value is added before its key and dictionary. Its index belongs to this builder
        // alone, hence a new file for each case.
        const std::size_t v = value(file);
        EXPECT_FALSE(valuesOf(file.bytes(file.dictionary({{file.ascii("k"), v}}))).has_value());
    }
}
