// Program browsing over bank folders: selecting programs with stepping and wrapping across
// banks, program names cut as the host buffers need, stepping through a layer's folder,
// random presets from an injected random source, and the search of a preset file.
#include "KxPresetRig.h"

#include "CNewFileSelector.h"
#include "KxChunkBankManager.h"
#include "KxFolderScan.h"
#include "KxNoticeRecorder.h"
#include "KxPaths.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

using namespace kxtest;

namespace {

// The fixture tests browsing against real preset files in a temporary home. writePreset saves a
// file with a separate rig and remembers the value of its first float parameter; after the browser
// under test has loaded something, loadedPreset reads the same parameter and finds the name that
// belongs to it. Files must be written before useBanks scans the root, since the browser steps
// through the banks found there. An empty parameterLog is how the tests tell that nothing was
// loaded.
class ProgramBrowser : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        root = home() + "/Presets/";
        KxRegistry("Zelvatrem").setkeyvalue("presetpath0", root.c_str());
    }
    void TearDown() override
    {
        // The answerer is set on the class and may hold references to a test's locals, so it must
        // not outlive the test, even one that ended early.
        CNewFileSelector::setAnswerer(nullptr);
        TempHomeTest::TearDown();
    }

    // A whole preset whose first value tells it apart.
    void writePreset(const std::string& relative, float marker)
    {
        // Writing with a rig of its own leaves the log, names and counters of the rig under test
        // untouched.
        PresetRig source;
        source.fillDistinct(marker);
        makeFolders(getFolderOf(root + relative));
        ASSERT_TRUE(source.files.save((root + relative).c_str(), 0, "kxe", nullptr, nullptr));
        // The value is read back from the parameter instead of taken from marker, so it is exactly
        // what the file holds. The key is the bare file name without its folder, so names must
        // differ across the banks of a test.
        markers[getFileNameWithoutExtension(relative)] = *source.valueOf(firstFloatId(source));
    }

    static std::string getFolderOf(std::string path)
    {
        // The slash stays: "A/a1.kxe" gives "A/". Without a slash, npos + 1 wraps to 0 and the
        // result is empty.
        path.erase(path.find_last_of('/') + 1);
        return path;
    }

    static int firstFloatId(PresetRig& rig)
    {
        for (KxParameterObject* p : rig.model.layerParameters[0])
            if (p->value)
                return p->paramId;
        return -1;
    }

    // The name of the preset the rig holds now, told by its marker value.
    std::string loadedPreset(PresetRig& rig)
    {
        const float value = *rig.valueOf(firstFloatId(rig));
        // Exact comparison of floats is right here, as the value passes through the file without
        // arithmetic. Two presets with equal markers would both be reported under the first name
        // in map order.
        for (const auto& [name, marker] : markers)
            if (marker == value)
                return name;
        return "<none>";
    }

    // Banks "A" (a1, a2, a3), "B" (empty), "C" (c1); the manager sorts folders by name.
    void threeBanks(PresetRig& rig)
    {
        writePreset("A/a1.kxe", 0.11f);
        writePreset("A/a2.kxe", 0.12f);
        writePreset("A/a3.kxe", 0.13f);
        makeFolders(root + "B");
        writePreset("C/c1.kxe", 0.31f);
        rig.useBanks(root);
        // The empty folder B counts as a bank. The stepping tests rely on it being bank 1, between
        // A and C.
        ASSERT_EQ(rig.banks->bankCount, 3u);
    }

    std::string root;
    std::map<std::string, float> markers;
};

} // namespace

