// The slice sampler's chunk record (what it writes, what it restores, what a
// hostile chunk cannot do) and the copy and paste of one slot.
#include "KxCopyHelper.h"
#include "KxRegistry.h"
#include "KxSliceChunkInput.h"
#include "KxSliceSamplerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <unistd.h>

using namespace kxtest;

namespace {

using kxslicechunk::record;
using kxslicechunk::SlotRecord;

// Checks the slice sampler by comparing chunk words and slot fields. Chunks come either from a
// sampler, through sliceChunkWords, or from record, which builds them from SlotRecord values;
// readSliceChunk feeds them to a sampler and returns its result code. A chunk is two header words
// followed by sixteen slot records of varying size, so one wrongly read length shifts whatever
// comes after it. Slots that use the same file share one counted audio entry, which is why many
// tests end with sliceSlotsConsistent. The paste tests go through a clipboard common to the
// samplers and clear it before and after use.
std::string stringAt(const std::vector<uint32_t>& words, std::size_t at)
{
    // The first test protects the read of words[at] in the second. The length word counts bytes,
    // which are padded to whole words: "empty" has 5 bytes and takes (5 + 3) / 4 = 2 words.
    if (at >= words.size() || at + 1 + (words[at] + 3) / 4 > words.size())
        return "<outside>";
    return std::string(reinterpret_cast<const char*>(&words[at + 1]), words[at]);
}

} // namespace

TEST_F(SliceSamplerTest, AnEmptySamplerWritesTwentyWordsAndEmptyPerSlot)
{
    const std::vector<uint32_t> words = sliceChunkWords(*sampler);
    // An empty slot is 20 words plus 3 for its string, a length and two words of text, and carries
    // no size word for file bytes: 2 + 16 * 23 = 370 words.
    ASSERT_EQ(words.size(), 2u + 16u * (20u + 3u));
    EXPECT_EQ(words[0], 1935958893u);
    EXPECT_EQ(words[1], 4u);
    for (std::size_t s = 0; s < 16; ++s) {
        const std::size_t at = 2 + s * 23;
        for (std::size_t w = 0; w < 20; ++w)
            EXPECT_EQ(words[at + w], 0u) << "slot " << s << " word " << w;
        EXPECT_EQ(stringAt(words, at + 20), "empty");
    }
    // Ties the test's own builder to the real writer, so that the chunks other tests make with
    // record have the layout the sampler writes.
    EXPECT_EQ(words, record(4, {}));
}

TEST_F(SliceSamplerTest, APathInTheSamplesFolderIsStoredRelativeWhileTheSlotKeepsIt)
{
    setkeyvalue("SamplesPath", "/Users/x/Samples");
    struct Case {
        std::string path;
        std::string stored;
    };
    // Only a leading folder followed by a slash is cut off. The second path has the folder in its
    // middle and the third merely begins with the same letters; the last would leave an empty
    // name, so it is stored whole.
    const Case cases[] = {
        {"/Users/x/Samples/Drums/kick.wav", "Drums/kick.wav"},
        {"/Backup/Users/x/Samples/Drums/kick.wav", "/Backup/Users/x/Samples/Drums/kick.wav"},
        {"/Users/x/SamplesOld/kick.wav", "/Users/x/SamplesOld/kick.wav"},
        {"/Users/x/Samples/", "/Users/x/Samples/"},
    };
    for (const Case& c : cases) {
        // The fields are set by hand and no file is loaded: the writer goes by the slot's path,
        // not by whether audio is present.
        sampler->slotPath[1] = c.path;
        sampler->markers[1][0] = 5;
        sampler->markerCount[1] = 1;
        sampler->slotStart[1] = 10;
        sampler->slotEnd[1] = 4000;
        const std::vector<uint32_t> words = sliceChunkWords(*sampler);
        // Slot 0 is empty and takes 23 words, so slot 1 begins at word 25. Within a slot, words 0
        // to 16 are markers, 17 is their count, and 18 and 19 are the window's start and end.
        const std::size_t at = 2 + 23;
        EXPECT_EQ(words[at], 5u);
        EXPECT_EQ(words[at + 17], 1u);
        EXPECT_EQ(words[at + 18], 10u);
        EXPECT_EQ(words[at + 19], 4000u);
        EXPECT_EQ(stringAt(words, at + 20), c.stored) << c.path;
        // The size word for file bytes follows the padded path. "Drums/kick.wav" has 14 bytes, so
        // 4 words, which puts it at at + 25.
        EXPECT_EQ(words[at + 21 + (c.stored.size() + 3) / 4], 0u) << "no bytes of the file";
        EXPECT_EQ(sampler->slotPath[1], c.path);
    }
}

