/*
 * Checks the process-wide table of skin pictures and its reference count: the first reference
 * loads the set, later ones share it and the last release frees it. The tests take snapshots of
 * the table's pointers and compare them to see whether anything was loaded again or freed. The
 * resource folder has to be set before the first reference, since that is when the files are read.
 */
#include "KxBitmapFactory.h"

#include "CBitmap.h"
#include "KxNoticeRecorder.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Empty slots stay in the list as null, so two equal snapshots mean the same bitmap objects under
// the same ids.
std::vector<CBitmap*> slots()
{
    std::vector<CBitmap*> all;
    for (int id = KxBitmapSpec::kFirstId; id <= KxBitmapSpec::kLastId; ++id)
        all.push_back(KxBitmapFactory::getBmp(id));
    return all;
}

// Counts bitmap objects whether or not their file was found; picturesWithImage counts only those
// that hold an image.
int filledSlots()
{
    int n = 0;
    for (CBitmap* b : slots())
        n += b != nullptr ? 1 : 0;
    return n;
}

int picturesWithImage()
{
    int n = 0;
    for (CBitmap* b : slots())
        n += b != nullptr && b->isLoaded() ? 1 : 0;
    return n;
}

// The table is process-wide: every test starts and ends with it empty, the kit
// looking in the generated skin.
class KxBitmapFactoryTest : public kxtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        kxtest::TempHomeTest::SetUp();
        // References left over from elsewhere would keep the old pictures loaded, so the test
        // stops here instead of running on them.
        ASSERT_EQ(KxBitmapFactory::referenceCount(), 0);
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
    }

    void TearDown() override
    {
        // The tests leave different numbers of references behind, so release until none is left.
        while (KxBitmapFactory::referenceCount() > 0)
            KxBitmapFactory::remRef();
        CBitmap::setResourceFolder("");
        kxtest::TempHomeTest::TearDown();
    }
};

TEST_F(KxBitmapFactoryTest, TheFirstReferenceLoadsEveryPictureAndASecondLoadsNone)
{
    EXPECT_EQ(filledSlots(), 0);
    KxBitmapFactory::addRef();
    // Ids 1000 to 1188 are 189 numbers; less the reserved 1171, that leaves 188 pictures.
    EXPECT_EQ(filledSlots(), 188);
    EXPECT_EQ(picturesWithImage(), 188);
    for (const KxBitmapSpec& spec : KxBitmapSpec::rows) {
        CBitmap* b = KxBitmapFactory::getBmp(spec.id);
        ASSERT_NE(b, nullptr) << spec.name;
        EXPECT_EQ(b->getResourceDescription().name, spec.name);
        EXPECT_EQ(b->getWidth(), spec.width) << spec.name;
        EXPECT_EQ(b->getHeight(), spec.height()) << spec.name;
    }
    const std::vector<CBitmap*> first = slots();

    // Were anything loaded again, it would find no files here.
    CBitmap::setResourceFolder(home());
    KxBitmapFactory::addRef();
    EXPECT_EQ(slots(), first);
    EXPECT_EQ(picturesWithImage(), 188);
}

TEST_F(KxBitmapFactoryTest, IdsOutsideTheTableAndTheReservedIdGiveNoPicture)
{
    for (int id : {999, 1171, 1189, 0, -1, 2000})
        EXPECT_EQ(KxBitmapFactory::getBmp(id), nullptr) << id;
    KxBitmapFactory::addRef();
    // 999 and 1189 lie just outside the range and 1171 is the gap within it; they stay empty even
    // with the set loaded.
    for (int id : {999, 1171, 1189})
        EXPECT_EQ(KxBitmapFactory::getBmp(id), nullptr) << id;
    const std::pair<int, const char*> named[] = {
        {1000, "background.bmp"}, {1172, "VOWELDP.BMP"}, {1188, "zonetonal.bmp"}, {1170, "tracklist.BMP"},
        {1053, "FDR Swing.png"}};
    for (const auto& [id, name] : named) {
        ASSERT_NE(KxBitmapFactory::getBmp(id), nullptr) << id;
        EXPECT_EQ(KxBitmapFactory::getBmp(id)->getResourceDescription().name, name);
    }
}

TEST_F(KxBitmapFactoryTest, OnlyTheLastReleaseFreesThePicturesAndANewReferenceLoadsAFreshSet)
{
    KxBitmapFactory::addRef();
    KxBitmapFactory::addRef();
    const std::vector<CBitmap*> loaded = slots();
    KxBitmapFactory::remRef();
    // One holder remains, so the same objects must still be in place.
    EXPECT_EQ(slots(), loaded);
    EXPECT_EQ(picturesWithImage(), 188);
    KxBitmapFactory::remRef();
    EXPECT_EQ(KxBitmapFactory::referenceCount(), 0);
    // Runs one id past each end of the range.
    for (int id = KxBitmapSpec::kFirstId - 1; id <= KxBitmapSpec::kLastId + 1; ++id)
        EXPECT_EQ(KxBitmapFactory::getBmp(id), nullptr) << id;

    // Only the images are counted here. The new pointers are not compared with the old ones,
    // because freed addresses may be used again.
    KxBitmapFactory::addRef();
    EXPECT_EQ(picturesWithImage(), 188);
}

TEST_F(KxBitmapFactoryTest, AReleaseWithoutAHolderChangesNothing)
{
    // The count is already zero. Were it to drop to -1, the reference below would bring it to 0
    // instead of 1.
    KxBitmapFactory::remRef();
    EXPECT_EQ(KxBitmapFactory::referenceCount(), 0);
    KxBitmapFactory::addRef();
    EXPECT_EQ(KxBitmapFactory::referenceCount(), 1);
    EXPECT_EQ(picturesWithImage(), 188);
}

TEST_F(KxBitmapFactoryTest, AMissingFileLeavesAPictureWithoutImageUnreported)
{
    // A copy of the skin without two pictures, the background among them.
    const fs::path folder = fs::path(home()) / "Resources";
    fs::create_directories(folder);
    for (const KxBitmapSpec& spec : KxBitmapSpec::rows)
        if (std::string(spec.name) != "TBG.BMP" && std::string(spec.name) != "background.bmp")
            fs::copy_file(fs::path(KX_SKIN_FOLDER) / spec.name, folder / spec.name);
    CBitmap::setResourceFolder(folder.string());

    // Has to exist before the pictures load, or it would miss a notice raised by the loading.
    kxtest::NoticeRecorder notices;
    KxBitmapFactory::addRef();
    EXPECT_TRUE(notices.texts().empty());
    EXPECT_EQ(filledSlots(), 188);
    // Two files are missing, so 188 slots are filled but only 186 hold an image.
    EXPECT_EQ(picturesWithImage(), 186);
    for (int id : {1000, 1168}) {
        CBitmap* b = KxBitmapFactory::getBmp(id);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isLoaded());
        EXPECT_EQ(b->getWidth(), 0);
        EXPECT_EQ(b->getHeight(), 0);
    }
}

} // namespace