TEST_F(ProgramBrowser, ProgramsStepAndWrapAcrossBanks)
{
    PresetRig rig;
    threeBanks(rig);
    rig.browser.setProgram(1);
    EXPECT_EQ(rig.currentBank, 0u);
    EXPECT_EQ(rig.currentProgram, 1);
    EXPECT_EQ(loadedPreset(rig), "a2");
    EXPECT_EQ(rig.model.layerPresetNames[0], "a2");
    EXPECT_EQ(rig.folders[0], "A");
    EXPECT_EQ(rig.paths[0], root + "A/a2.kxe");

    // Past A's last program; the next bank (B) is empty, so the search goes to bank 0.
    rig.browser.setProgram(3);
    // Program 3 is one past a3, which is index 2. An empty neighbour is not skipped in favour of
    // C; the step falls back to bank 0.
    EXPECT_EQ(rig.currentBank, 0u);
    EXPECT_EQ(rig.currentProgram, 0);
    EXPECT_EQ(loadedPreset(rig), "a1");

    // Below the first program of bank 0: the last program of the last bank.
    rig.browser.setProgram(-1);
    EXPECT_EQ(rig.currentBank, 2u);
    // Bank C holds a single preset, so its last program is index 0.
    EXPECT_EQ(rig.currentProgram, 0);
    EXPECT_EQ(loadedPreset(rig), "c1");

    // Past the last bank's end: bank 0 again.
    rig.browser.setProgram(1);
    EXPECT_EQ(rig.currentBank, 0u);
    EXPECT_EQ(rig.currentProgram, 0);
    EXPECT_EQ(loadedPreset(rig), "a1");

    // Below bank 1 (empty): the previous bank is bank 0, and its last program.
    rig.currentBank = 1;
    rig.browser.setProgram(-1);
    EXPECT_EQ(rig.currentBank, 0u);
    EXPECT_EQ(rig.currentProgram, 2);
    EXPECT_EQ(loadedPreset(rig), "a3");
}

TEST_F(ProgramBrowser, StepIntoANonEmptyNextBank)
{
    PresetRig rig;
    writePreset("A/a1.kxe", 0.11f);
    writePreset("B/b1.kxe", 0.21f);
    writePreset("B/b2.kxe", 0.22f);
    rig.useBanks(root);
    // Bank A has one program, so request 1 runs past its end. Starting at 5 keeps the request from
    // equalling the current number, which would load nothing, and shows that the resulting 0 comes
    // from the step.
    rig.currentProgram = 5;
    rig.browser.setProgram(1);
    EXPECT_EQ(rig.currentBank, 1u);
    EXPECT_EQ(rig.currentProgram, 0);
    EXPECT_EQ(loadedPreset(rig), "b1");
}

TEST_F(ProgramBrowser, TheCurrentProgramNumberLoadsNothing)
{
    PresetRig rig;
    threeBanks(rig);
    // Bank A does have a program 2, so the empty log is due to the number being the current one
    // and not to a missing preset.
    rig.currentProgram = 2;
    rig.browser.setProgram(2);
    EXPECT_TRUE(rig.parameterLog.empty());
}

TEST_F(ProgramBrowser, AProgramWhoseFileCannotBeReadKeepsTheNewNumberAndLoadsNothing)
{
    PresetRig rig;
    threeBanks(rig);
    KxChunk& chunk = rig.banks->banks[0].entries[2]->chunk;
    // With its buffer taken away and its path leading to no file, the entry a3 has nothing left to
    // load from.
    chunk.setBuffer(nullptr, 0, false);
    chunk.path = root + "A/gone.kxe";
    rig.browser.setProgram(2);
    // The number changes even though the load fails, while parameters and layer name stay as they
    // were.
    EXPECT_EQ(rig.currentProgram, 2);
    EXPECT_TRUE(rig.parameterLog.empty());
    EXPECT_EQ(rig.model.layerPresetNames[0], "default");
}

TEST_F(ProgramBrowser, AFileMissingBelowThePresetFolderGetsTheSadFolder)
{
    PresetRig rig;
    threeBanks(rig);
    // The preference changes after the banks were scanned. The browser still knows the program,
    // but its file is not to be found below the new folder.
    KxRegistry("Zelvatrem").setkeyvalue("presetpath0", (home() + "/Elsewhere/").c_str());
    rig.browser.setProgram(1);
    EXPECT_EQ(rig.folders[0], ":-(");
}