TEST_F(SliceSamplerTest, ChunkReadRestoresSlotsMarkersAndWindows)
{
    setkeyvalue("SamplesPath", homeFile("samples").c_str());
    const std::string kick = sample("samples/Drums/kick.wav", 5000);
    const std::string loop = sample("elsewhere/loop.wav", 8000, 48000);
    ASSERT_TRUE(sampler->loadFile(kick.c_str(), true, 0, false));
    ASSERT_TRUE(sampler->loadFile(loop.c_str(), true, 3, false));
    ASSERT_TRUE(sampler->loadFile(kick.c_str(), true, 9, false));
    // All 17 markers get a value although the count is 5: the chunk stores the whole array, and
    // marker 16 must come back as 100 * 16 + 7 = 1607.
    for (uint64_t m = 0; m < 17; ++m)
        sampler->markers[3][m] = 100 * m + 7;
    sampler->markerCount[3] = 5;
    sampler->slotStart[3] = 300;
    sampler->slotEnd[3] = 7000;
    const std::vector<uint32_t> words = sliceChunkWords(*sampler);

    auto other = makeSampler();
    ASSERT_EQ(readSliceChunk(*other, words), 1);
    EXPECT_EQ(other->slotPath[0], kick);
    // requestedPath keeps the text as stored in the chunk, slotPath the full path it was resolved
    // to.
    EXPECT_EQ(other->requestedPath[0], "Drums/kick.wav");
    EXPECT_EQ(other->slotPath[3], loop);
    EXPECT_TRUE(other->slotLoaded[9].load());
    // Slots 0 and 9 name the same file, so they must share one audio entry with a use count of 2
    // instead of loading it twice.
    EXPECT_EQ(other->audioIndex[0], other->audioIndex[9]);
    EXPECT_EQ(other->audioEntries[other->audioIndex[0]].useCount, 2);
    EXPECT_EQ(other->markerCount[3], 5u);
    EXPECT_EQ(other->markers[3][16], 1607u);
    EXPECT_EQ(other->slotStart[3], 300u);
    EXPECT_EQ(other->slotEnd[3], 7000u);
    EXPECT_EQ(other->slotEnd[0], 5000u);
    EXPECT_FALSE(other->slotLoaded[1].load());
    EXPECT_EQ(other->requestedPath[1], "empty");
    EXPECT_TRUE(sliceSlotsConsistent(*other));
    // Writing again gives the same words only if the full path is cut back to the stored relative
    // one and the unused markers survived.
    EXPECT_EQ(sliceChunkWords(*other), words);

    // Read into a sampler that holds other files: those it no longer needs go.
    ASSERT_TRUE(other->loadFile(sample("gone.wav", 4000).c_str(), true, 5, false));
    ASSERT_EQ(readSliceChunk(*other, words), 1);
    // Slot 5 is "empty" in the chunk, so reading must unload it and not just skip it.
    EXPECT_FALSE(other->slotLoaded[5].load());
    EXPECT_TRUE(sliceSlotsConsistent(*other));
}

