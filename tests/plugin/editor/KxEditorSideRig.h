// A plug-in object with its editor, in a private HOME under the product's preference domain,
// for the tests of the editor's keys, hooks, menus and exports. The object records the order
// of program steps, display updates and undo steps, and counts the parameter entry's calls.
#pragma once

#include "CBitmap.h"
#include "KxBitmapFactory.h"
#include "KxFakeHost.h"
#include "KxFrame.h"
#include "KxLIB.h"
#include "KxRegistry.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"
#include "NSWorkspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

class EditorSideClient : public KxUniClient
{
public:
    using KxUniClient::KxUniClient;

    void setProgram(VstInt32 program) override
    {
        log.push_back("setProgram " + std::to_string(program) + " after " +
                      std::to_string(undoManager.entries.size()) + " undo");
        KxUniClient::setProgram(program);
        log.push_back("setProgram returned");
    }
    bool updateDisplay() override
    {
        log.push_back("updateDisplay");
        return KxUniClient::updateDisplay();
    }
    void setParameter(VstInt32 index, float value) override
    {
        entryCalls.fetch_add(1, std::memory_order_relaxed);
        KxUniClient::setParameter(index, value);
    }

    std::vector<std::string> log;
    std::atomic<int> entryCalls{0};
};

class EditorSideTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        oldName = KxLIB::getApplicationName();
        oldVersion = KxLIB::getPresetVersion();
        KxLIB::setApplicationName("Zelvatrem");
        KxLIB::setPresetVersion(9);
        TempHomeTest::SetUp();
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        kxmac::clearWorkspaceOpens();
        client = std::make_unique<EditorSideClient>(host.callback(), false);
        editor = client->editor();
    }
    void TearDown() override
    {
        client.reset();
        CBitmap::setResourceFolder("");
        kxmac::clearWorkspaceOpens();
        EXPECT_EQ(KxBitmapFactory::referenceCount(), 0);
        TempHomeTest::TearDown();
        KxLIB::setApplicationName(oldName);
        KxLIB::setPresetVersion(oldVersion);
    }

    void openWindow()
    {
        ASSERT_TRUE(editor->open(nullptr, nullptr));
        ASSERT_NE(editor->kxFrame, nullptr);
        editor->idle();
    }
    static KxRegistry prefs() { return KxRegistry("Zelvatrem"); }

    FakeHost host;
    std::unique_ptr<EditorSideClient> client;
    KxUniClientEditor* editor = nullptr;
    std::string oldName;
    int oldVersion = 0;
};

} // namespace kxtest
