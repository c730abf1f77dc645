// The preset database in memory: the preset array, the tag and author indexes
// (as one table of cases, each a script of operations and the indexes it must
// leave), the intersection of two preset lists and the name comparators.
#include "KxBrowserFixture.h"

#include <functional>

using namespace kxtest;

namespace {

// Runs short scripts against a preset database in memory and compares the indexes they leave with
// expected text. For an index case the presets are added first, then the script edits the tag and
// author lists and collects the answers, and finally both lists are rendered as strings. The add
// calls answer true when they create an entry, the remove calls when an entry disappears. The
// remaining tests drive the database or its free functions directly to pin down array growth, list
// intersection and sort order.
struct Preset {
    std::string author;
    std::vector<std::string> tags; // up to four
};

// Tags beyond the fourth are dropped, and fields without a tag stay empty. Empty fields still
// count: buildTagLists files them under an entry with an empty name, which is why {"A"} gives
// "A{0} {0}".
KxPresetDescription described(const Preset& p) {
    KxPresetDescription d;
    d.author = p.author;
    std::string* fields[] = {&d.tag1, &d.tag2, &d.tag3, &d.tag4};
    for (size_t k = 0; k < p.tags.size() && k < 4; ++k) *fields[k] = p.tags[k];
    return d;
}

void addAll(KxPresetStorage& db, const std::vector<Preset>& list) {
    for (const Preset& p : list) {
        // addPreset writes the assigned index into the description it is given, so it gets a local
        // copy rather than the const test data.
        KxPresetDescription d = described(p);
        db.addPreset(&d);
    }
}

// "name{i,j}" per entry in order, "*" after a selected one.
std::string describe(const KxTagEntry* entries, unsigned count) {
    std::string out;
    for (unsigned k = 0; k < count; ++k) {
        if (k > 0) out += " ";
        // An entry with an empty name prints as bare braces, so "Pad{0,1} {1,2} Lead{1}" describes
        // three entries, the middle one nameless.
        out += entries[k].name + "{";
        for (size_t i = 0; i < entries[k].presets.size(); ++i)
            out += (i > 0 ? "," : "") + std::to_string(entries[k].presets[i]);
        out += entries[k].selected ? "}*" : "}";
    }
    return out;
}

// The answers are compared in the order in which the script pushed them. A script that pushes none
// must leave the expected answers empty.
struct IndexCase {
    const char* what;
    std::vector<Preset> presets;
    // Runs after the presets were added; appends the answers of the operations.
    std::function<void(KxPresetStorage&, std::vector<bool>&)> run;
    std::vector<bool> answers;
    std::string tags;
    std::string authors;
};

// Built once and addressed by position. The instantiation below names the number of cases, so the
// two have to change together.
const std::vector<IndexCase>& indexCases() {
    static const std::vector<IndexCase> cases = {
        {"a tag added twice for one preset is one entry holding it once", {},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             r.push_back(db.addTagToList(5, "t", false));
             r.push_back(db.addTagToList(5, "t", false));
         },
         {true, false}, "t{5}", ""},
        {"tags that differ only in case are two entries", {},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             r.push_back(db.addTagToList(1, "Bass", false));
             r.push_back(db.addTagToList(2, "BASS", false));
         },
         {true, true}, "Bass{1} BASS{2}", ""},
        {"later presets are appended, sorted only when asked", {},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             r.push_back(db.addTagToList(9, "t", false));
             r.push_back(db.addTagToList(4, "t", false));
             // The flag sorts the whole list, not just the new value: 9 and 4 stay in order of
             // arrival until 6 is added with true, giving 4, 6, 9.
             r.push_back(db.addTagToList(6, "t", true));
         },
         {true, false, false}, "t{4,6,9}", ""},
        {"four equal tags enter a preset once, empty tags share an entry",
         {{"Ann", {"Pad", "Pad", "Pad", "Pad"}}, {"Bob", {"Pad", "", "Lead", ""}}, {"Ann", {}}},
         [](KxPresetStorage& db, std::vector<bool>&) { db.buildTagLists(); }, {}, "Pad{0,1} {1,2} Lead{1}",
         "Ann{0,2} Bob{1}"},
        {"removing the only preset of the first of A, B, C leaves C, B",
         {{"Ann", {"A", "A", "A", "A"}}, {"Ann", {"B", "B", "B", "B"}}, {"Ann", {"C", "C", "C", "C"}}},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             db.buildTagLists();
             std::string a = "A";
             // The last entry fills the gap instead of the rest shifting down, so A, B, C becomes
             // C, B. An entry index kept across a removal may therefore point to another tag.
             r.push_back(db.removeTagPreset(&db.presets[0], a));
         },
         {true}, "C{2} B{1}", "Ann{0,1,2}"},
        {"the entry moved into the gap takes its selected mark along",
         {{"Ann", {"A", "A", "A", "A"}}, {"Bob", {"B", "B", "B", "B"}}, {"Cid", {"C", "C", "C", "C"}}},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             db.buildTagLists();
             db.tagList[2].selected = true; // "C", the last one
             db.authorList[2].selected = true; // "Cid"
             std::string a = "A";
             r.push_back(db.removeTagPreset(&db.presets[0], a));
             r.push_back(db.removeAuthorPreset(&db.presets[0]));
         },
         {true, true}, "C{2}* B{1}", "Cid{2}* Bob{1}"},
        {"a tag that is not listed changes nothing",
         {{"Ann", {"A"}}},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             db.buildTagLists();
             std::string none = "none";
             r.push_back(db.removeTagPreset(&db.presets[0], none));
         },
         {false}, "A{0} {0}", "Ann{0}"},
        {"from {4, 7} preset 4 leaves {7}", {},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             // Eight blank presets make the records 4 and 7 exist. Adding them does not touch the
             // indexes, so the lists hold only what the script puts there.
             addAll(db, std::vector<Preset>(8));
             db.addTagToList(4, "t", false);
             db.addTagToList(7, "t", false);
             std::string t = "t";
             // False although preset 4 was taken out: the entry survives with preset 7, and the
             // answer tells only whether the entry went.
             r.push_back(db.removeTagPreset(&db.presets[4], t));
         },
         {false}, "t{7}", ""},
        {"an entry whose one preset is another's stays", {},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             addAll(db, std::vector<Preset>(8));
             db.addTagToList(7, "t", false);
             db.presets[4].author = "Ann";
             db.addTagToAuthorList(7, "Ann");
             std::string t = "t";
             // The entry holds exactly one preset, but it is 7, not 4. A removal that looked only
             // at the number of presets would delete it wrongly.
             r.push_back(db.removeTagPreset(&db.presets[4], t));
             r.push_back(db.removeAuthorPreset(&db.presets[4]));
         },
         {false, false}, "t{7}", "Ann{7}"},
        {"the only preset of an author given a new author is listed there once",
         {{"Ann", {"A"}}, {"Bob", {"A"}}},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             db.buildTagLists();
             KxPresetDescription& p = db.presets[0];
             // The removal gets no author name and goes by the one in the record, so it has to
             // come before the change. Ann{0} Bob{1} becomes Bob{1}, then Bob{1} Cid{0}.
             r.push_back(db.removeAuthorPreset(&p));
             p.author = "Cid";
             r.push_back(db.addTagToAuthorList(p.index, p.author.c_str()));
         },
         {true, true}, "A{0,1} {0,1}", "Bob{1} Cid{0}"},
        {"an author entry takes a preset again without a test", {},
         [](KxPresetStorage& db, std::vector<bool>& r) {
             r.push_back(db.addTagToAuthorList(3, "Ann"));
             // Unlike a tag entry, an author entry does not look for the preset first, so callers
             // must add each preset just once.
             r.push_back(db.addTagToAuthorList(3, "Ann"));
         },
         {true, false}, "", "Ann{3,3}"},
    };
    return cases;
}

