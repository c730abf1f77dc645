// The preset maintenance tools: the resave rewrites every whole preset of the banks in the
// current body revision with its own tempo, and only after it loaded; the Loop-layer check only
// reports.
#include "KxPresetRig.h"
#include "KxPresetWords.h"

#include "KxNoticeRecorder.h"
#include "KxPresetDescription.h"
#include "KxPresetTools.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace kxtest;

namespace {

// The fixture runs the preset tools over real files in a temporary home. SetUp makes the Presets
// folder known through the preference presetpath0, so it must run before a tool looks for banks.
// Tests write presets built by olderPreset beside unsuitable files, run a tool, and then compare
// the files on disk and the shared report state (s_missingPerPreset, lastBpm and the sample lists)
// with what is expected. That state outlives a test, so a test which needs a known start sets it
// itself.
class PresetTools : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        root = home() + "/Presets/";
        KxRegistry("Zelvatrem").setkeyvalue("presetpath0", root.c_str());
    }

    // A preset of revision 3 (no trailer, w = 14) at a tempo of its own, with a description.
    std::vector<std::uint32_t> olderPreset(float tempo)
    {
        PresetRig rig;
        WordList w;
        // Word 0 is a placeholder until the total length is known. The last header word, 26101978,
        // announces a description block; a file without one carries 26101977.
        w.i(0).i(9).f(tempo).f(48000.0f).i(26101978);
        KxPresetDescription description;
        description.author = "old";
        KxChunk block;
        // The first pass only advances pos, which gives the size to allocate; the second pass
        // fills the words.
        block.countOnly = true;
        description.addToChunk(block);
        block.countOnly = false;
        block.allocateWords(block.pos);
        description.addToChunk(block);
        w.append(std::vector<std::uint32_t>(block.words, block.words + block.pos));
        // The start word holds its own index. It is five plus the length of the description block,
        // so it must be taken before anything of the body is appended.
        const int start = static_cast<int>(w.words.size());
        w.i(start).i(1).i(3).i(110108);
        // One record is enough for a body: id, length 1, one float. Parameters holding an object
        // are passed over, as their record has a different length.
        for (KxParameterObject* p : rig.model.layerParameters[0])
            if (p->value) {
                w.i(p->snapId).i(1).f(0.375f);
                break;
            }
        w.i(-1).i(-3).i(1).s("Old").i(14).i(0).i(0).i(0).i(-4);
        w.words[0] = static_cast<std::uint32_t>(w.words.size());
        return w.words;
    }

    std::string root;
};

} // namespace

TEST_F(PresetTools, ResaveRewritesEveryBankPresetInTheCurrentRevisionWithItsTempo)
{
    makeFolders(root + "Bank/Deeper/Nested");
    const std::string old = root + "Bank/Old.kxe";
    ASSERT_TRUE(writeFile(old, bytesOf(olderPreset(97.0f))));
    const std::string top = root + "Top.kxe";
    ASSERT_TRUE(writeFile(top, bytesOf(olderPreset(100.0f))));
    const std::string nested = root + "Bank/Deeper/Nested/Far.kxe";
    ASSERT_TRUE(writeFile(nested, bytesOf(olderPreset(90.0f))));
    // This file has the right extension but unreadable content, while the backup below has good
    // content but the wrong extension, so each reaches a different report.
    const std::string text = root + "Bank/readme.kxe";
    ASSERT_TRUE(writeFile(text, "not a chunk"));
    const std::string backup = root + "Bank/Old.kxe.bak";
    ASSERT_TRUE(writeFile(backup, bytesOf(olderPreset(97.0f))));
    std::vector<std::uint32_t> foreign = olderPreset(97.0f);
    *std::find(foreign.begin(), foreign.end(), 110108u) = 4; // another product's code
    const std::string other = root + "Bank/Other.kxe";
    ASSERT_TRUE(writeFile(other, bytesOf(foreign)));

    PresetRig rig;
    KxPresetToolTarget target{rig.files, rig.context, "Zelvatrem"};
    NoticeRecorder notices;
    resaveAllPresets(target);

    const std::vector<std::uint32_t> resaved = fileWords(old);
    ASSERT_GT(resaved.size(), 9u);
    EXPECT_EQ(resaved[2], bits(97.0f)) << "the stored tempo stays";
    // The old file held 48000, so 44100 shows that the rate comes from the running context while
    // the tempo comes from the file.
    EXPECT_EQ(resaved[3], bits(44100.0f)) << "the current sample rate goes in";
    EXPECT_EQ(resaved[4], 26101977u) << "the description is not written again";
    // Without a description the body starts at word 5, which puts its revision at word 7.
    EXPECT_EQ(resaved[7], 9u) << "the current body revision";
    EXPECT_EQ(fileWords(top)[2], bits(100.0f));
    EXPECT_EQ(fileWords(top)[7], 9u);
    EXPECT_EQ(fileWords(nested), olderPreset(90.0f)) << "two levels down is not visited";
    EXPECT_EQ(fileWords(other), foreign) << "a preset the reader refuses is not saved";
    EXPECT_EQ(readFile(text), "not a chunk");

    EXPECT_NE(s_missingPerPreset.find("\n LoadFail " + text), std::string::npos);
    EXPECT_NE(s_missingPerPreset.find("\n Wrong Format " + backup), std::string::npos);
    // Each report begins with a line break, so counting breaks counts reports. The refused
    // Other.kxe adds none.
    EXPECT_EQ(std::count(s_missingPerPreset.begin(), s_missingPerPreset.end(), '\n'), 2)
        << "only the unreadable file and the one of another extension are reported";
    // 100 is the tempo of Top.kxe alone, so the file directly in the root was the last to set it.
    EXPECT_EQ(lastBpm, 100.0f);
}

