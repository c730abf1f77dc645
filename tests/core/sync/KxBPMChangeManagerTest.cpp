/*
 * Registers listeners in varying orders with the manager and compares a shared log of strings with
 * the expected one. Each listener appends its own name and the kind of event, so one vector
 * comparison covers recipients, order and repeats together. The fixture empties the log before
 * each test, and a test that cares only about later notifications clears it again halfway.
 */
#include "KxBPMChangeManager.h"

#include "KxEffect.h"
#include "KxSystemInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_calls;
}

namespace {

KxSystemInfo& context()
{
    // A function-local static is built on first use and lives until program exit, so the reference
    // handed to each KxEffect outlives the fixture's listeners.
    static KxSystemInfo info(1, nullptr, nullptr, nullptr);
    return info;
}

// Records each notification it receives.
class Listener : public KxEffect {
public:
    explicit Listener(std::string n) : KxEffect(0, 0, context(), nullptr), name(std::move(n)) {}
    void onBPMChange() override { g_calls.push_back(name + ":bpm"); }
    void onSRATEChange() override { g_calls.push_back(name + ":srate"); }
    void onBlockSizeChange() override { g_calls.push_back(name + ":block"); }
    std::string name;
};

class KxBPMChangeManagerTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    KxBPMChangeManager manager;
    Listener a{"a"}, b{"b"}, c{"c"};
};

TEST_F(KxBPMChangeManagerTest, EachNotificationReachesEveryClientInRegistrationOrder)
{
    manager.addClient(&b);
    manager.addClient(&a);
    manager.addClient(&c);
    manager.informClientsBPM();
    manager.informClientsSRate();
    manager.informClientsBlockSize();
    const std::vector<std::string> want = {"b:bpm",   "a:bpm",   "c:bpm",   "b:srate", "a:srate",
                                           "c:srate", "b:block", "a:block", "c:block"};
    EXPECT_EQ(g_calls, want);
}

TEST_F(KxBPMChangeManagerTest, AnEffectAddedTwiceHearsTwiceUntilRemovedOnce)
{
    manager.addClient(&a);
    manager.addClient(&b);
    manager.addClient(&a);
    manager.informClientsBPM();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:bpm", "b:bpm", "a:bpm"}));

    // One removal takes out one registration, the earliest: {a, b, a} becomes {b, a}, which also
    // moves a behind b in the calling order.
    manager.removeClient(&a);
    EXPECT_TRUE(manager.isInside(&a));
    ASSERT_EQ(manager.clients.size(), 2u);
    EXPECT_EQ(manager.clients[0], &b);
    EXPECT_EQ(manager.clients[1], &a);
    g_calls.clear();
    manager.informClientsBPM();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b:bpm", "a:bpm"}));
}

TEST_F(KxBPMChangeManagerTest, RemovingAnAbsentEffectChangesNothing)
{
    manager.addClient(&a);
    EXPECT_FALSE(manager.isInside(&c));
    manager.removeClient(&c);
    ASSERT_EQ(manager.clients.size(), 1u);
    EXPECT_TRUE(manager.isInside(&a));
    manager.removeClient(&a);
    EXPECT_FALSE(manager.isInside(&a));
    manager.informClientsBPM();
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