class PresetIndexes : public BrowserTest, public ::testing::WithParamInterface<size_t> {};

} // namespace

TEST_P(PresetIndexes, LeaveTheEntriesTheirCaseExpects) {
    const IndexCase& c = indexCases()[GetParam()];
    SCOPED_TRACE(c.what);
    addAll(db, c.presets);
    std::vector<bool> answers;
    c.run(db, answers);
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(describe(db.tagList.get(), db.tagCount), c.tags);
    EXPECT_EQ(describe(db.authorList.get(), db.authorCount), c.authors);
    // Scripts add indexes up to 9 by hand without any presets, hence the floor of 10 under the
    // bound.
    for (unsigned k = 0; k < db.tagCount; ++k)
        for (unsigned i : db.tagList[k].presets) EXPECT_LT(i, std::max(db.presetCount, 10u));
}

// The end is exclusive, giving 0 to 10. A case appended to the table does not run until this
// number is raised.
INSTANTIATE_TEST_SUITE_P(Cases, PresetIndexes, ::testing::Range<size_t>(0, 11));

TEST_F(BrowserTest, The129thPresetDoublesTheArrayAndKeepsEveryRecordAtItsIndex) {
    for (unsigned k = 0; k < 129; ++k) {
        KxPresetDescription d;
        d.displayName = "P" + std::to_string(k);
        d.rating = static_cast<int>(k);
        db.addPreset(&d);
        EXPECT_EQ(d.index, k);
        // Growth waits until a record no longer fits: k = 127 fills the 128 places, and k = 128
        // moves to 256.
        EXPECT_EQ(db.presetCapacity, k < 128 ? 128u : 256u);
    }
    EXPECT_EQ(db.presetCount, 129u);
    // Read again only after the array has grown, so that the strings and numbers of the early
    // records are checked in their new place.
    for (unsigned k = 0; k < 129; ++k) {
        EXPECT_EQ(db.presets[k].index, k);
        EXPECT_EQ(db.presets[k].displayName, "P" + std::to_string(k));
        EXPECT_EQ(db.presets[k].rating, static_cast<int>(k));
    }
}

