#include "KxFakeHost.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

#include <gtest/gtest.h>

// The product's editor is the library's editor: one plug-in pointer, the
// plug-in object's flag for deferred redraws, scaling off at the design size.

namespace
{

class UniClientEditorTest : public kxtest::TempHomeTest
{
protected:
    kxtest::FakeHost host;
};

TEST_F(UniClientEditorTest, TheEditorIsTheLibrarysEditorOfItsObjectAtTheDesignSize)
{
    auto* client = new KxUniClient(host.callback(), false);
    KxUniClientEditor* editor = client->editor();
    ASSERT_NE(editor, nullptr);
    KxEditorBase* base = editor;
    EXPECT_EQ(base->plugin, static_cast<KxPluginBase*>(client));
    EXPECT_EQ(editor->client(), client);
    EXPECT_EQ(base->getSystemInfo(), client->getSysInfo());
    EXPECT_EQ(editor->programLoaderFlag(), &client->programLoaderRunning);
    ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(rect->right - rect->left, 770);
    EXPECT_EQ(rect->bottom - rect->top, 525);
    EXPECT_FALSE(editor->resizeHelper.zoomEnabled);
    EXPECT_EQ(editor->resizeHelper.unscaledWidth, 770);
    EXPECT_EQ(editor->resizeHelper.scaleFactor, 1.0f);
    // Vendor 0: no window-width check.
    EXPECT_FALSE(editor->resizeHelper.checkWindowWidth);
    // The object's start-up shows its first page on top of key 0.
    EXPECT_TRUE(editor->testKey(0));
    // The flag the object reads is the one the library's text fields set.
    base->grabAllKeys(true);
    EXPECT_TRUE(editor->grabAllKeysFlag);
    base->grabAllKeys(false);
    delete client;
}

TEST_F(UniClientEditorTest, ANativeInstrumentsHostGetsTheWindowWidthCheck)
{
    host.setVendor("Native Instruments");
    auto* client = new KxUniClient(host.callback(), false);
    EXPECT_EQ(client->hostVendor, 2);
    EXPECT_TRUE(client->editor()->resizeHelper.checkWindowWidth);
    delete client;
}

} // namespace
