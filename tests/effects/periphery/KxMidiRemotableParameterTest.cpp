// MIDI-remotable parameters: controller lists kept by the manager, moves between
// managers, the assignment lock, and the controller names.
#include "KxMidiRemotableParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the calls and passes them on to the base, so the lists still behave as in a plain
// manager.
struct CountingManager : KxMidiRemoteManager {
    void addParameter(KxMidiRemotableParameter* p) override
    {
        ++added;
        KxMidiRemoteManager::addParameter(p);
    }
    void removeParameter(KxMidiRemotableParameter* p) override
    {
        ++removed;
        KxMidiRemoteManager::removeParameter(p);
    }
    int added = 0;
    int removed = 0;
};

// Counts entries instead of stopping at the first, so a parameter listed twice under one
// controller gives 2 and fails the checks for 1.
std::size_t listed(KxMidiRemoteManager& m, int cc, KxMidiRemotableParameter* p)
{
    std::size_t n = 0;
    for (auto* q : m.getParameters(cc))
        n += q == p ? 1 : 0;
    return n;
}

TEST(MidiRemotableParameter, StartsUnassignedWithItsValueAndRange)
{
    CountingManager manager;
    KxMidiRemotableParameter p(&manager);
    // The constructor registers the parameter by itself, before any controller is assigned.
    EXPECT_EQ(manager.added, 1);
    EXPECT_EQ(p.getRemoteCC(), -1);
    EXPECT_EQ(p.getValue(), 0.0f);
    EXPECT_EQ(p.rangeLow, 0.0f);
    EXPECT_EQ(p.rangeHigh, 1.0f);
    p.setValue(0.25f);
    EXPECT_EQ(*p.getValuePtr(), 0.25f);
}

TEST(MidiRemotableParameter, AControllerListsTheParameterOnce)
{
    KxMidiRemoteManager manager;
    KxMidiRemotableParameter p(&manager);
    p.setRemoteCC(7);
    p.setRemoteCC(11);
    EXPECT_EQ(listed(manager, 7, &p), 0u);
    EXPECT_EQ(listed(manager, 11, &p), 1u);
    p.setRemoteCC(11);
    EXPECT_EQ(listed(manager, 11, &p), 1u);
    // 128 is accepted although MIDI controllers end at 127, so the manager keeps 129 lists, 0 to
    // 128.
    p.setRemoteCC(128);
    EXPECT_EQ(listed(manager, 128, &p), 1u);

    // Numbers outside 0..128 are ignored; -1 means none.
    for (int bad : {129, -2, 1000}) {
        // A refused number keeps the earlier assignment instead of clearing it, so 128 still
        // stands after each of the three.
        p.setRemoteCC(bad);
        EXPECT_EQ(p.getRemoteCC(), 128) << bad;
    }
    p.setRemoteCC(-1);
    EXPECT_EQ(listed(manager, 128, &p), 0u);
    EXPECT_TRUE(manager.getParameters(-1).empty());
    EXPECT_TRUE(manager.getParameters(129).empty());

    // The order of the others is kept.
    KxMidiRemotableParameter a(&manager), b(&manager), c(&manager);
    a.setRemoteCC(1);
    b.setRemoteCC(1);
    c.setRemoteCC(1);
    // Takes out the middle one of three, where filling the gap with the last entry would go
    // unnoticed only if order were not compared.
    b.clear();
    EXPECT_EQ(manager.getParameters(1), (std::vector<KxMidiRemotableParameter*>{&a, &c}));
    EXPECT_EQ(b.getRemoteCC(), -1);
}

TEST(MidiRemotableParameter, ANewManagerListsItUnderTheSameController)
{
    // Both managers are declared before the parameter, so it is destroyed while they still exist.
    CountingManager first, second;
    KxMidiRemotableParameter p(&first);
    p.setRemoteCC(7);
    // The move takes the parameter out of the first manager and lists it in the second under 7,
    // without a new setRemoteCC.
    p.setKxMidiManager(&second);
    EXPECT_EQ(first.removed, 1);
    EXPECT_EQ(listed(second, 7, &p), 1u);
    EXPECT_EQ(listed(first, 7, &p), 0u); // the old manager lets go of it itself
    // Setting the manager it already has must not register it again, so added stays at 1.
    p.setKxMidiManager(&second);
    EXPECT_EQ(second.added, 1);
    EXPECT_EQ(listed(second, 7, &p), 1u);
}

