#include "CFrame.h"
#include "KxCocoaGlue.h"
#include "KxTestHome.h"
#include "NSWorkspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Links open through the workspace stand-in (recorded, never a shell); content
// files are checked for their cloud status.

namespace {

class KitLinks : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        kxmac::clearWorkspaceOpens();
        kxmac::setWorkspaceAccepts(true);
        kxmac::clearCloudStatus();
        frame = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
    }
    void TearDown() override {
        frame->forget();
        kxmac::clearWorkspaceOpens();
        kxmac::clearCloudStatus();
        kxtest::TempHomeTest::TearDown();
    }
    // Attempts the workspace refused are recorded as well, so they are left out here.
    std::vector<std::string> opened() const {
        std::vector<std::string> urls;
        for (const auto& o : kxmac::workspaceOpens())
            if (o.opened) urls.push_back(o.url);
        return urls;
    }
    CFrame* frame = nullptr;
};

TEST_F(KitLinks, WebLinksOpenOnlyHttpsAddresses) {
    struct Case {
        const char* url;
        bool opens;
    };
    // Besides the https scheme, an address needs a host, no spaces or line breaks, and percent
    // signs followed by hex digits: %20 passes and %zz does not. Null and empty fail without a
    // call.
    const Case cases[] = {
        {"https://www.example.com/zelvatrem", true},
        {"https://example.com/a%20b?x=1#top", true},
        {"http://www.example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"https://", false},
        {"https://exa mple.com", false},
        {"https://example.com/%zz", false},
        {"https://example.com/\n", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        kxmac::clearWorkspaceOpens();
        EXPECT_EQ(frame->openWeblink(c.url), c.opens) << (c.url ? c.url : "null");
        EXPECT_EQ(opened().size(), c.opens ? 1u : 0u) << (c.url ? c.url : "null");
    }
    kxmac::clearWorkspaceOpens();
    ASSERT_TRUE(frame->openWeblink("https://www.example.com/manual"));
    EXPECT_EQ(opened(), std::vector<std::string>{"https://www.example.com/manual"});
}

TEST_F(KitLinks, AWorkspaceThatRefusesMakesTheLinkFail) {
    kxmac::setWorkspaceAccepts(false);
    EXPECT_FALSE(frame->openWeblink("https://www.example.com"));
    // The refused attempt is still recorded, which tells this case from an address rejected before
    // the workspace is asked.
    ASSERT_EQ(kxmac::workspaceOpens().size(), 1u);
    EXPECT_FALSE(kxmac::workspaceOpens()[0].opened);
    kxmac::setWorkspaceAccepts(true);
}

TEST_F(KitLinks, TheManualOpensTheFixedFolderUnderTheApplicationsFolder) {
    const std::string manual = homeFile("Applications/Quintavelle/Zelvatrem/Manual");
    // Missing: the workspace cannot open it.
    EXPECT_FALSE(frame->openManual("Zelvatrem"));
    std::filesystem::create_directories(manual);
    EXPECT_TRUE(frame->openManual("Zelvatrem"));
    EXPECT_EQ(opened(), std::vector<std::string>{"file://" + manual + "/"});
    // Only a plain name: nothing outside the maker's folder is reached.
    std::filesystem::create_directories(homeFile("Applications/Manual"));
    // Applications/Manual exists, so ".." would lead to a real folder if it were joined to the
    // path. The empty list shows that the name is turned down before the workspace is asked.
    for (const char* name : {"..", "../..", "a/b", ".hidden", "", "a\\b", "x\ty"}) {
        kxmac::clearWorkspaceOpens();
        EXPECT_FALSE(frame->openManual(name)) << name;
        EXPECT_TRUE(kxmac::workspaceOpens().empty()) << name;
    }
    EXPECT_FALSE(frame->openManual(nullptr));
}

TEST_F(KitLinks, AnOpenerProgramGetsTheUrlAsOneArgument) {
    // A URL with shell characters reaches the program as one argument, unexpanded.
    const std::string out = homeFile("args.txt");
    const std::string script = homeFile("opener.sh");
    // The script writes its argument count and its first argument, so a shell that split the URL
    // at the semicolon or expanded it would change the file.
    kxtest::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + out + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    kxmac::setWorkspaceOpener({script});
    ASSERT_TRUE(openMacURL("https://example.com/$(touch%20x);id&y=*"));
    kxmac::setWorkspaceOpener({});
    // The opener runs as its own process, so the file is read after it has ended.
    kxmac::waitForWorkspaceOpeners();
    EXPECT_EQ(kxtest::readFile(out), "1\nhttps://example.com/$(touch%20x);id&y=*\n");
}

TEST_F(KitLinks, CloudStatusAsksForADownloadOnlyForACloudFileThatIsNotCurrent) {
    const std::string local = homeFile("Documents/local.kxe");
    const std::string current = homeFile("Documents/iCloud/current.kxe");
    const std::string old = homeFile("Documents/iCloud/old.kxe");
    const std::string missing = homeFile("Documents/iCloud/missing.kxe");
    kxmac::setCloudStatus(current, NSUbiquitousStatus::Current);
    kxmac::setCloudStatus(old, NSUbiquitousStatus::Downloaded);
    kxmac::setCloudStatus(missing, NSUbiquitousStatus::NotDownloaded);
    // No status was set for the local file, so it does not count as a cloud file. Downloaded means
    // a copy that is not the current one, hence it needs a download just like a missing copy.
    EXPECT_FALSE(frame->needsDownloadFromCloud(local.c_str()));
    EXPECT_FALSE(frame->needsDownloadFromCloud(current.c_str()));
    EXPECT_TRUE(frame->needsDownloadFromCloud(old.c_str()));
    EXPECT_TRUE(frame->needsDownloadFromCloud(missing.c_str()));
    EXPECT_FALSE(frame->needsDownloadFromCloud(""));
    EXPECT_FALSE(frame->needsDownloadFromCloud(nullptr));
    EXPECT_FALSE(frame->needsDownloadFromCloud("relative/path.kxe"));

    EXPECT_FALSE(frame->startCloudDownloadIfNeeded(local.c_str()));
    EXPECT_TRUE(frame->startCloudDownloadIfNeeded(missing.c_str()));
    // The start depends on the file being in the cloud, not on its status: the current file
    // answers true and is recorded as well, in the order of the calls.
    EXPECT_TRUE(frame->startCloudDownloadIfNeeded(current.c_str()));
    EXPECT_FALSE(frame->startCloudDownloadIfNeeded(nullptr));
    EXPECT_EQ(kxmac::cloudDownloadsStarted(), (std::vector<std::string>{missing, current}));
}

TEST_F(KitLinks, TheFrameKeepsItsControllerAndAnEmptyDragPath) {
    int controller = 0;
    CFrame* other = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr, &controller);
    EXPECT_EQ(other->getSystemWindowController(), &controller);
    EXPECT_TRUE(other->dragFilePath.empty());
    EXPECT_TRUE(other->isZoomSupported());
    EXPECT_EQ(other->getPlatformView(), nullptr);
    other->forget();
}

} // namespace
