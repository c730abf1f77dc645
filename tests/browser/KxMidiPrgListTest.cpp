// The MIDI program list: its chunk words, slots that round-trip whole preset
// files, slot operations that refuse numbers out of range, list files saved
// without ever losing the previous one, and hostile lists that change nothing.
#include "KxBrowserFixture.h"

#include "KxChunkFile.h"
#include "KxFileSizeLimit.h"
#include "KxMidiPrgList.h"
#include "KxNoticeRecorder.h"
#include "KxStreamChunk.h"
#include "KxUndoManager.h"

using namespace kxtest;

namespace {

// The body words of a list (after the five header words).
std::vector<uint32_t> bodyOf(KxMidiPrgList& list) {
    KxChunk chunk;
    // EXPECT rather than ASSERT, since an ASSERT cannot stand in a function that returns a value.
    // After the save, pos stands behind the last word written and so ends the copied range.
    EXPECT_TRUE(saveClass(&list, chunk));
    return std::vector<uint32_t>(chunk.words + KxChunk::kHeaderWords, chunk.words + chunk.pos);
}

int readBody(KxMidiPrgList& list, const std::vector<uint32_t>& body) {
    KxChunk chunk;
    // The chunk gets the bare body without header words, and its size in bytes, four per word. The
    // callers compare the result with 1 for a list taken and 3 for one refused.
    chunk.setBytes(body.data(), body.size() * 4);
    return list.read(chunk, false);
}

// Slot names and word counts, to compare whole lists.
std::vector<std::string> summary(const KxMidiPrgList& list) {
    std::vector<std::string> out;
    // Word counts stand in for the words themselves, so two lists can have equal summaries and
    // different contents; bodyOf gives the full comparison.
    for (const KxMidiPrgList::Slot& s : list.slots) out.push_back(s.name + "/" + std::to_string(s.storedWords()));
    out.push_back(list.fileName);
    return out;
}

class MidiPrgList : public BrowserTest {
protected:
    // A list whose slot 3 holds Bass/Deep.kxe (300 words) and slot 7 Keys/Soft.kxe.
    void fill(KxMidiPrgList& list) {
        // 291 payload words and nine further words make the 300. A failing ASSERT in this helper
        // leaves only fill, not the test that called it.
        preset("Bass/Deep.kxe", {.payloadWords = 291});
        preset("Keys/Soft.kxe", {.withDescription = true, .author = "Ann"});
        ASSERT_TRUE(list.addChunk((presets() + "Bass/Deep.kxe").c_str(), 3));
        ASSERT_TRUE(list.addChunk((presets() + "Keys/Soft.kxe").c_str(), 7));
        list.fileName = "Live";
    }
};

} // namespace

TEST_F(MidiPrgList, AnEmptyListIsItsVersionItsNameAnd128EmptySlots) {
    KxMidiPrgList list;
    std::vector<uint32_t> expected = {1010101, 0};
    // An empty slot costs a single zero word, so the body is 2 + 128 words; the four-letter name
    // below adds one word and makes it 3 + 128.
    expected.resize(2 + 128, 0);
    EXPECT_EQ(bodyOf(list), expected);
    list.fileName = "Live";
    expected = {1010101, 4, wordsOf("Live")[0]};
    expected.resize(3 + 128, 0);
    EXPECT_EQ(bodyOf(list), expected);
    for (int k = 0; k < 128; ++k) EXPECT_FALSE(list.hasPrg(k));
    EXPECT_EQ(list.slots[0].name, "empty");
}

TEST_F(MidiPrgList, AThreeHundredWordSlotIsStoredWholeAndReadsBack) {
    KxMidiPrgList list;
    fill(list);
    const std::string deep = readFile(presets() + "Bass/Deep.kxe");
    ASSERT_EQ(deep.size(), 300u * 4);
    EXPECT_TRUE(list.hasPrg(3));
    EXPECT_EQ(list.slots[3].name, "Deep");

    const std::vector<uint32_t> body = bodyOf(list);
    // version, "Live", slots 0 to 2 empty, then slot 3: 1, "Deep", 300 and the file's words
    const std::vector<uint32_t> head = {1010101, 4, wordsOf("Live")[0], 0, 0, 0, 1, 4, wordsOf("Deep")[0], 300};
    // Stops the test before the ranges below could run past the body: ten head words, then words
    // 10 to 309 with slot 3's file.
    ASSERT_GT(body.size(), head.size() + 300);
    EXPECT_EQ(std::vector<uint32_t>(body.begin(), body.begin() + 10), head);
    EXPECT_EQ(std::vector<uint32_t>(body.begin() + 10, body.begin() + 310), wordsOf(deep));

    KxMidiPrgList back;
    EXPECT_EQ(readBody(back, body), 1);
    EXPECT_EQ(summary(back), summary(list));
    EXPECT_EQ(bytesOf(std::vector<uint32_t>(back.slots[3].data->words, back.slots[3].data->words + 300)), deep);
    EXPECT_EQ(bodyOf(back), body);
}

