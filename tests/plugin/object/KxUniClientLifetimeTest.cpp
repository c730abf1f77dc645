/*
 * Builds and deletes plug-in objects with plain new and delete, so that construction and
 * destruction are the thing under test: repeatedly, on two threads at once, and with an editor
 * window open. The objects of a test share one fake host and one private HOME.
 */
#include "KxFakeHost.h"
#include "KxTestHome.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using kxtest::TempHomeTest;

// Builds, touches and destroys one plug-in object; the leak checker sees what is left.
void buildAndDestroy(audioMasterCallback host)
{
    auto* client = new KxUniClient(host, false);
    client->setParameter(67, 0.5f);
    client->setParameter(0, 0.5f);
    EXPECT_EQ(client->lifeState.load(), KxUniClient::kLifeRunning);
    delete client;
}

class UniClientLifetimeTest : public TempHomeTest
{
protected:
    kxtest::FakeHost host;
};

TEST_F(UniClientLifetimeTest, ManyObjectsInARowAreBuiltAndReleased)
{
    for (int i = 0; i < 12; ++i)
        buildAndDestroy(host.callback());
}

TEST_F(UniClientLifetimeTest, TwoObjectsBuiltAndReleasedOnTwoThreadsAtOnce)
{
    // Each thread builds four objects of its own, so what the two can collide on is the shared
    // host, the HOME and any process-wide state.
    auto work = [this] {
        for (int i = 0; i < 4; ++i)
            buildAndDestroy(host.callback());
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
}

TEST_F(UniClientLifetimeTest, TheObjectIsAlignedForItsEngines)
{
    auto* client = new KxUniClient(host.callback(), true);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(client) % 32, 0u);
    EXPECT_TRUE(client->embeddedHost);
    delete client;
}

TEST_F(UniClientLifetimeTest, DestructionStopsTheEditorsWorkFirst)
{
    auto* client = new KxUniClient(host.callback(), false);
    KxUniClientEditor* editor = client->editor();
    // Idle works only on an open window.
    ASSERT_TRUE(editor->open(nullptr, nullptr));
    // The redraw flag serves as the witness: idle leaves it set while the life state is ending and
    // clears it once running again.
    client->systemInfo.redrawRequest = true;
    client->lifeState = KxUniClient::kLifeEnding;
    editor->idle();
    EXPECT_TRUE(client->systemInfo.redrawRequest.load());
    client->lifeState = KxUniClient::kLifeRunning;
    editor->idle();
    EXPECT_FALSE(client->systemInfo.redrawRequest.load());
    delete client;
}
} // namespace