TEST_F(PresetTools, LoopLayerCheckReportsWithoutLoadingOrWriting)
{
    const std::string loops = home() + "/Loop/";
    KxRegistry("Zelvatrem").setkeyvalue("presetpath1", loops.c_str());
    makeFolders(loops + "Sub");
    ASSERT_TRUE(writeFile(loops + "good.kxde", bytesOf(olderPreset(120.0f))));
    ASSERT_TRUE(writeFile(loops + "Sub/snap.sxl", bytesOf(olderPreset(120.0f))));
    ASSERT_TRUE(writeFile(loops + "junk.kxde", "junk"));
    // The old text must be gone afterwards, which shows that the check starts its report afresh.
    s_missingPerPreset = "from before";
    checkLoopLayerFiles();
    // The expected order puts the subfolder's file before the folder's own, and good.kxde does not
    // appear.
    EXPECT_EQ(s_missingPerPreset, "\n Wrong Format " + loops + "Sub/snap.sxl" + "\n LoadFail " + loops + "junk.kxde");
}

TEST_F(PresetTools, AnalysisCollectsTempoAndFileNames)
{
    s_missingPerPreset.clear();
    s_missing.clear();
    s_used.clear();
    KxChunk chunk;
    chunk.tempo = 133.0f;
    chunk.path = "/p/x.kxe";
    // Both names in the first list end up in s_used. The second list holds the missing ones, so
    // b.wav appears in both results.
    chunk.userList1 = {"a.wav", "b.wav"};
    chunk.userList2 = {"b.wav"};
    chunkanalyse(&chunk);
    EXPECT_EQ(lastBpm, 133.0f);
    EXPECT_EQ(s_missingPerPreset, "\n/p/x.kxe b.wav ");
    EXPECT_EQ(s_missing, std::vector<std::string>{"b.wav"});
    EXPECT_EQ(s_used, (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST(PresetToolFormat, FormattedTextsOfAnyLengthComeBackWhole)
{
    const std::string path(300, 'p');
    EXPECT_EQ(sprintfSTD("\n LoadFail %s", path.c_str()), "\n LoadFail " + path);
    EXPECT_EQ(sprintfSTD("%d-%s", 7, "x"), "7-x");
    // With the closing zero these texts take 128 and 129 bytes, so the pair checks both sides of
    // that size.
    EXPECT_EQ(sprintfSTD("%s", std::string(127, 'q').c_str()).size(), 127u);
    EXPECT_EQ(sprintfSTD("%s", std::string(128, 'q').c_str()).size(), 128u);
}