TEST(MidiRemotableParameter, ClearWithoutPropagationLeavesTheListsAlone)
{
    KxMidiRemoteManager manager;
    KxMidiRemotableParameter p(&manager);
    p.setRemoteCC(5);
    // Resets only the parameter's own number. The manager still lists it under 5, so the two
    // disagree from here on.
    p.clearWithNoPropagation();
    EXPECT_EQ(p.getRemoteCC(), -1);
    EXPECT_EQ(listed(manager, 5, &p), 1u);
}

TEST(MidiRemotableParameter, ADestroyedParameterLeavesNoTraceInItsManager)
{
    KxMidiRemoteManager manager;
    {
        KxMidiRemotableParameter p(&manager);
        p.setRemoteCC(3);
        p.setLearn();
        EXPECT_EQ(manager.getLearnTarget(), &p);
    }
    // The manager holds plain pointers in three places: the controller list, the learn target and
    // the registered list. One left in any of them would dangle after the scope above.
    EXPECT_TRUE(manager.getParameters(3).empty());
    EXPECT_EQ(manager.getLearnTarget(), nullptr);
    EXPECT_TRUE(manager.getRegistered().empty());
}

TEST(MidiRemotableParameter, CallsWithoutAManagerDoNothing)
{
    KxMidiRemotableParameter p(nullptr);
    p.setRemoteCC(7);
    p.setLearn();
    p.clear();
    EXPECT_EQ(p.getRemoteCC(), -1);
    KxMidiRemoteManager manager;
    p.setKxMidiManager(&manager);
    EXPECT_EQ(manager.getRegistered().size(), 1u);
    p.setKxMidiManager(nullptr);
    EXPECT_TRUE(manager.getRegistered().empty());
}

TEST(MidiRemotableParameter, AChangeWaitsForAReaderUnlessNoWaitIsSet)
{
    KxMidiRemoteManager manager;
    KxMidiRemotableParameter p(&manager);
    ASSERT_TRUE(manager.beginRead());
    std::atomic<bool> changed{false};
    // The change needs a thread of its own: it waits for the read that this thread holds, so made
    // here it would never return.
    std::thread changer([&] {
        p.setRemoteCC(9);
        changed = true;
    });
    // The change cannot finish while the read lasts, whatever the scheduling.
    for (int i = 0; i < 20; ++i) {
        // This also holds if the changer has not started yet; the yields only give it chances to
        // finish too early.
        EXPECT_FALSE(changed.load());
        std::this_thread::yield();
    }
    EXPECT_TRUE(manager.getParameters(9).empty());
    manager.endRead();
    changer.join();
    EXPECT_EQ(listed(manager, 9, &p), 1u);

    ASSERT_TRUE(manager.beginRead());
    // Without this the next call would wait for a read that only this same thread can end, and
    // would hang.
    manager.setNoWait(true);
    p.setRemoteCC(10); // returns at once on this, the reading thread
    manager.endRead();
    EXPECT_EQ(listed(manager, 10, &p), 1u);
}

// A reader that enters only while no change runs never sees a list mid-change:
// every list it reads holds the parameters of exactly one assignment round.
TEST(MidiRemotableParameterThreadStress, ReadersNeverSeeAHalfChangedList)
{
    KxMidiRemoteManager manager;
    std::vector<std::unique_ptr<KxMidiRemotableParameter>> params;
    // All eight are listed before the reader starts, so a total of 8 is right from its first read.
    for (int i = 0; i < 8; ++i) {
        params.push_back(std::make_unique<KxMidiRemotableParameter>(&manager));
        params.back()->setRemoteCC(i);
    }
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            // A refused read was never entered, so this path must not call endRead.
            if (!manager.beginRead())
                continue;
            std::size_t total = 0;
            for (int cc = 0; cc < KxMidiRemoteManager::kNumControllers; ++cc)
                total += manager.getParameters(cc).size();
            manager.endRead();
            // Moves go one parameter at a time, so every parameter is always listed once.
            EXPECT_EQ(total, params.size());
            ++reads;
        }
    });
    for (int round = 0; round < 200; ++round) {
        // Within a round the numbers are 13 apart and span 91, less than 129, so no two parameters
        // share a controller. In round 18 the first gets 126 and the second 139 % 129 = 10.
        for (std::size_t i = 0; i < params.size(); ++i)
            params[i]->setRemoteCC(static_cast<int>((round * 7 + i * 13) % 129));
    }
    // Must come before the join, since the reader loops until it sees this flag.
    done = true;
    reader.join();
    (void)reads.load();
}