TEST_F(SliceSamplerTest, AFileThatMovedInsideTheSamplesFolderIsFoundOnRead)
{
    setkeyvalue("SamplesPath", homeFile("samples").c_str());
    SlotRecord moved;
    moved.path = "Old/Place/snare.wav";
    moved.count = 2;
    moved.markers[1] = 4000;
    moved.end = 4400;
    // Folder and extension both differ from the stored path; the name "snare" is what the search
    // has to go by.
    sample("samples/New/snare.aif", 4500);
    ASSERT_EQ(readSliceChunk(*sampler, record(4, {moved})), 1);
    EXPECT_TRUE(sampler->slotLoaded[0].load());
    EXPECT_EQ(sampler->slotPath[0], homeFile("samples/New/snare.aif"));
    // The request keeps the old text even though the slot now points to the file that was found.
    EXPECT_EQ(sampler->requestedPath[0], "Old/Place/snare.wav");
    EXPECT_EQ(sampler->slotEnd[0], 4400u);
    EXPECT_EQ(sampler->markers[0][1], 4000u);
}

TEST_F(SliceSamplerTest, AVersionTwoChunkRestoresWholeFileWindows)
{
    const std::string a = sample("a.wav", 5000);
    SlotRecord r;
    r.path = a;
    r.count = 3;
    // Only the first three markers count; the 9s fill the array up to its 17 stored entries.
    r.markers = {0, 2000, 4999, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    const std::vector<uint32_t> words = record(2, {r, r});
    // A version 2 slot has 18 words, markers and count, then the path, with neither window nor
    // size word. The 14 unused slots take 18 + 3 each.
    ASSERT_EQ(words.size(), 2u + 2u * (18u + 1u + (a.size() + 3) / 4) + 14u * (18u + 3u));
    ASSERT_EQ(readSliceChunk(*sampler, words), 1);
    for (int s : {0, 1}) {
        EXPECT_TRUE(sampler->slotLoaded[s].load());
        // With no window in the chunk, the slot gets the whole file, 0 to 5000.
        EXPECT_EQ(sampler->slotStart[s], 0u);
        EXPECT_EQ(sampler->slotEnd[s], 5000u);
        EXPECT_EQ(sampler->markerCount[s], 3u);
        EXPECT_EQ(sampler->markers[s][2], 4999u);
    }
    EXPECT_EQ(info->countWrap, 2.0f);
}

TEST_F(SliceSamplerTest, StoredWindowsAreBoundByTheFile)
{
    const std::string a = sample("a.wav", 5000);
    struct Case {
        int32_t start, end;
        uint64_t slotStart, slotEnd;
    };
    // An end past the file becomes its last frame, 99999 to 4999, while an end of 0 or less stands
    // for the whole file, 5000. A start that is negative or not below the end goes to 0 and is not
    // clamped: 5000 with end 4000 gives 0.
    const Case cases[] = {
        {100, 4000, 100, 4000}, {100, 99999, 100, 4999}, {5000, 4000, 0, 4000},
        {7000, 0, 0, 5000},     {-5, 3000, 0, 3000},     {300, -2, 0, 5000},
    };
    // The cases go through one sampler in turn, so each read must also replace the window left by
    // the one before.
    for (const Case& c : cases) {
        SlotRecord r;
        r.path = a;
        r.start = c.start;
        r.end = c.end;
        ASSERT_EQ(readSliceChunk(*sampler, record(3, {r})), 1);
        EXPECT_EQ(sampler->slotStart[0], c.slotStart) << c.start << ".." << c.end;
        EXPECT_EQ(sampler->slotEnd[0], c.slotEnd) << c.start << ".." << c.end;
    }
}

TEST_F(SliceSamplerTest, OlderVersionsSearchAsTheyDidAndVersionZeroNotAtAll)
{
    setkeyvalue("SamplesPath", homeFile("samples").c_str());
    const std::string found = sample("samples/deep/v.wav", 4000);
    SlotRecord absent;
    absent.path = "/old/machine/v.wav";
    // The stored folder does not exist, so a load in any of these versions can only come from the
    // search in the samples folder.
    for (uint32_t version : {1u, 2u, 3u, 4u}) {
        ASSERT_EQ(readSliceChunk(*sampler, record(version, {absent})), 1) << version;
        EXPECT_TRUE(sampler->slotLoaded[0].load()) << version;
        EXPECT_EQ(sampler->slotPath[0], found) << version;
    }
    // The slot still holds the file from the version 4 read, so this also shows that a failed
    // lookup drops the earlier file.
    ASSERT_EQ(readSliceChunk(*sampler, record(0, {absent})), 1);
    EXPECT_FALSE(sampler->slotLoaded[0].load()) << "a version-0 slot whose file is missing stays unloaded";
    EXPECT_EQ(sampler->requestedPath[0], "/old/machine/v.wav");
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    // Version 0 does load a file that lies at its stored path; only the search is left out.
    SlotRecord present;
    present.path = found;
    ASSERT_EQ(readSliceChunk(*sampler, record(0, {present})), 1);
    EXPECT_TRUE(sampler->slotLoaded[0].load());
}

TEST_F(SliceSamplerTest, StoredPathsThatAreNotPlainFindNothing)
{
    setkeyvalue("SamplesPath", homeFile("samples").c_str());
    sample("samples/in.wav", 4000);
    sample("outside.wav", 4000);
    sample("elsewhere/far.wav", 4000);
    makeFolders(homeFile("samples"));
    ASSERT_EQ(symlink(homeFile("elsewhere").c_str(), homeFile("samples/link").c_str()), 0);
    // in.wav does lie in the samples folder and would be found by its name, so the form of the
    // stored path has to stop the lookup first. The link case ends in a real file too, but outside
    // the folder.
    for (const char* stored : {"../outside.wav", ".hidden/in.wav", "sub/../../outside.wav", "./in.wav",
                               "a\\..\\..\\outside.wav", "link/far.wav"}) {
        SlotRecord r;
        r.path = stored;
        // A path that is turned down costs only its slot; the chunk as a whole still reads as 1.
        EXPECT_EQ(readSliceChunk(*sampler, record(4, {r})), 1) << stored;
        EXPECT_FALSE(sampler->slotLoaded[0].load()) << stored;
    }
    SlotRecord plain;
    // An absolute path to a file that exists, turned down for its ".." part.
    plain.path = homeFile("samples/../outside.wav");
    EXPECT_EQ(readSliceChunk(*sampler, record(4, {plain})), 1);
    EXPECT_FALSE(sampler->slotLoaded[0].load());
}

TEST_F(SliceSamplerTest, TheMagicTheVersionAndABusyAudioSideAreAnswered)
{
    const std::string a = sample("a.wav", 5000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), true, 0, false));
    // The results are 1 for a chunk that was read, 2 for a version above 4, and 3 for a wrong
    // magic or a chunk that cannot be read.
    EXPECT_EQ(readSliceChunk(*sampler, record(5, {})), 2);
    // This magic is the expected word with its four bytes in reverse order.
    EXPECT_EQ(readSliceChunk(*sampler, record(4, {}, 0x6D636473u)), 3);
    EXPECT_EQ(readSliceChunk(*sampler, {}), 3);
    EXPECT_TRUE(sampler->slotLoaded[0].load()) << "a refused chunk changes no slot";

    // No audio thread runs here, so busy stays up for as long as the test leaves it. The read must
    // ask for a stop, give up with 3, lower loading again and leave the slot with its file.
    sampler->busy.store(true);
    EXPECT_EQ(readSliceChunk(*sampler, record(4, {})), 3);
    EXPECT_TRUE(sampler->stopRequested.load());
    EXPECT_FALSE(sampler->loading.load());
    EXPECT_TRUE(sampler->slotLoaded[0].load());
    EXPECT_EQ(sampler->slotPath[0], a);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    sampler->busy.store(false);
}

