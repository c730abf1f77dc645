// Loading a slot through the file dialog, which opens on the plug-in object that
// the context's undo manager serves, and the undo step a load records.
#include "CNewFileSelector.h"
#include "KxFileChooser.h"
#include "KxMediaDialogs.h"
#include "KxSliceSamplerRig.h"
#include "KxUndoManager.h"
#include "KxUndoTestPlugin.h"

#include <gtest/gtest.h>

using namespace kxtest;

class SliceSamplerDialogTest : public SliceSamplerTest {
protected:
    void SetUp() override
    {
        SliceSamplerTest::SetUp();
        kxSetMediaOpenDialog(&kxChooseMediaFile);
        undo.setPluginBase(&plugin);
        context = std::make_unique<KxSystemInfo>(1, nullptr, nullptr, &undo);
        context->setSampleRate(44100.0f);
        withDialog = std::make_unique<KxSliceSampler>(*context, 0, true);
        CNewFileSelector::clearRecordedRequests();
    }
    void TearDown() override
    {
        CNewFileSelector::setAnswerer(nullptr);
        withDialog.reset();
        context.reset();
        SliceSamplerTest::TearDown();
    }
    void answer(const std::string& path)
    {
        CNewFileSelector::setAnswerer([path](const CNewFileSelector::Request&) {
            return path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path};
        });
    }

    UndoTestPlugin plugin;
    KxUndoManager undo;
    std::unique_ptr<KxSystemInfo> context;
    std::unique_ptr<KxSliceSampler> withDialog;
};

TEST_F(SliceSamplerDialogTest, TheChosenFileIsLoadedAfterAnUndoStep)
{
    const std::string a = sample("chosen/a.wav", 5000);
    answer(a);
    ASSERT_TRUE(withDialog->loadFile(homeFile("start/x.wav").c_str(), false, 3, true));
    EXPECT_EQ(withDialog->slotPath[3], a);
    EXPECT_TRUE(withDialog->slotLoaded[3].load());
    ASSERT_EQ(undo.entries.size(), 1u);
    EXPECT_EQ(undo.entries[0]->object, withDialog.get());
    ASSERT_EQ(CNewFileSelector::recordedRequests().size(), 1u);

    // A quiet load records no step.
    ASSERT_TRUE(withDialog->loadFile(a.c_str(), true, 4, false));
    EXPECT_EQ(undo.entries.size(), 1u);
}

TEST_F(SliceSamplerDialogTest, ACancelledDialogLeavesTheSlotAsItWas)
{
    const std::string a = sample("a.wav", 5000);
    ASSERT_TRUE(withDialog->loadFile(a.c_str(), true, 0, false));
    answer("");
    EXPECT_FALSE(withDialog->loadFile(a.c_str(), false, 0, true));
    EXPECT_TRUE(withDialog->slotLoaded[0].load());
    EXPECT_EQ(withDialog->slotPath[0], a);
    EXPECT_FALSE(withDialog->loading.load());
    EXPECT_TRUE(undo.entries.empty());
    EXPECT_TRUE(sliceSlotsConsistent(*withDialog));
}

// Without the widgets' chooser linked there is no dialog to show: a load that asks for
// one chooses nothing and the slot stays as it was.
TEST_F(SliceSamplerDialogTest, WithoutADialogLinkedALoadThatAsksForOneLoadsNothing)
{
    const std::string a = sample("a.wav", 5000);
    ASSERT_TRUE(withDialog->loadFile(a.c_str(), true, 0, false));
    answer(sample("b.wav", 5000));
    kxSetMediaOpenDialog(nullptr);
    EXPECT_FALSE(withDialog->loadFile(a.c_str(), false, 0, true));
    kxSetMediaOpenDialog(&kxChooseMediaFile);
    EXPECT_EQ(withDialog->slotPath[0], a);
    EXPECT_TRUE(CNewFileSelector::recordedRequests().empty());
    EXPECT_TRUE(undo.entries.empty());
}
