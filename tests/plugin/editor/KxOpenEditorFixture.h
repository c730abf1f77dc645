// A plug-in object with its editor window open in a private HOME, the bundle's pictures
// loaded, and helpers that operate the window as a user does: presses, drags and wheel turns
// injected into the frame, each followed by an idle as the host's timer would run it.
#pragma once

#include "CBitmap.h"
#include "KxFakeHost.h"
#include "KxFrame.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"
#include "KxViewContainer.h"
#include "NSWorkspace.h"

#include <gtest/gtest.h>

#include <memory>

namespace kxtest
{

class OpenEditorTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        kxmac::clearWorkspaceOpens();
        beforeClient();
        client = std::make_unique<KxUniClient>(host.callback(), false);
        editor = client->editor();
        ASSERT_TRUE(editor->open(nullptr, nullptr));
        editor->idle();
    }
    void TearDown() override
    {
        client.reset();
        CBitmap::setResourceFolder("");
        kxmac::clearWorkspaceOpens();
        TempHomeTest::TearDown();
    }
    // Runs before the plug-in object is made (preferences, preset folders).
    virtual void beforeClient() {}

    KxFrame& frame() { return *editor->kxFrame; }
    template <class T>
    T* as(int tag)
    {
        return dynamic_cast<T*>(editor->control(tag));
    }
    void press(CPoint p, long buttons = kLButton)
    {
        frame().injectMouseDown(p, buttons);
        editor->idle();
    }
    void release(CPoint p, long modifiers = 0)
    {
        frame().injectMouseUp(p, modifiers);
        editor->idle();
    }
    void click(CPoint p, long modifiers = 0)
    {
        frame().injectMouseDown(p, kLButton | modifiers);
        frame().injectMouseUp(p, modifiers);
        editor->idle();
    }
    void rightClick(CPoint p)
    {
        frame().injectMouseDown(p, kRButton);
        frame().injectMouseUp(p, 0);
        editor->idle();
    }
    void drag(CPoint a, CPoint b, long modifiers = 0)
    {
        frame().injectMouseDown(a, kLButton | modifiers);
        frame().injectMouseMoved(b, kLButton | modifiers);
        frame().injectMouseUp(b, modifiers);
        editor->idle();
    }
    // Sets a parameter as the host would and lets the window follow.
    void set(int id, float v)
    {
        client->setParameter(id, v);
        editor->idle();
    }
    bool aboutOpen() { return editor->aboutView->isVisible() && frame().modalControl == editor->aboutView; }

    FakeHost host;
    std::unique_ptr<KxUniClient> client;
    KxUniClientEditor* editor = nullptr;
};

} // namespace kxtest