TEST_F(BrowserTest, TheAuthorListGrowsByEightAndTheTagListByOne) {
    for (unsigned k = 0; k < 10; ++k) {
        // The name's buffer belongs to a temporary that ends with this statement, so the index
        // cannot hold on to the pointer.
        db.addTagToAuthorList(k, ("A" + std::to_string(k)).c_str());
        db.addTagToList(k, ("T" + std::to_string(k)).c_str(), false);
        EXPECT_EQ(db.tagCount, k + 1);
    }
    EXPECT_EQ(db.authorCount, 10u);
    // Ten entries sit in 18 places: loops must run to authorCount, not to the capacity.
    EXPECT_EQ(db.authorCapacity, 18u);
}

TEST(PresetLists, ResultInBothAppendsTheCommonValues) {
    struct Case {
        std::vector<unsigned> a, b, before, after;
    };
    const Case cases[] = {
        {{1, 3, 5, 9}, {3, 4, 5}, {}, {3, 5}},
        {{1, 3, 5, 9}, {3, 4, 5}, {8}, {8, 3, 5}},
        {{2, 2, 4}, {2, 2, 3}, {}, {2, 2}},
        {{}, {1, 2}, {}, {}},
        {{1, 2}, {3, 4}, {}, {}},
    };
    // Equal values pair off one to one, so {2,2,4} and {2,2,3} give 2 twice. The output is not
    // cleared first: {8} becomes {8,3,5}.
    for (Case c : cases) {
        std::vector<unsigned> out = c.before;
        resultInBoth(c.a, c.b, out);
        EXPECT_EQ(out, c.after);
    }
}

TEST(PresetLists, AlphasortupperComparesUpperCasedCStrings) {
    struct Case {
        std::string a, b;
        bool after;
    };
    const Case cases[] = {
        {"beta", "Alpha", true}, {"alpha", "BETA", false}, {"abc", "ABC", false}, {"abcd", "ABC", true},
        {"ab", "abc", false},    {"_x", "a", true},       {"zeta", "ZETA~", false},
        {std::string("ab\0z", 4), "ab", false}, // a C string ends at its terminator
    };
    // True means a sorts after b, and equal names give false. Upper-casing decides "_x" against
    // "a": '_' (95) follows 'A' (65) but would precede 'a' (97).
    for (Case c : cases) EXPECT_EQ(alphasortupper(c.a, c.b), c.after) << c.a << " / " << c.b;
}

TEST_F(BrowserTest, SortAlphaUpOrdersDisplayNamesBytewiseThroughTheGlobalDatabase) {
    for (const char* name : {"b", "B", "ab", "a", "abc"}) {
        KxPresetDescription d;
        d.displayName = name;
        db.addPreset(&d);
    }
    // The comparator receives just two indexes and finds the names through this pointer, so it
    // must be set before sorting.
    g__storage = &db;
    // Only 0 to 4 exist. 99 has no record and must sort behind them all.
    std::vector<unsigned> order = {0, 1, 2, 3, 4, 99};
    std::sort(order.begin(), order.end(), sortAlphaUp_);
    EXPECT_EQ(order, (std::vector<unsigned>{1, 3, 2, 4, 0, 99}));
}