TEST_F(SliceSamplerTest, HostileChunksReturnThreeOrLeaveSlotsUnloaded)
{
    const std::string a = sample("a.wav", 5000);
    SlotRecord r;
    r.path = a;
    // Each value is out of range for the file: the count has to come down to 17 and the window's
    // end to the last frame, 4999.
    r.count = 1000;
    r.markers = std::vector<uint32_t>(17, 0x7FFFFFF0u);
    r.start = 0x7FFFFFFF;
    r.end = 0x7FFFFFFF;
    r.data = "abc";
    const std::vector<uint32_t> whole = record(4, {r, SlotRecord{}, r});
    ASSERT_EQ(readSliceChunk(*sampler, whole), 1);
    EXPECT_EQ(sampler->markerCount[0], 17u);
    EXPECT_EQ(sampler->slotEnd[0], 4999u);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));

    // Cut after every word.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        // The cut at 0 is an empty chunk. Later cuts can end after whole slots have been read, so
        // the test asks for consistent slots, not for unchanged ones.
        const std::vector<uint32_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const int result = readSliceChunk(*sampler, cut);
        EXPECT_EQ(result, 3) << "cut at " << n;
        EXPECT_TRUE(sliceSlotsConsistent(*sampler)) << "cut at " << n;
        for (int s = 0; s < KxSliceSampler::kSlots; ++s)
            EXPECT_LE(sampler->markerCount[s], 17u);
    }

    // Sizes that claim far more than the chunk holds.
    std::vector<uint32_t> bigData = whole;
    // Header, slot 0's 20 words, the path's length word and its padded text come before the size
    // word. The check for 3, the length of "abc", proves the index before the word is overwritten.
    const std::size_t dataWord = 2 + 20 + 1 + (a.size() + 3) / 4;
    ASSERT_EQ(bigData[dataWord], 3u);
    bigData[dataWord] = 0xFFFFFFFFu;
    EXPECT_EQ(readSliceChunk(*sampler, bigData), 3);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    std::vector<uint32_t> bigString = whole;
    // As a signed number this is -16. The reader then takes the path's text for what follows, so
    // the result depends on those bytes and may be 1 or 3.
    bigString[2 + 20] = 0xFFFFFFF0u;
    const int negative = readSliceChunk(*sampler, bigString);
    EXPECT_TRUE(negative == 1 || negative == 3) << "a negative length reads as no string";
    EXPECT_FALSE(sampler->slotLoaded[0].load());
    // Positive but about 2 GB, far beyond the chunk, so the read must fail.
    bigString[2 + 20] = 0x7FFFFFF0u;
    EXPECT_EQ(readSliceChunk(*sampler, bigString), 3);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
}

