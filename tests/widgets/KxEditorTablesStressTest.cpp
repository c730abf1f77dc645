// The editor's 30 step-table editors and 15 zone lanes at work while the audio
// thread reads every table and every lane's step tables each tick (run under
// the sanitizers and ThreadSanitizer): no data race, no read of freed memory,
// no allocation or lock on the audio side, and no painting write while a table
// rebuilds its row.
#include "KxAllocGuard.h"
#include "KxFloatZoneHandler.h"
#include "KxFrame.h"
#include "KxSystemInfo.h"
#include "KxTableView.h"
#include "KxTableXY.h"
#include "KxZone.h"
#include "KxZoneHandlerContainer.h"
#include "KxZoneView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Container = KxZoneHandlerContainer<KxFloatZoneHandler>;

// Counts relative writes that arrive while bit 0 stands on a thread that is not rebuilding.
template <class Base>
struct Watched : Base {
    // Passes any constructor arguments on, so the same wrapper serves KxTableXY with four
    // arguments and KxTable with two.
    template <class... Args>
    explicit Watched(Args&&... args) : Base(std::forward<Args>(args)...) {}
    using Base::setValueRelative;
    void setValueRelative(float x, float r) override {
        // The flag is looked at before the write is passed on. The write still goes through, so
        // counting does not change what the table does.
        if (this->flags.load() & KxTable::kBusy) writesWhileBusy.fetch_add(1);
        Base::setValueRelative(x, r);
    }
    std::atomic<int> writesWhileBusy{0};
};

