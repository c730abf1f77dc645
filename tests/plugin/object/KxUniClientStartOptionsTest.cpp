// What the settings store and the host's product name decide when a plug-in object is
// built: the no-sleep option, the all-notes-off option and the stopped-transport position.
#include "KxFakeHost.h"
#include "KxFakeTransport.h"
#include "KxRegistry.h"
#include "KxTestHome.h"
#include "KxUniClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace
{
using kxtest::TempHomeTest;

class UniClientStartOptionsTest : public TempHomeTest
{
protected:
    std::unique_ptr<KxUniClient> build() { return std::make_unique<KxUniClient>(host.callback(), false); }

    kxtest::FakeHost host;
};

TEST_F(UniClientStartOptionsTest, OnlyTheExactProductNameMakesTheEngineFollowAStoppedHost)
{
    const struct
    {
        std::optional<std::string> product;
        bool follows;
    } cases[] = {
        // A host that does not answer comes first: a product text once set stays set.
        {std::nullopt, false},    {"", false},
        {"Sony ACID Pro", true},  {"Sony ACID Pro ", false}, {"Sony ACID", false},
        {"sony acid pro", false}, {" Sony ACID Pro", false},
    };
    for (const auto& c : cases) {
        if (c.product)
            host.setProduct(*c.product);
        kxtest::FakeTransport transport;
        host.setTransport(&transport);
        auto client = build();
        EXPECT_EQ(client->followHostPosition, c.follows) << c.product.value_or("(no answer)");

        // With the transport stopped at beat 9, only such a host keeps the engine on the
        // host's position; any other sends it back to 0.
        transport.setPlaying(false);
        transport.setPosition(9.0);
        float in[64] = {};
        float outL[64] = {};
        float outR[64] = {};
        float* inputs[2] = {in, in};
        float* outputs[2] = {outL, outR};
        client->systemInfo.songPositionD = 3.0;
        client->processReplacing(inputs, outputs, 64);
        EXPECT_NEAR(client->systemInfo.songPositionD, c.follows ? 9.0 + 64.0 / 22050.0 : 0.0, 1e-9)
            << c.product.value_or("(no answer)");
        host.setTransport(nullptr);
    }
}

TEST_F(UniClientStartOptionsTest, StoredIntegersTurnTheSleepOffAndEndEveryLoadWithAllNotesOff)
{
    const struct
    {
        std::optional<int> noSilentOpt;
        std::optional<int> allNotesOff;
        bool noSleep;
        bool notesOff;
    } cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {0, 0, false, false},
        {1, 1, true, true},
        {-3, 7, true, true},
    };
    for (const auto& c : cases) {
        if (c.noSilentOpt)
            setkeyvalue("NoSilentOpt", *c.noSilentOpt);
        if (c.allNotesOff)
            setkeyvalue("allnotesoffafterload", *c.allNotesOff);
        auto client = build();
        EXPECT_EQ(client->noSleep, c.noSleep) << c.noSilentOpt.value_or(-1000);
        EXPECT_EQ(client->allNotesOffAfterLoad, c.notesOff) << c.allNotesOff.value_or(-1000);
    }
}

} // namespace
