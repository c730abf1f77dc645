/*
 * Checks the natural sort order of names in two ways: by general properties over seeded random
 * names and by fixed examples. The comparators must first hold as strict weak orders, since
 * std::sort has undefined behaviour without that. The listing sort is then compared with a
 * std::sort that uses the same comparator plus a byte-wise tie-break, and run again on a shuffled
 * list to show that the input order leaves no trace. Folder orders, which move certain names to
 * the front or the back, have examples of their own.
 */
#include "KxNaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The same seed gives the same names on every run, because the sequence of std::mt19937 is fixed
// by the standard, so a failing seed can be replayed. Lengths run from 0 to 5, so empty names can
// occur too.
std::vector<std::string> randomNames(unsigned seed, int count) {
    // Short names over a small alphabet with digit runs and "_", so that ties,
    // leading zeros, prefixes and case differences all occur often.
    const std::string alphabet = "aAbB_0127 x";
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k) {
        std::string s;
        int len = static_cast<int>(rng() % 6);
        for (int i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
        out.push_back(s);
    }
    return out;
}

template <typename Less>
void expectStrictWeakOrder(const std::vector<std::string>& v, Less less) {
    // Neither name being less counts as a tie. Transitivity of ties needs its own check below, as
    // it does not follow from that of less.
    auto equiv = [&](const std::string& a, const std::string& b) { return !less(a, b) && !less(b, a); };
    for (const auto& a : v) {
        ASSERT_FALSE(less(a, a)) << "irreflexive: " << a;
        for (const auto& b : v) {
            if (less(a, b)) {
                ASSERT_FALSE(less(b, a)) << "asymmetric: " << a << " | " << b;
            }
            for (const auto& c : v) {
                if (less(a, b) && less(b, c)) {
                    ASSERT_TRUE(less(a, c)) << a << " < " << b << " < " << c;
                }
                if (equiv(a, b) && equiv(b, c)) {
                    ASSERT_TRUE(equiv(a, c)) << a << " ~ " << b << " ~ " << c;
                }
            }
        }
    }
}

} // namespace

TEST(NaturalOrder, EveryComparatorIsAStrictWeakOrder) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
        // The check is cubic: 50 random names plus 14 fixed ones make 64, or 262,144 triples per
        // comparator, so raise the count with care.
        std::vector<std::string> names = randomNames(seed, 50);
        // Twenty nines exceed the unsigned 64-bit maximum of 18446744073709551615, so a digit run
        // parsed into a plain integer would overflow.
        names.insert(names.end(), {"7y", "007x", "a_b", "a0b", "a5", "a05", "a_5", "User", "Midi Programs",
                                   "Quintavelle Bass", "A_1", "A01", "99999999999999999999", "\xC3\xA9t\xC3\xA9"});
        expectStrictWeakOrder(names, Kx_basenameCompareUp());
        expectStrictWeakOrder(names, Kx_FolderCompareUpString());
        expectStrictWeakOrder(names, Kx_FolderCompare_MidiUserLastString());
        expectStrictWeakOrder(names, [](const std::string& a, const std::string& b) {
            return Kx_FolderCompareUp()(KxDirHelper("/", a, true, false), KxDirHelper("/", b, true, false));
        });
    }
}

TEST(NaturalOrder, SortsTheNamesAsStated) {
    Kx_basenameCompareUp less;
    EXPECT_TRUE(less("Take 2", "Take 10"));
    EXPECT_FALSE(less("Take 10", "Take 2"));
    EXPECT_TRUE(less("beat", "Beat 1"));
    EXPECT_FALSE(less("a_b", "a0b"));
    EXPECT_FALSE(less("a0b", "a_b"));
    EXPECT_TRUE(less("007x", "7y"));
    EXPECT_FALSE(less("7y", "007x"));
    std::vector<std::string> files{"Take 10", "beat", "Take 2", "Beat 1", "7y", "007x"};
    sortCaseInsensitive(files);
    EXPECT_EQ(files, (std::vector<std::string>{"007x", "7y", "beat", "Beat 1", "Take 2", "Take 10"}));
    char a[] = "b10", b[] = "b9", c[] = "A";
    char* raw[] = {a, b, c};
    sortCaseInsensitive(raw, 3);
    EXPECT_STREQ(raw[0], "A");
    EXPECT_STREQ(raw[1], "b9");
    // No expectation follows: with a null array the call must return without reading the five
    // claimed entries.
    sortCaseInsensitive(static_cast<char**>(nullptr), 5);
}

TEST(NaturalOrder, SortingAListingFollowsTheComparatorAndBreaksTiesByBytes) {
    // Many names, ties among them ("a5", "A05", "a_5"), long digit runs, bytes over 127.
    for (unsigned seed = 3; seed <= 6; ++seed) {
        std::vector<std::string> names = randomNames(seed, 400);
        names.insert(names.end(), {"a5", "A05", "a_5", "a5", "99999999999999999999", "099999999999999999999",
                                   "100000000000000000000", "\xC3\xA9t\xC3\xA9", "\xFF", "~", "/", "9", "_"});
        std::vector<std::string> sorted = names;
        sortCaseInsensitive(sorted);
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            Kx_basenameCompareUp less;
            // "a5" and "A05" tie under less, so the bytes decide: "A" is 0x41 and "a" is 0x61,
            // which puts "A05" first.
            return less(a, b) || (!less(b, a) && a < b);
        });
        ASSERT_EQ(sorted, expected) << "seed " << seed;
        // The folder's own order of entries does not matter.
        std::shuffle(names.begin(), names.end(), std::mt19937(seed));
        sortCaseInsensitive(names);
        EXPECT_EQ(names, expected);
    }
}

TEST(NaturalOrder, FolderOrders) {
    std::vector<std::string> banks{"User", "Bass", "Midi Programs", "Arp"};
    sortCaseInsensitiveFolders_MidiUserLastString(banks);
    EXPECT_EQ(banks[0], "Arp");
    EXPECT_EQ(banks[1], "Bass");
    // The two names must take the last two places, but their order between themselves is left
    // open.
    EXPECT_TRUE((banks[2] == "Midi Programs" && banks[3] == "User") ||
                (banks[2] == "User" && banks[3] == "Midi Programs"));

    std::vector<KxDirHelper> dirs{{"/", "Aardvark", true, false}, {"/", "Quintavelle Drums", true, false}};
    sortCaseInsensitiveFolders(dirs);
    EXPECT_EQ(dirs[0].name, "Quintavelle Drums");
    Kx_FolderCompareUp folderLess;
    KxDirHelper a1("/", "A_1", true, false), a01("/", "A01", true, false);
    EXPECT_FALSE(folderLess(a1, a01));
    EXPECT_FALSE(folderLess(a01, a1));
    std::vector<std::string> names{"A_1", "A01"};
    sortCaseInsensitiveFoldersString(names);
    // The names that tied above as KxDirHelper entries come out by bytes, "0" (0x30) before "_"
    // (0x5F), so the input order must flip.
    EXPECT_EQ(names, (std::vector<std::string>{"A01", "A_1"}));
    std::vector<KxDirHelper> users{{"/", "User", true, false}, {"/", "zz", true, false}};
    sortCaseInsensitiveFolders_MidiUserLast(users);
    EXPECT_EQ(users[0].name, "zz");
}