TEST_F(ProgramBrowser, ProgramNamesAreCutToWhatTheHostHolds)
{
    PresetRig rig;
    const std::string longName(70, 'n');
    writePreset("A/first.kxe", 0.1f);
    writePreset("A/" + longName + ".kxe", 0.2f);
    rig.useBanks(root);
    rig.model.layerPresetNames[0] = "A layer name of thirty-two chars";

    // The buffer is larger than the host's size and filled with 'x', so a write past the permitted
    // end would show.
    char text[KxProgramBrowser::kProgramNameSize + 8];
    std::memset(text, 'x', sizeof text);
    rig.currentProgram = 0;
    rig.browser.getProgramName(text);
    EXPECT_EQ(std::string(text), "A layer name of thirty-") << "programs 0 and -1: layer 0's name, 23 characters";
    rig.currentProgram = -1;
    rig.browser.getProgramName(text);
    EXPECT_EQ(std::string(text), "A layer name of thirty-");

    rig.currentProgram = 1;
    rig.browser.getProgramName(text);
    const std::size_t bankNameLength = std::strlen(text);
    // The file name has 70 characters, and 64 of them remain. The bank's names thus get more room
    // than the 23 characters of the layer name above.
    EXPECT_EQ(bankNameLength, 64u);
    // The bank has two programs, so number 9 has no entry and gets the placeholder text.
    rig.currentProgram = 9;
    rig.browser.getProgramName(text);
    EXPECT_EQ(std::string(text), "empty");

    rig.model.layerPresetNames[0] = std::string(200, 'L');
    std::memset(text, 'x', sizeof text);
    // Index -1 asks for the layer's name, here cut at 64 characters and not at 23. The closing
    // zero lands at text[64], so text[65] must still hold its 'x'.
    EXPECT_TRUE(rig.browser.getProgramNameIndexed(0, -1, text));
    EXPECT_EQ(std::string(text), std::string(64, 'L'));
    EXPECT_EQ(text[65], 'x') << "nothing written past the host's buffer";
    // Index 0 means the bank's first program here, whereas getProgramName answers number 0 with
    // the layer's name.
    EXPECT_TRUE(rig.browser.getProgramNameIndexed(0, 0, text));
    EXPECT_EQ(std::string(text), "first");
    EXPECT_TRUE(rig.browser.getProgramNameIndexed(0, 5, text));
    EXPECT_EQ(std::string(text), "empty");
}

TEST_F(ProgramBrowser, SteppingThroughALayersFolderFollowsTheListingAndWraps)
{
    const std::string reverb = home() + "/Reverb/";
    KxRegistry("Zelvatrem").setkeyvalue("presetpath13", reverb.c_str());
    PresetRig source;
    makeFolders(reverb);
    for (const char* name : {"Hall", "Room", "Plate"}) {
        // Length and first letter together keep the values apart: Hall gives 0.4 + 0.072 and Room
        // 0.4 + 0.082, although both have four letters.
        source.fillDistinct(static_cast<float>(std::strlen(name)) / 10.0f + static_cast<float>(name[0]) / 1000.0f);
        ASSERT_TRUE(source.files.save((reverb + name + ".srb").c_str(), 13, "srb", nullptr, nullptr));
    }
    std::vector<std::string> listing;
    // The expected order is read with a folder scan and not written down, because the order of a
    // directory listing need not be alphabetical.
    Kx_ScanFolder(reverb.c_str(), listing, kKxFolderFiles);
    ASSERT_EQ(listing.size(), 3u);
    auto nameAt = [&listing](std::size_t k) { return getFileNameWithoutExtension(listing[k]); };

    PresetRig rig;
    rig.model.layerPresetNames[13] = "not in the folder";
    // A current name that is not in the listing has no position, so stepping forward begins at the
    // first file; further down, stepping back from such a name begins at the last.
    rig.browser.nextPreset(13);
    EXPECT_EQ(rig.model.layerPresetNames[13], nameAt(0));
    rig.browser.nextPreset(13);
    EXPECT_EQ(rig.model.layerPresetNames[13], nameAt(1));
    // From index 1 the first step leads to 0 and the second wraps to 2.
    rig.browser.prevPreset(13);
    rig.browser.prevPreset(13);
    EXPECT_EQ(rig.model.layerPresetNames[13], nameAt(2)) << "wraps from the first to the last";
    rig.browser.nextPreset(13);
    EXPECT_EQ(rig.model.layerPresetNames[13], nameAt(0)) << "wraps from the last to the first";

    rig.model.layerPresetNames[13] = "not in the folder";
    rig.browser.prevPreset(13);
    EXPECT_EQ(rig.model.layerPresetNames[13], nameAt(2));
    // Stepping in layer 13 must leave the name of the whole preset alone.
    EXPECT_EQ(rig.model.layerPresetNames[0], "default");
}

