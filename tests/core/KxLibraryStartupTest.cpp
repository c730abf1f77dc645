/*
 * Takes the library through one full life, from startup through use to shutdown, and then starts
 * it again. Startup builds the shared tables, the font and the instance lists; shutdown must free
 * them along with whatever the copy helpers still hold. Clone counting shows whether the
 * clipboards let go of their objects, and the last startup shows that nothing stale is carried
 * over.
 */
#include "KxLibraryStartup.h"

#include "CFontDesc.h"
#include "DefSyncListCreator.h"
#include "KxCopyHelper.h"
#include "KxInitInterface.h"
#include "KxScaleBase.h"
#include "KxSlopeTable.h"
#include "KxSystemInfo.h"
#include "KxZoneHandlerContainer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Counts the living CountedClone objects, the source on the stack included, so a leaked clone
// shows as a number above 1 after shutdown.
int liveClones = 0;

struct CountedClone : KxInitInterface {
    CountedClone() { ++liveClones; }
    ~CountedClone() override { --liveClones; }
    KxInitInterface* createClone() override { return new CountedClone(); }
};

TEST(KxLibraryStartup, BuildsTheCoreTablesAndFreesThemAtUnload)
{
    KxLibraryStartup();
    ASSERT_TRUE(KxLibraryIsStarted());
    EXPECT_EQ(getDefaultPowerSyncList()->lists[0]->count, 16u);
    EXPECT_NE(getStandartSlopeTable(), nullptr);
    // The pointer marks where the value 12, the octave, stands in a scale row. That is index 12 in
    // row 0 but index 5 in a pentatonic row, which the loop finds by content and not by a fixed
    // row number.
    EXPECT_EQ(s_ScaleOctPos[0], &scales[0][12]);
    for (int r = 0; r < kScaleCount; ++r) {
        const int pentatonic[6] = {0, 2, 4, 7, 9, 12};
        if (std::equal(pentatonic, pentatonic + 6, scales[r])) {
            EXPECT_EQ(s_ScaleOctPos[r], &scales[r][5]) << r;
        }
    }
    ASSERT_NE(gMyFont, nullptr);
    EXPECT_STREQ(gMyFont->getName(), "Arial");
    EXPECT_EQ(gMyFont->getSize(), 12);
    EXPECT_EQ(gMyFont->getStyle(), 0);
    ASSERT_NE(kxZoneHandlerInstanceListIfStarted(), nullptr);
    ASSERT_NE(kxZoneHandlerContainerInstanceListIfStarted(), nullptr);

    CountedClone source;
    source.copyKey = 4;
    for (auto which : {KxStaticCopyHelper::zoneHandlerDimensional, KxStaticCopyHelper::dataMatrix,
                       KxStaticCopyHelper::slicerDimensional, KxStaticCopyHelper::table})
        kxStaticCopyHelper(which).doCopy(&source, 0, 0);
    // One source plus one clone in each of the four copy helpers.
    EXPECT_EQ(liveClones, 5);

    // A container clone left in the clipboard is freed with it.
    {
        KxSystemInfo info(1, nullptr, nullptr, nullptr);
        KxZoneHandlerContainer<KxFloatZoneHandler> lanes(&info, 1, 12, false);
        lanes.dimensionalCopyKey = 3;
        lanes.copyDimensional(0, 0);
    }

    // The container and its system info have already been destroyed here, so the clone left in the
    // clipboard is freed without them.
    KxLibraryShutdown();
    EXPECT_FALSE(KxLibraryIsStarted());
    // Only the stack object is left; the four clones belonged to the helpers and went with them.
    EXPECT_EQ(liveClones, 1);
    EXPECT_EQ(getStandartSlopeTable(), nullptr);
    EXPECT_FALSE(defList.isBuilt());
    EXPECT_EQ(gMyFont, nullptr);
    EXPECT_EQ(kxZoneHandlerInstanceListIfStarted(), nullptr);
    EXPECT_EQ(kxZoneHandlerContainerInstanceListIfStarted(), nullptr);

    KxLibraryStartup(); // a second load builds everything again
    EXPECT_NE(getStandartSlopeTable(), nullptr);
    EXPECT_TRUE(kxStaticCopyHelper(KxStaticCopyHelper::table).clones.empty());
}

} // namespace
