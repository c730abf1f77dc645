// Destination names of exports: numbered user folders below a folder from the preferences,
// at most 32 visible files each.
#include "KxExportPaths.h"

#include "KxFolderScan.h"
#include "KxLIB.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace kxtest;

namespace
{

// Each test gets an Exports folder below the test home, and the registry key "exportpath" names
// it. The tests share that key, so a case changes only what lies in the folder or which arguments
// it passes.
class DestinationPath : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The application name is static state of KxLIB that outlives this test, so the old one is
        // kept here and put back in TearDown.
        oldName = KxLIB::getApplicationName();
        KxLIB::setApplicationName("Zelvatrem");
        TempHomeTest::SetUp();
        base = home() + "/Exports/";
        makeFolders(base);
        // The stored path has no trailing slash while base has one. The expected destinations hold
        // a single slash there, so the separator has to come from getDestinationPath.
        KxRegistry("Zelvatrem").setkeyvalue("exportpath", (home() + "/Exports").c_str());
    }
    void TearDown() override
    {
        TempHomeTest::TearDown();
        KxLIB::setApplicationName(oldName);
    }

public:
    // Puts files f0.mid to f(files-1).mid into folder User<u>. A failed ASSERT returns from this
    // helper only, so the calling case still runs on with too few files.
    void fill(int u, int files)
    {
        for (int i = 0; i < files; ++i)
            ASSERT_TRUE(writeFile(base + "User" + std::to_string(u) + "/f" + std::to_string(i) + ".mid", "x"));
    }

    std::string base;
    std::string oldName;
};

TEST_F(DestinationPath, TheFirstNumberedFolderWithRoomIsTaken)
{
    struct Case
    {
        const char* label;
        std::function<void(DestinationPath&)> prepare;
        std::string folder; // empty: no destination
    };
    const Case cases[] = {
        {"no User1: created and used", [](DestinationPath&) {}, "User1"},
        {"User1 with 31 files", [](DestinationPath& t) { t.fill(1, 31); }, "User1"},
        {"User1 with 32 files: User2", [](DestinationPath& t) { t.fill(1, 32); }, "User2"},
        {"hidden files and folders do not count",
         [](DestinationPath& t) {
             // 31 files leave room for exactly one more, so if even one of the ten entries added
             // below counted, the result would be User2.
             t.fill(1, 31);
             for (int i = 0; i < 5; ++i) {
                 ASSERT_TRUE(writeFile(t.base + "User1/.hidden" + std::to_string(i), "x"));
                 makeFolders(t.base + "User1/sub" + std::to_string(i));
             }
         },
         "User1"},
        {"a plain file named User1: the next number",
         [](DestinationPath& t) { ASSERT_TRUE(writeFile(t.base + "User1", "not a folder")); }, "User2"},
        {"User1 to User30 full: User31",
         [](DestinationPath& t) {
             for (int u = 1; u <= 30; ++u)
                 t.fill(u, 32);
         },
         "User31"},
        {"all 31 full",
         [](DestinationPath& t) {
             // User31 is the last number tried: with it full the call fails, and the loop below
             // also checks that no User32 appears.
             for (int u = 1; u <= 31; ++u)
                 t.fill(u, 32);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Files left by the previous case would count towards the 32, so every case starts from an
        // empty folder.
        std::filesystem::remove_all(base);
        makeFolders(base);
        c.prepare(*this);
        // A marker value, to show that a refused call leaves the caller's string untouched.
        std::string destination = "unchanged";
        const bool taken = getDestinationPath(destination, "mid", "Groove", "exportpath");
        if (c.folder.empty()) {
            EXPECT_FALSE(taken);
            EXPECT_EQ(destination, "unchanged");
            EXPECT_FALSE(Kx_folderExists((base + "User32").c_str()));
        } else {
            EXPECT_TRUE(taken);
            EXPECT_EQ(destination, base + c.folder + "/Groove.mid");
            EXPECT_TRUE(Kx_folderExists((base + c.folder).c_str()));
        }
    }
}

TEST_F(DestinationPath, NamesAndBasesThatCouldLeaveTheFolderAreRefused)
{
    struct Case
    {
        const char* extension;
        std::string name;
        const char* key;
    };
    KxRegistry("Zelvatrem").setkeyvalue("relativepath", "Exports");
    KxRegistry("Zelvatrem").setkeyvalue("emptypath", "");
    // Each row spoils one argument of the otherwise accepted set "mid", "Groove", "exportpath", so
    // a refusal can be traced to that argument. The key "missingkey" is never set.
    const Case cases[] = {
        {"mid", "../Groove", "exportpath"}, {"mid", "..", "exportpath"},       {"mid", "a/b", "exportpath"},
        {"mid", "", "exportpath"},          {"mid", ".hidden", "exportpath"},  {"m/d", "Groove", "exportpath"},
        {"", "Groove", "exportpath"},       {nullptr, "Groove", "exportpath"}, {"mid", "Groove", "missingkey"},
        {"mid", "Groove", nullptr},         {"mid", "Groove", "relativepath"}, {"mid", "Groove", "emptypath"},
    };
    for (const Case& c : cases) {
        // Null pointers are replaced before joining, since adding a null char pointer to a
        // std::string is undefined.
        SCOPED_TRACE(c.name + " / " + (c.extension ? c.extension : "null") + " / " + (c.key ? c.key : "null"));
        std::string destination = "unchanged";
        EXPECT_FALSE(getDestinationPath(destination, c.extension, c.name, c.key));
        EXPECT_EQ(destination, "unchanged");
    }
    // User1 would be the first folder made in the still empty base, so its absence covers all the
    // rows above.
    EXPECT_FALSE(Kx_folderExists((base + "User1").c_str())) << "nothing was created for a refused name";
}

} // namespace