TEST_F(ProgramBrowser, AFolderWithOneFileReloadsItAndAnEmptyOneLoadsNothing)
{
    const std::string phaser = home() + "/Phaser/";
    KxRegistry("Zelvatrem").setkeyvalue("presetpath10", phaser.c_str());
    makeFolders(phaser);
    PresetRig rig;
    rig.browser.nextPreset(10);
    EXPECT_TRUE(rig.parameterLog.empty());
    PresetRig source;
    ASSERT_TRUE(source.files.save((phaser + "Only.sph").c_str(), 10, "sph", nullptr, nullptr));
    // With one file, both the next and the previous position wrap to that same file, and it is
    // loaded again each time.
    rig.browser.nextPreset(10);
    rig.browser.prevPreset(10);
    EXPECT_EQ(rig.displayUpdates, 4) << "two loads, each updating the display twice";
    EXPECT_EQ(rig.model.layerPresetNames[10], "Only");
}

TEST_F(ProgramBrowser, RandomPresetComesFromBanksOfAtLeastTwoPrograms)
{
    PresetRig rig;
    threeBanks(rig); // only A qualifies
    std::vector<unsigned> seeds;
    std::vector<int> draws{7, 5}; // candidate 7 % 1 = 0 (bank A), program 5 % 3 = 2
    rig.browser.seedRandom = [&seeds](unsigned seed) { seeds.push_back(seed); };
    // The draws are handed out in order, so the first chooses the bank and the second the program
    // within it.
    rig.browser.random = [&draws] {
        const int next = draws.front();
        draws.erase(draws.begin());
        return next;
    };
    rig.locateForReal();
    rig.currentProgram = 1;
    rig.browser.loadRandomPreset();
    EXPECT_EQ(seeds.size(), 1u) << "seeded with the time at every call";
    // Index 2 of bank A is a3, while the current program stays at 1, so a random load does not
    // move the place from which stepping continues.
    EXPECT_EQ(loadedPreset(rig), "a3");
    EXPECT_EQ(rig.currentProgram, 1) << "neither program nor bank follow";
    EXPECT_EQ(rig.model.layerPresetNames[0], "default") << "the chunk's own name";
    EXPECT_EQ(rig.folders[0], "") << "the chunk's names were looked up (\"default\" is nowhere)";
}

TEST_F(ProgramBrowser, RandomPresetWithTheSameSeedPicksTheSameProgram)
{
    PresetRig rig;
    threeBanks(rig);
    // Each call seeds again, and a fixed seed restarts the random sequence, so both calls make the
    // same draws.
    rig.browser.seedRandom = [](unsigned) { std::srand(4242); };
    rig.browser.loadRandomPreset();
    const std::string first = loadedPreset(rig);
    rig.browser.loadRandomPreset();
    EXPECT_EQ(loadedPreset(rig), first);
}

