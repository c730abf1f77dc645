/*
 * Builds the state an engine test starts from and brings it back down afterwards. SetUp makes the
 * temporary home before the client, and TearDown undoes this in reverse. The host keeps a pointer
 * to the fixture's one transport, so tests script that object while the client reads it through
 * the host callback. The remaining helpers change the live client and need it to exist.
 */
#include "KxEngineRig.h"

#include "KxDCBlocker.h"
#include "KxFlushToZero.h"
#include "KxLaneTable.h"

namespace kxtest {

bool ProbeEffect::flushToZeroNow()
{
    return KxFlushToZeroScope::flushToZeroOn();
}

void EngineTest::SetUp()
{
    TempHomeTest::SetUp();
    newClient();
}

void EngineTest::newClient()
{
    // Drops the old client first, so none is alive while the transport under it is replaced.
    client.reset();
    transport = FakeTransport(kRate, 120.0);
    host.setTransport(&transport);
    client = std::make_unique<KxUniClient>(host.callback(), false);
    client->setSampleRate(static_cast<float>(kRate));
    client->resume();
    transport.setPlaying(true);
}

void EngineTest::TearDown()
{
    client.reset();
    host.setTransport(nullptr);
    TempHomeTest::TearDown();
}

void EngineTest::drawZone(KxLane lane, int lo, int hi)
{
    KxLaneZones& zones = *client->laneZones[static_cast<std::size_t>(lane)];
    KxZone* zone = zones.createZone(0);
    zone->setHiLoKey(lo, hi);
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(zones.addZone(zone));
}

void EngineTest::setLoopBar(int lo, int hi)
{
    KxLaneZones& bar = *client->loopBarZones;
    KxZone* zone = bar.IndexToZone(0);
    // Reuses the first zone if there is one, so a call after plainStart moves its 0..31 range
    // instead of adding a second zone.
    if (!zone) {
        zone = bar.createZone(0);
        zone->setHiLoKey(lo, hi);
        ASSERT_TRUE(bar.addZone(zone));
        return;
    }
    zone->setHiLoKey(lo, hi);
}

void EngineTest::setRate(double rate)
{
    transport.setSampleRate(rate);
    client->setSampleRate(static_cast<float>(rate));
}

void EngineTest::plainStart()
{
    set(501, 0.2f);  // Tempo area: 4 steps per beat
    set(116, 0.0f);  // Swing
    set(421, 0.0f);  // retrigger off
    set(417, 0.0f);  // rstMidi off: follow the host
    set(418, 1.0f);  // Bypass switch: lanes run
    set(420, 0.0f);  // powerlaw off
    set(101, 1.0f);  // GlobalWet: wet only
    set(1, 0.5f);    // masterlevel: gain 1
    for (const KxLaneRow& row : KxLaneTable::rows) {
        set(row.enableId, 1.0f);
        set(row.attackId, 0.0f);
        set(row.releaseId, 0.0f);
        set(row.destinationIds[0], 1.0f); // the lane's Mix
        set(row.listA, 0.0f);             // no modulation destinations
        set(row.listB, 0.0f);
    }
    setLoopBar(0, 31);
}

void EngineTest::silentBlock(int n)
{
    Signal zero(static_cast<size_t>(n), 0.0f);
    render(zero, {n});
}

Signal dcBlocked(const Signal& x)
{
    Signal y = x;
    // A fresh blocker carries no history, so x must start where the client's own output starts.
    KxDCBlocker dc;
    dc.process(y.data(), nullptr, static_cast<int>(y.size()));
    return y;
}

} // namespace kxtest