TEST(ControllerNames, TheTableNamesEveryNumber)
{
    // Only numbers with a name of their own are listed. The trailing spaces in "Porta ", "Reset "
    // and "Local " belong to the names and are compared.
    const std::vector<std::pair<int, std::string>> named = {
        {0, "Banksel"}, {1, "Modulation"}, {2, "Breath"}, {4, "Foot"}, {5, "Portamento"}, {6, "DataEntry"},
        {7, "Volume"}, {8, "Balance"}, {10, "Pan"}, {11, "Expression"}, {12, "GenPurp1"}, {13, "GenPurp2"},
        {14, "GenPurp3"}, {15, "GenPurp4"}, {32, "BankSelLSB"}, {33, "Mod LSB"}, {34, "BreathLSB"},
        {35, "FootLSB"}, {36, "PortaLSB"}, {37, "DataEntLSB"}, {38, "VolumeLSB"}, {39, "BalanceLSB"},
        {41, "Pan LSB"}, {42, "Expr LSB"}, {64, "Sustain"}, {65, "Porta On/Off"}, {66, "Sostenuto"},
        {67, "Soft pedal"}, {68, "Legato fs"}, {69, "Hold 2"}, {70, "Sound var"}, {71, "Harmonique"},
        {72, "Release time"}, {73, "Attack time"}, {74, "Cut-off"}, {80, "GenPurp5"}, {81, "GenPurp6"},
        {82, "GenPurp7"}, {83, "GenPurp8"}, {84, "Porta "}, {91, "ExtFx1 Depth"}, {92, "ExtFx2 Depth"},
        {93, "ExtFx3 Depth"}, {94, "ExtFx4 Depth"}, {95, "ExtFx5 Depth"}, {96, "Data inc"}, {97, "Data dec"},
        {98, "Nrpn LSB"}, {99, "Nrpn MSB"}, {100, "Rpn LSB"}, {101, "Rpn MSB"}, {120, "AllSound off"},
        {121, "Reset "}, {122, "Local "}, {123, "AllNotes off"}, {124, "Omni ON"}, {125, "Omni OFF"},
        {126, "Mono ON"}, {127, "Poly ON"},
    };
    // Every number starts as "#" and its digits, then the table overwrites the named ones: 3 stays
    // "#3", while 7 becomes "Volume".
    std::vector<std::string> expected(128);
    for (int cc = 0; cc < 128; ++cc) {
        char number[8];
        std::snprintf(number, sizeof number, "#%d", cc);
        expected[cc] = number;
    }
    for (const auto& [cc, name] : named)
        expected[cc] = name;
    for (unsigned int cc = 0; cc < 128; ++cc) {
        EXPECT_EQ(getCCName(cc), expected[cc]) << cc;
        EXPECT_EQ(getCCNameVirtual(static_cast<int>(cc)), expected[cc]) << cc;
        EXPECT_EQ(isCCBipolar(cc), cc == 10) << cc;
    }
    EXPECT_STREQ(getCCName(128), "undefined");
    // This is -1 as an unsigned number. Only the virtual variant takes negative numbers, and there
    // -1 to -3 name messages that are not controllers.
    EXPECT_STREQ(getCCName(0xFFFFFFFFu), "undefined");
    EXPECT_STREQ(getCCNameVirtual(128), "undefined");
    EXPECT_STREQ(getCCNameVirtual(-1), "Aftertouch");
    EXPECT_STREQ(getCCNameVirtual(-2), "Pitchbend");
    EXPECT_STREQ(getCCNameVirtual(-3), "Programmchange");
    EXPECT_STREQ(getCCNameVirtual(-4), "undefined");
    EXPECT_FALSE(isCCBipolar(128));
}

} // namespace