TEST_F(MidiPrgList, AnOlderListHasNoNameAndStartsWithTheFirstSlot) {
    KxMidiPrgList list;
    list.fileName = "kept";
    // Slot 0 follows the version at once: 1 for filled, four name bytes, the name, a count of two
    // words, then 11 and 12. The 127 zeros added are the other slots, so the body has 134 words.
    std::vector<uint32_t> body = {1010100, 1, 4, wordsOf("Abcd")[0], 2, 11, 12};
    body.resize(body.size() + 127, 0);
    EXPECT_EQ(readBody(list, body), 1);
    EXPECT_EQ(list.fileName, "kept");
    EXPECT_EQ(list.slots[0].name, "Abcd");
    EXPECT_EQ(list.slots[0].storedWords(), 2u);
    EXPECT_EQ(list.slots[0].data->words[1], 12u);
    EXPECT_FALSE(list.hasPrg(1));
}

TEST_F(MidiPrgList, SlotNumbersOutOfRangeAreRefusedAndChangeNothing) {
    KxMidiPrgList list;
    fill(list);
    const auto before = summary(list);
    EXPECT_FALSE(list.hasPrg(-1));
    EXPECT_FALSE(list.hasPrg(128));
    EXPECT_FALSE(list.clearEntry(200));
    EXPECT_FALSE(list.clearEntry(-1));
    // A move with one valid number must be refused as a whole; emptying or overwriting the valid
    // slot 3 would show in the summary.
    list.move(3, 128);
    list.move(-1, 3);
    EXPECT_FALSE(list.addChunk((presets() + "Bass/Deep.kxe").c_str(), 128));
    EXPECT_EQ(summary(list), before);

    EXPECT_TRUE(list.clearEntry(3));
    EXPECT_FALSE(list.hasPrg(3));
    EXPECT_EQ(list.slots[3].name, "empty");
    // Clearing drops the words, but the slot keeps its chunk object, so data can still be followed
    // afterwards.
    EXPECT_EQ(list.slots[3].data->words, nullptr);
}

TEST_F(MidiPrgList, MoveExchangesTwoSlotsAnEmptyOneIncluded) {
    KxMidiPrgList list;
    fill(list);
    // Kept to show that a move hands over the word array itself: slot 10 ends up with this same
    // address, not with a copy.
    const uint32_t* deepWords = list.slots[3].data->words;
    list.move(3, 10);
    EXPECT_EQ(list.slots[10].name, "Deep");
    EXPECT_EQ(list.slots[10].data->words, deepWords);
    EXPECT_EQ(list.slots[10].storedWords(), 300u);
    EXPECT_EQ(list.slots[3].name, "empty");
    EXPECT_FALSE(list.hasPrg(3));
    list.move(7, 10);
    EXPECT_EQ(list.slots[7].name, "Deep");
    EXPECT_EQ(list.slots[10].name, "Soft");
    const auto before = summary(list);
    list.move(7, 7);
    EXPECT_EQ(summary(list), before);
}

TEST_F(MidiPrgList, AFileThatDoesNotLoadLeavesItsSlotEmpty) {
    KxMidiPrgList list;
    fill(list);
    NoticeRecorder notices;
    ASSERT_TRUE(writeFile(presets() + "Bass/Notes.kxe", "no preset here, just words"));
    // Slot 3 held Deep before this call. A failed load does not bring the old program back; it
    // leaves the slot empty.
    EXPECT_FALSE(list.addChunk((presets() + "Bass/Notes.kxe").c_str(), 3));
    EXPECT_EQ(list.slots[3].name, "empty");
    EXPECT_FALSE(list.hasPrg(3));
    EXPECT_EQ(notices.texts(), std::vector<std::string>{kNoValidFormat});
    EXPECT_FALSE(list.addChunk((presets() + "Bass/Missing.kxe").c_str(), 7));
    EXPECT_FALSE(list.hasPrg(7));
}

