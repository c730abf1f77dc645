// A plug-in object at 44.1 kHz with its editor, the skin's pictures and a private HOME: what
// the window tests start from. The window itself is opened by each test (headless or on a
// host view).
#pragma once

#include "CBitmap.h"
#include "KxFakeHost.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

#include <memory>

namespace kxtest {

class WindowClientTest : public TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        client = std::make_unique<KxUniClient>(host.callback(), false);
        client->setSampleRate(44100.0f);
        editor = client->editor();
    }
    void TearDown() override {
        client.reset();
        CBitmap::setResourceFolder("");
        TempHomeTest::TearDown();
    }

    FakeHost host;
    std::unique_ptr<KxUniClient> client;
    KxUniClientEditor* editor = nullptr;
};

} // namespace kxtest