// --- copy and paste ---

TEST_F(SliceSamplerTest, ACloneHoldsTheCurrentSlotInItsFirst)
{
    const std::string a = sample("a.wav", 5000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), true, 4, false));
    // The clone takes the current slot, here 4, and puts it into its own slot 0, which is where
    // the checks below look.
    sampler->currentSlot = 4;
    sampler->markers[4][2] = 1234;
    sampler->markerCount[4] = 3;
    sampler->slotStart[4] = 10;
    sampler->slotEnd[4] = 4321;
    unsigned char bytes[4] = {1, 2, 3, 4};
    sampler->embeddedData[4] = bytes;
    sampler->embeddedSize[4] = 4;
    sampler->dimensionalCopyKey = 7;
    sampler->initLayer = 2;
    std::unique_ptr<KxInitInterface> clone(sampler->createClone());
    // A borrowed pointer: clone keeps the ownership and deletes the object at the end of the test.
    auto* copy = dynamic_cast<KxSliceSampler*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->markers[0][2], 1234u);
    EXPECT_EQ(copy->markerCount[0], 3u);
    EXPECT_EQ(copy->slotPath[0], a);
    // Compares addresses, not contents: the clone points at the same bytes, so they have to
    // outlive it.
    EXPECT_EQ(copy->embeddedData[0], bytes);
    EXPECT_EQ(copy->embeddedSize[0], 4u);
    EXPECT_EQ(copy->slotStart[0], 10u);
    EXPECT_EQ(copy->slotEnd[0], 4321u);
    EXPECT_EQ(copy->dimensionalCopyKey, 7u);
    EXPECT_EQ(copy->initLayer, 2u);
    EXPECT_TRUE(copy->noInitModule);
    EXPECT_FALSE(copy->slotLoaded[0].load()) << "a clone holds no audio";
    // A clone is a mere carrier of values and must not be listed among the context's modules.
    EXPECT_EQ(std::count(info->initModules.begin(), info->initModules.end(), copy), 0);
}