TEST_F(MidiPrgList, ADatabasePresetLoadsIntoASlotUnderItsDisplayNameOnlyWhenItsFileLoads) {
    const auto add = [this](const std::string& name, const std::string& display) {
        KxPresetDescription d;
        d.displayName = display;
        d.fileName = name;
        d.folder = "Bank";
        db.addPreset(&d);
    };
    add("Lead", "Lead Bass");
    add("Ghost", "Ghost"); // no file
    add("Broken", "Broken");
    add("../Lead", "Escaping"); // no plain name
    preset("Bank/Lead.kxe", {.payloadWords = 20});
    // Bank/../Lead.kxe leads to this very file, so the entry named ../Lead is refused for its name
    // and not because nothing is there.
    preset("Lead.kxe", {.payloadWords = 20});
    ASSERT_TRUE(writeFile(presets() + "Bank/Broken.kxe", "no preset here, just words"));
    NoticeRecorder notices;
    KxUndoManager undo;
    struct Case {
        unsigned index;
        bool loads;
        size_t steps; // taken once a file is found, before it is loaded
    };
    // Undo entries add up over the cases: index 4 is past the four presets, Ghost has no file and
    // ../Lead is no plain name, so none adds a step; Broken adds the first and Lead the second.
    // Lead comes last because it leaves slot 9 filled, which would upset the hasPrg check of the
    // refused cases.
    const Case cases[] = {{4, false, 0}, {1, false, 0}, {3, false, 0}, {2, false, 1}, {0, true, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(db.loadPresetIntoSlot(c.index, 9, &undo), c.loads) << c.index;
        EXPECT_EQ(undo.entries.size(), c.steps) << c.index;
        EXPECT_EQ(db.midiPrgList.hasPrg(9), c.loads) << c.index;
    }
    EXPECT_EQ(db.midiPrgList.slots[9].name, "Lead Bass");
    EXPECT_EQ(db.midiPrgList.slots[9].storedWords(), static_cast<uint32_t>(presetFileWords(20)));
    // Without undo manager, and into a slot beyond the list.
    EXPECT_TRUE(db.loadPresetIntoSlot(0, 127));
    EXPECT_FALSE(db.loadPresetIntoSlot(0, 128));
    EXPECT_FALSE(db.loadPresetIntoSlot(0, -1));
    EXPECT_EQ(undo.entries.size(), 2u);
}

TEST_F(MidiPrgList, TheListsFolderFollowsTheContentFolder) {
    EXPECT_EQ(KxMidiPrgList::getMidiProgramListsFolder(), "Midi Prg List/");
    setkeyvalue("contentpath", "/c/");
    EXPECT_EQ(KxMidiPrgList::getMidiProgramListsFolder(), "/c/Midi Prg List/");
    setkeyvalue("contentpath", "/c");
    EXPECT_EQ(KxMidiPrgList::getMidiProgramListsFolder(), "/c/Midi Prg List/");
}

TEST_F(MidiPrgList, AListFileRoundTripsAndTakesItsFileName) {
    KxMidiPrgList list;
    fill(list);
    const std::string path = home() + "/Lists/My List.kxmp";
    makeFolders(home() + "/Lists");
    const std::vector<uint32_t> body = bodyOf(list); // written under the list's name before the save
    ASSERT_TRUE(list.write(path.c_str()));
    EXPECT_EQ(list.fileName, "My List.kxmp");
    const std::vector<uint32_t> words = wordsOf(readFile(path));
    ASSERT_GT(words.size(), 5u);
    EXPECT_EQ(words[0], words.size());
    EXPECT_EQ(words[4], KxChunk::kTypePlain);
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + 5, words.end()), body);

    KxMidiPrgList back;
    EXPECT_EQ(back.read(path.c_str()), 1);
    // The stored body still says Live, while list.fileName became the file's name on saving. Equal
    // summaries therefore mean that reading from a path also takes the name from that path.
    EXPECT_EQ(summary(back), summary(list));
}