TEST_F(ProgramBrowser, RandomPresetWithoutCandidatesDoesNothing)
{
    PresetRig rig;
    writePreset("A/a1.kxe", 0.11f);
    rig.useBanks(root);
    bool drew = false;
    // The flag shows that the random source is not even asked. With no candidates there would be
    // no count to take a remainder by.
    rig.browser.random = [&drew] {
        drew = true;
        return 0;
    };
    rig.browser.loadRandomPreset();
    EXPECT_FALSE(drew);
    EXPECT_TRUE(rig.parameterLog.empty());
}

TEST_F(ProgramBrowser, FolderSearchFindsAFileAtAnyDepth)
{
    PresetRig rig;
    writePreset("Top.kxe", 0.1f);
    writePreset("Bank/Deep/Down.kxe", 0.2f);
    // The answer is the last folder's name alone. The full path goes into the paths entry of the
    // layer given as third argument.
    EXPECT_EQ(rig.browser.getFolderForPreset(root, "Top.kxe", 4), "Presets");
    EXPECT_EQ(rig.paths[4], root + "Top.kxe");
    EXPECT_EQ(rig.browser.getFolderForPreset(root, "Down.kxe", 0), "Deep");
    EXPECT_EQ(rig.paths[0], root + "Bank/Deep/Down.kxe");
    rig.paths[2] = "kept";
    EXPECT_EQ(rig.browser.getFolderForPreset(root, "down.kxe", 2), "") << "names compare case-sensitively";
    // A failed search leaves the path entry as it was and does not clear it.
    EXPECT_EQ(rig.paths[2], "kept");
}

TEST_F(ProgramBrowser, NamesFromAChunkAreLookedUpOnlyAsPlainFileNames)
{
    PresetRig rig;
    writePreset("Bank/Safe.kxe", 0.1f);
    writePreset("Secret.kxe", 0.2f);
    rig.browser.locateFolder(3, "Safe");
    EXPECT_EQ(rig.folders[3], "Bank");
    // The first two names lead to presets that exist, so an empty result shows that the form of
    // the name was refused. A folder part, a leading dot or an empty name is enough for that.
    for (const char* hostile : {"../Presets/Secret", "Bank/Safe", ".hidden", ""}) {
        rig.folders[5] = "before";
        rig.browser.locateFolder(5, hostile);
        // A refused name clears the folder entry. Without the preference, as checked below, the
        // old entry stays.
        EXPECT_EQ(rig.folders[5], "") << hostile;
    }
    // Without the preference nothing is looked up.
    std::remove((home() + "/Library/Preferences/com.quintavelle.Zelvatrem.plist").c_str());
    PresetRig other;
    other.folders[1] = "before";
    other.browser.locateFolder(1, "Safe");
    EXPECT_EQ(other.folders[1], "before");
}

TEST_F(ProgramBrowser, MidiProgramNamesRunUntilTheFirstMissingNumber)
{
    PresetRig rig;
    writePreset("Midi Programs/p0.kxe", 0.1f);
    writePreset("Midi Programs/p1.kxe", 0.2f);
    // This preset lies in another bank and must not turn up among the MIDI programs. The list ends
    // after p1 because there is no p2.
    writePreset("Other/o.kxe", 0.3f);
    rig.useBanks(root);
    std::vector<std::string> names;
    rig.browser.getMidiPrograms(names);
    EXPECT_EQ(names, (std::vector<std::string>{"p0", "p1"}));
}