TEST_F(SliceSamplerTest, PasteLoadsTheFileAndCopiesMarkersAndWindow)
{
    // The clipboard is reached without a sampler and outlasts a single test, so clones left by
    // another test would be pasted here.
    KxSliceSampler::clipboard().clear();
    const std::string a = sample("a.wav", 5000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), true, 0, false));
    sampler->markers[0][1] = 2500;
    sampler->markerCount[0] = 2;
    sampler->slotStart[0] = 20;
    sampler->slotEnd[0] = 4800;
    sampler->doDimensionalCopy(1, 2);
    EXPECT_TRUE(KxSliceSampler::clipboard().clones.empty()) << "copying is off by default";
    sampler->dimensionalCopyKey = 3;
    sampler->doDimensionalCopy(1, 2);
    ASSERT_EQ(KxSliceSampler::clipboard().clones.size(), 1u);
    // The two arguments are kept on the clone as its copy range.
    EXPECT_EQ(KxSliceSampler::clipboard().clones[0]->copyStart, 1u);
    EXPECT_EQ(KxSliceSampler::clipboard().clones[0]->copyEnd, 2u);

    auto target = makeSampler();
    target->dimensionalCopyKey = 3;
    // The paste goes from the clone's slot 0 into the target's current slot, so source slot 0 ends
    // up in slot 6.
    target->currentSlot = 6;
    target->doDimensionalPaste(0, 0);
    EXPECT_TRUE(target->slotLoaded[6].load());
    EXPECT_EQ(target->slotPath[6], a);
    EXPECT_EQ(target->markers[6][1], 2500u);
    EXPECT_EQ(target->markerCount[6], 2u);
    EXPECT_EQ(target->slotStart[6], 20u);
    EXPECT_EQ(target->slotEnd[6], 4800u);
    EXPECT_EQ(info->countWrap, 1.0f);
    EXPECT_TRUE(sliceSlotsConsistent(*target));

    // Another copy type finds nothing to paste.
    target->dimensionalCopyKey = 4;
    target->currentSlot = 7;
    // The clone still on the clipboard was copied under key 3, so a target with key 4 must leave
    // slot 7 as it is.
    target->doDimensionalPaste(0, 0);
    EXPECT_FALSE(target->slotLoaded[7].load());
    EXPECT_EQ(target->markerCount[7], 0u);
    KxSliceSampler::clipboard().clear();
}

TEST_F(SliceSamplerTest, PasteWithTheFileMissingStillCopiesMarkersAndWindow)
{
    KxSliceSampler::clipboard().clear();
    const std::string a = sample("a.wav", 5000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), true, 0, false));
    sampler->markers[0][1] = 2500;
    sampler->markerCount[0] = 2;
    sampler->slotEnd[0] = 4800;
    sampler->dimensionalCopyKey = 3;
    sampler->doDimensionalCopy(0, 0);
    // The file has to disappear after the copy and before the paste; if the removal failed, the
    // paste would simply load it.
    ASSERT_EQ(std::remove(a.c_str()), 0);

    auto target = makeSampler();
    target->dimensionalCopyKey = 3;
    target->doDimensionalPaste(0, 0);
    EXPECT_FALSE(target->slotLoaded[0].load());
    EXPECT_EQ(target->markers[0][1], 2500u);
    EXPECT_EQ(target->markerCount[0], 2u);
    // No file is there to bound the window, so the copied end is kept as it is.
    EXPECT_EQ(target->slotEnd[0], 4800u);
    EXPECT_TRUE(sliceSlotsConsistent(*target));
    KxSliceSampler::clipboard().clear();
}