TEST_F(MidiPrgList, AListFileOfAnotherKindChangesNothing) {
    KxMidiPrgList list;
    fill(list);
    const auto before = summary(list);
    NoticeRecorder notices;
    preset("Keys/Described.kxe", {.withDescription = true});
    ASSERT_TRUE(writeFile(home() + "/foreign.kxmp", bytesOf({5, 9, floatWord(120.0f), floatWord(44100.0f), 1234})));
    for (const std::string& path : {presets() + "Keys/Described.kxe", home() + "/foreign.kxmp", home() + "/none.kxmp"})
        EXPECT_EQ(list.read(path.c_str()), 3) << path;
    EXPECT_EQ(summary(list), before);
    // Three refusals leave one notice, so at least two of the files are turned down in silence.
    EXPECT_EQ(notices.texts(), std::vector<std::string>{kNoValidFormat});
}

// Every cut of a list, and slot sizes and name lengths past the end: the list
// refuses them whole, allocating nothing beyond the data it was given.
TEST_F(MidiPrgList, HostileListsAreRefusedAndLeaveTheListUnchanged) {
    KxMidiPrgList list;
    fill(list);
    const std::vector<uint32_t> body = bodyOf(list);
    KxMidiPrgList target;
    // The target gets marks of its own, so that a single slot or name taken from a refused list
    // would show.
    target.slots[0].name = "mine";
    target.fileName = "unchanged";
    const auto before = summary(target);
    for (size_t cut = 0; cut < body.size(); ++cut) {
        EXPECT_EQ(readBody(target, std::vector<uint32_t>(body.begin(), body.begin() + static_cast<long>(cut))), 3)
            << cut;
        EXPECT_EQ(summary(target), before) << cut;
    }
    // Slot 3's word count (word 9) and name length (word 7) past the end.
    for (const auto& [word, value] : std::vector<std::pair<size_t, uint32_t>>{
             {9, 0x7FFFFFFF}, {9, 0x40000000}, {9, 1000}, {7, 0x7FFFFFF0}, {1, 0x10000000}}) {
        // Each case spoils one word of a fresh copy. 0x40000000 words are 2^32 bytes, which wrap
        // to 0 in 32 bits, so a size check must not multiply in that width. Word 1 is the length
        // of the list's own name.
        std::vector<uint32_t> hostile = body;
        hostile[word] = value;
        EXPECT_EQ(readBody(target, hostile), 3) << word << " = " << value;
        EXPECT_EQ(summary(target), before);
    }
    // The same through a file.
    std::vector<uint32_t> file = {0, 9, floatWord(120.0f), floatWord(44100.0f), KxChunk::kTypePlain};
    file.insert(file.end(), body.begin(), body.begin() + 10);
    // Word 9 of the body lies behind five header words, so 5 + 9 = 14 is slot 3's count. The file
    // ends right after it, with none of the slot's words.
    file[14] = 0x7FFFFFFF;
    ASSERT_TRUE(writeFile(home() + "/cut.kxmp", bytesOf(file)));
    EXPECT_EQ(target.read((home() + "/cut.kxmp").c_str()), 3);
    EXPECT_EQ(summary(target), before);
}

TEST_F(MidiPrgList, AFailedSaveKeepsThePreviousListFile) {
    KxMidiPrgList list;
    fill(list);
    const std::string lists = home() + "/Lists/";
    makeFolders(lists);
    const std::string path = lists + "Keep.kxmp";
    ASSERT_TRUE(writeFile(path, "the previous list"));
    {
        // The list needs more than 310 words, or 1240 bytes, so it cannot be saved whole under
        // this limit. The block ends the limit before the later save, which has to succeed.
        FileSizeLimit limit(512);
        EXPECT_FALSE(list.write(path.c_str()));
    }
    EXPECT_EQ(readFile(path), "the previous list");
    EXPECT_EQ(list.fileName, "Live");
    // The folder holds just the old file: a failed save leaves no partly written one beside it.
    EXPECT_EQ(entriesOf(lists), std::vector<std::string>{"Keep.kxmp"});

    // A name of the longest length a folder takes has a new file beside it too.
    const std::string longPath = lists + std::string(250, 'l') + ".kxmp";
    ASSERT_TRUE(writeFile(longPath, "another list"));
    // 250 letters and five characters for .kxmp make a name of 255, so a temporary name formed by
    // adding to it would be too long.
    EXPECT_TRUE(list.write(longPath.c_str()));
    EXPECT_NE(readFile(longPath), "another list");
    EXPECT_EQ(entriesOf(lists).size(), 2u);
}