// The audio thread only reads, while this thread sends 120 rounds of mouse gestures, resizes and
// pattern switches through the frame. Range errors are counted in atomics during the run and
// checked after the join, when nothing else touches the data.
TEST(KxEditorTablesStress, AudioReadsEveryTableAndLaneWhileTheEditorPaintsWheelsResizesAndEditsZones) {
    // Tables and lanes refer to this object, so it is declared before them and destroyed after
    // them.
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    // Held by pointer because the atomic members make the tables impossible to move, and so that
    // the addresses given to the views stay fixed.
    std::vector<std::unique_ptr<Watched<KxTableXY>>> stacks;
    for (int i = 0; i < 28; ++i) {
        auto s = std::make_unique<Watched<KxTableXY>>(info, 32ul, 1ul, true);
        s->setSizeY(12);
        s->flags.store(0x20200);
        stacks.push_back(std::move(s));
    }
    std::vector<std::unique_ptr<Watched<KxTable>>> lists;
    for (unsigned flags : {0x60700u, 0x60300u}) {
        auto t = std::make_unique<Watched<KxTable>>(info, 8ul);
        t->flags.store(flags);
        lists.push_back(std::move(t));
    }
    std::vector<std::unique_ptr<Container>> lanes;
    for (int i = 0; i < 15; ++i) lanes.push_back(std::make_unique<Container>(&info, 1, 12, true));

    // Declared after tables and lanes, so the frame is destroyed before the data its views point
    // to.
    KxFrame frame(CRect(0, 0, 620, 760), nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<KxTableView*> tableViews;
    for (int i = 0; i < 30; ++i) {
        // Two columns of fifteen rows: the last view starts at y 350 and ends at 374, clear of the
        // zone lanes that begin at 400.
        const CCoord x = (i % 2) * 300, y = (i / 2) * 25;
        auto* view = new KxTableView(CRect(x, y, x + 288, y + 24), nullptr, 1000 + i, &frame, false);
        view->setTable(i < 28 ? static_cast<KxTable*>(stacks[static_cast<size_t>(i)].get())
                              : static_cast<KxTable*>(lists[static_cast<size_t>(i - 28)].get()));
        frame.addView(view);
        tableViews.push_back(view);
    }
    std::vector<KxZoneView*> zoneViews;
    for (int i = 0; i < 15; ++i) {
        const CCoord y = 400 + i * 22;
        auto* view = new KxZoneView(CRect(0, y, 576, y + 20), nullptr, 506 + i, &frame, lanes[static_cast<size_t>(i)].get());
        // 32 steps over a width of 576 make cells of 18 pixels, the cell size used by the gestures
        // below.
        view->steps = 32;
        view->maxStep = 32;
        // The first lane can neither create nor delete, which is why its single zone must still be
        // there at the end.
        view->createZones = view->canDelete = i > 0;
        frame.addView(view);
        zoneViews.push_back(view);
    }
    { // the loop-bar lane holds one zone

        KxZone* loop = lanes[0]->createZone(0);
        loop->setHiLoKey(0, 15);
        ASSERT_TRUE(lanes[0]->addZone(loop));
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::atomic<long> ticks{0};
    std::atomic<long> strange{0};
    std::thread audio([&] {
        // Created inside the thread, ahead of the loop, so that it covers every read the loop
        // makes.
        kxtest::AllocationGuard guard;
        unsigned long step = 0;
        while (true) {
            for (auto& s : stacks) {
                // The index runs up to 31 even while the other thread has cut a stack to 16 steps,
                // so a read beyond the present size must still give a value from 0 to 1.
                const float v = s->getCurrentRowValue(step % 32);
                // Written as a negated range, so NaN is counted as well; it would slip through a
                // test for below 0 or above 1.
                if (!(v >= 0.0f && v <= 1.0f)) strange.fetch_add(1);
            }
            for (auto& t : lists) {
                const float v = t->getValue(step % 8);
                if (!(v >= 0.0f && v <= 1.0f)) strange.fetch_add(1);
            }
            for (auto& lane : lanes) {
                const float z = lane->getEngineStepZone(step % 32);
                const float lo = lane->getEngineZoneLo(0), hi = lane->getEngineZoneHi(0);
                if (z < 0.0f || z > 128.0f || lo < 0.0f || hi > 127.0f) strange.fetch_add(1);
            }
            ++step;
            ticks.fetch_add(1, std::memory_order_relaxed);
            started.store(true);
            // Checked at the end of the pass, so at least one full pass is made however early the
            // stop comes.
            if (stop.load()) break;
        }
        EXPECT_EQ(guard.count(), 0u);
        EXPECT_EQ(guard.locks(), 0u);
    });
    while (!started.load()) std::this_thread::yield();

    for (int round = 0; round < 120; ++round) {
        // 120 rounds over 30 views give each table editor four turns.
        KxTableView* view = tableViews[static_cast<size_t>(round % 30)];
        const CRect r = view->getViewSize();
        const CCoord x0 = r.left + 3, y0 = r.top + 12;
        // Paint across the row, draw a line, wheel, move the whole row.
        frame.injectMouseDown(CPoint(x0, y0), kLButton);
        frame.injectMouseMoved(CPoint(x0 + 140, y0 - 8), kLButton);
        frame.injectMouseMoved(CPoint(r.right - 2, y0 + 6), kLButton);
        frame.injectMouseUp(CPoint(r.right - 2, y0 + 6), 0);
        frame.injectMouseDown(CPoint(x0 + 20, y0), kLButton | kControl);
        frame.injectMouseMoved(CPoint(x0 + 200, r.top + 2), kLButton | kControl);
        frame.injectMouseUp(CPoint(x0 + 200, r.top + 2), 0);
        frame.injectWheel(CPoint(x0 + 50, y0), round % 2 ? 1.0f : -1.0f, 0);
        frame.injectMouseDown(CPoint(x0 + 60, y0), kLButton | kAlt);
        frame.injectMouseMoved(CPoint(x0 + 60, y0 - 20), kLButton | kAlt);
        frame.injectMouseUp(CPoint(x0 + 60, y0 - 20), 0);
        // A row rebuilding (bit 0) while the pointer paints: the editor must step back.
        KxTable* table = view->table;
        // This thread plays the rebuilding one for the length of a gesture. The atomic or changes
        // only the busy bit and keeps the table's other flags; the bit is cleared again before the
        // table is resized.
        table->flags.fetch_or(KxTable::kBusy);
        frame.injectMouseDown(CPoint(x0 + 10, y0), kLButton);
        frame.injectMouseMoved(CPoint(x0 + 180, y0 - 4), kLButton);
        frame.injectMouseUp(CPoint(x0 + 180, y0 - 4), 0);
        table->flags.fetch_and(~KxTable::kBusy);
        // Resizes, rows and patterns.
        Watched<KxTableXY>& stack = *stacks[static_cast<size_t>(round % 28)];
        stack.setSize(round % 3 == 0 ? 16 : 32, kxTableKeep);
        if (round % 5 == 0) stack.setSizeY(round % 2 ? 12 : 6);
        // Rows 0 to 5 exist at either height, 6 or 12, so the position is valid whichever size was
        // set last.
        stack.setPosY(static_cast<unsigned long>(round % 6));
        // Zones: create and drag, move, delete, switch the pattern.
        KxZoneView* lane = zoneViews[static_cast<size_t>(1 + round % 14)];
        const CCoord ly = lane->getViewSize().top + 10;
        const CCoord cell = 18;
        // At most 27, so the farthest cell used, a + 4, is 31, the last one; its centre at 31 x 18
        // + 9 = 567 is still inside the view.
        const int a = (round * 5) % 28;
        frame.injectMouseDown(CPoint(a * cell + 9, ly), kLButton);
        frame.injectMouseMoved(CPoint((a + 3) * cell + 9, ly), kLButton);
        frame.injectMouseUp(CPoint((a + 3) * cell + 9, ly), 0);
        // The second press is one cell into the stretch just drawn, so it takes hold of that zone
        // and moves it three cells to the right.
        frame.injectMouseDown(CPoint((a + 1) * cell + 9, ly), kLButton);
        frame.injectMouseMoved(CPoint((a + 4) * cell + 9, ly), kLButton);
        frame.injectMouseUp(CPoint((a + 4) * cell + 9, ly), 0);
        if (round % 4 == 3) {
            frame.injectMouseDown(CPoint((a + 4) * cell + 9, ly), kRButton);
            frame.injectMouseUp(CPoint((a + 4) * cell + 9, ly), 0);
        }
        frame.injectMouseDown(CPoint(((round * 3) % 32) * cell + 9, zoneViews[0]->getViewSize().top + 10), kLButton);
        frame.injectMouseUp(CPoint(0, 0), 0);
        auto& container = *lanes[static_cast<size_t>(1 + round % 14)];
        // The edited pattern and the one the engine plays are always one apart, modulo 12, so they
        // never coincide after a switch, and both change while the audio thread is reading.
        container.current = static_cast<unsigned long>(round % 12);
        container.engineCurrent = static_cast<unsigned long>((round + 1) % 12);
        frame.idle(); // every view updates and the dirty ones draw
    }
    stop = true;
    // The join comes before the plain reads of zones, sizes and table values below.
    audio.join();

    EXPECT_EQ(strange.load(), 0);
    EXPECT_GE(ticks.load(), 1);
    // The gestures did reach the engine's data.
    unsigned long zones = 0;
    // Starts at 1 because the loop-bar zone was added by hand and would make the count positive
    // without any gesture.
    for (size_t i = 1; i < lanes.size(); ++i)
        for (unsigned long y = 0; y < 12; ++y) zones += lanes[i]->getYHandler(y)->getNumZones();
    EXPECT_GT(zones, 0u);
    EXPECT_EQ(lanes[0]->getNumZones(), 1u);
    int painted = 0;
    for (auto& s : stacks)
        for (unsigned long x = 0; x < s->size; ++x) painted += s->getValueRelative(x) > 0.0f ? 1 : 0;
    EXPECT_GT(painted, 0);
    for (auto& s : stacks) EXPECT_EQ(s->writesWhileBusy.load(), 0);
    for (auto& t : lists) EXPECT_EQ(t->writesWhileBusy.load(), 0);
    for (KxTableView* v : tableViews) {
        // A view that had left its reading mark set would be found here, now that all gestures and
        // draws are over.
        EXPECT_EQ(v->table->flags.load() & KxTable::kViewReading, 0u);
        EXPECT_FALSE(v->firstDraw); // every editor drew
    }
}

} // namespace