// Loads, quiet loads, failed loads, empty paths, chunk reads and pastes in a random
// order: after every step each entry's count is the number of slots using it.
TEST_F(SliceSamplerTest, UseCountsStayExactThroughARandomSequence)
{
    KxSliceSampler::clipboard().clear();
    setkeyvalue("SamplesPath", homeFile("samples").c_str());
    // The last entries are there to fail or to clear: missing.wav is never created and the final
    // path is empty.
    const std::vector<std::string> paths = {
        sample("samples/a.wav", 4000), sample("samples/b.wav", 4100), sample("samples/sub/c.wav", 4200),
        sample("d.wav", 4300),         sample("short.wav", 1000),      homeFile("missing.wav"),
        std::string(),
    };
    auto other = makeSampler();
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used in
    // place of library distributions, so a failing step number can be repeated on any platform.
    std::mt19937 random(20261214u);
    // Gives case 3 a valid chunk even if it is drawn before the first save.
    std::vector<uint32_t> saved = sliceChunkWords(*other);
    sampler->dimensionalCopyKey = 1;
    other->dimensionalCopyKey = 1;
    for (int step = 0; step < 400; ++step) {
        // About one step in four goes to the second sampler, so chunks and clones also travel
        // between the two.
        KxSliceSampler& s = (random() % 4 == 0) ? *other : *sampler;
        const int slot = static_cast<int>(random() % 16);
        const std::string& path = paths[random() % paths.size()];
        switch (random() % 6) {
        case 0:
            s.loadFile(path.c_str(), false, slot, false);
            break;
        case 1:
            s.loadFile(path.c_str(), true, slot, false);
            break;
        case 2:
            saved = sliceChunkWords(s);
            break;
        case 3: {
            // The cut is made on a copy, so saved stays whole for later steps. About a third of
            // the reads are shortened, to anything from no words to the full length.
            std::vector<uint32_t> words = saved;
            if (random() % 3 == 0)
                words.resize(random() % (words.size() + 1));
            readSliceChunk(s, words);
            break;
        }
        case 4:
            s.currentSlot = slot;
            s.doDimensionalCopy(0, 0);
            break;
        default:
            s.currentSlot = slot;
            s.doDimensionalPaste(0, 0);
            break;
        }
        // Both samplers are checked after each step, so a step on one that upset the other's
        // counts shows up at once.
        ASSERT_TRUE(sliceSlotsConsistent(*sampler)) << "step " << step;
        ASSERT_TRUE(sliceSlotsConsistent(*other)) << "step " << step;
    }
    KxSliceSampler::clipboard().clear();
}

TEST_F(SliceSamplerTest, TheDialogsBytesAreStoredAfterThePathAndSkippedOnRead)
{
    const std::string a = sample("a.wav", 5000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), true, 2, false));
    unsigned char bytes[6] = {'R', 'I', 'F', 'F', 7, 9};
    sampler->embeddedData[2] = bytes;
    sampler->embeddedSize[2] = sizeof bytes;
    const std::vector<uint32_t> words = sliceChunkWords(*sampler);
    // Two empty slots of 23 words come first, so slot 2's path begins at word 2 + 46 + 20 = 68.
    const std::size_t at = 2 + 2 * 23 + 20;
    EXPECT_EQ(stringAt(words, at), a);
    const std::size_t size = at + 1 + (a.size() + 3) / 4;
    EXPECT_EQ(words[size], 6u);
    EXPECT_EQ(stringAt(words, size), "RIFF\x07\x09");
    // The 6 bytes need a size word and two words of data, the final 3; the other 15 slots are
    // empty.
    EXPECT_EQ(words.size(), 2u + 15u * 23u + 20u + 1u + (a.size() + 3) / 4 + 3u);

    auto other = makeSampler();
    ASSERT_EQ(readSliceChunk(*other, words), 1);
    EXPECT_TRUE(other->slotLoaded[2].load());
    EXPECT_EQ(other->slotPath[2], a);
    EXPECT_EQ(other->embeddedData[2], nullptr) << "the bytes are not kept";
    // Slot 3 comes right after the skipped bytes, so it reads as empty only if the reader passed
    // over their padded length.
    EXPECT_FALSE(other->slotLoaded[3].load());
}