TEST_F(ProgramBrowser, NumberOfPresetsIsTheCurrentBanksSize)
{
    PresetRig rig;
    threeBanks(rig);
    EXPECT_EQ(rig.browser.getNumPresets(), 3);
    rig.currentBank = 1;
    EXPECT_EQ(rig.browser.getNumPresets(), 0);
    // A bank number beyond the three existing banks counts as an empty bank.
    rig.currentBank = 128;
    EXPECT_EQ(rig.browser.getNumPresets(), 0);
    // The fraction is dropped, not rounded, so 5.9 gives 5. NaN needs a case of its own, since
    // converting it to an integer is undefined in C++; it gives 0.
    rig.browser.setPreset(5.9f, 0);
    EXPECT_EQ(rig.currentProgram, 5);
    rig.browser.setPreset(std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(rig.currentProgram, 0);
    // The number is stored even though the bank has no program 77, and storing it loads nothing.
    rig.browser.setProgramValue(77);
    EXPECT_EQ(rig.currentProgram, 77);
    EXPECT_TRUE(rig.parameterLog.empty());
}

TEST_F(ProgramBrowser, ChoosingThePresetFolderStoresRescansAndCounts)
{
    PresetRig rig;
    threeBanks(rig);
    const std::string other = home() + "/Mine/";
    // The relative path climbs out of Presets, so the new folder lies beside the old root and its
    // files are not in the banks scanned so far.
    writePreset("../Mine/X/x1.kxe", 0.5f);
    writePreset("../Mine/X/x2.kxe", 0.6f);
    std::vector<CNewFileSelector::Request> seen;
    CNewFileSelector::setAnswerer([&](const CNewFileSelector::Request& request) {
        seen.push_back(request);
        // The selector's answer has no slash at its end, but the returned and stored paths must
        // have one because file names are appended to them.
        return std::vector<std::string>{home() + "/Mine"};
    });
    char out[1024] = {};
    ASSERT_TRUE(rig.browser.choosePresetDir(out, 0));
    EXPECT_EQ(std::string(out), other);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Choose Directory");
    EXPECT_EQ(seen[0].initialDirectory, root);
    char stored[1024] = {};
    // For layer 0 the choice is stored under two keys, presetpath and presetpath0.
    KxRegistry("Zelvatrem").getkeyvalue("presetpath", stored, sizeof stored);
    EXPECT_EQ(std::string(stored), other);
    KxRegistry("Zelvatrem").getkeyvalue("presetpath0", stored, sizeof stored);
    EXPECT_EQ(std::string(stored), other);
    // The new folder holds one bank, X, with two presets, so these counts show that the banks were
    // scanned again.
    EXPECT_EQ(rig.banks->bankCount, 1u);
    EXPECT_EQ(rig.programCount, 2);

    // The call succeeds and the path is returned, though nothing is stored for this layer. Layer
    // 101 below is stored, under a key with a different prefix.
    ASSERT_TRUE(rig.browser.choosePresetDir(out, 5));
    EXPECT_EQ(KxRegistry("Zelvatrem").getkeyvalue("presetpath5", stored, sizeof stored), 0) << "layers 1..99 store nothing";
    ASSERT_TRUE(rig.browser.choosePresetDir(out, 101));
    KxRegistry("Zelvatrem").getkeyvalue("presetuserpath101", stored, sizeof stored);
    EXPECT_EQ(std::string(stored), other);

    // A settings file the store cannot read whole is never rewritten: the folder serves
    // this session, and the answer says it was not kept.
    const std::string file = home() + "/Library/Preferences/com.quintavelle.Zelvatrem.plist";
    ASSERT_TRUE(kxtest::writeFile(file, "not a settings file"));
    // The buffer still holds the same path from the call before, so it is emptied to show that
    // this call fills it despite answering false.
    out[0] = 0;
    EXPECT_FALSE(rig.browser.choosePresetDir(out, 0));
    EXPECT_EQ(std::string(out), other);
    EXPECT_EQ(kxtest::readFile(file), "not a settings file");
    // The unreadable file goes away first, so that the false below comes from the missing answer
    // and not from the settings.
    ASSERT_EQ(std::remove(file.c_str()), 0);

    CNewFileSelector::setAnswerer(nullptr);
    EXPECT_FALSE(rig.browser.choosePresetDir(out, 0));
}
