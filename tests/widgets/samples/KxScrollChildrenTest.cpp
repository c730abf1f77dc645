// The scroll controls the sample views share: a press where the pad meets the
// bars goes to the pad, missing children are passed over, only visible ones
// draw while every one is updated, and all four are freed with their owner.
#include "KxScrollChildren.h"
#include "KxScrollXY.h"
#include "KxScrollbarX.h"
#include "KxScrollbarY.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A stand-in extra child that counts what reaches it.
class Probe : public KxControl {
public:
    Probe(const CRect& r, bool* deleted) : KxControl(r, nullptr, 9, nullptr), deleted(deleted) {}
    ~Probe() override {
        if (deleted != nullptr)
            *deleted = true;
    }
    void draw(CDrawContext* context) override {
        (void)context;
        ++draws;
    }
    void update(CDrawContext* context) override {
        (void)context;
        ++updates;
    }
    int draws = 0;
    int updates = 0;

private:
    bool* deleted;
};

// The bars along the bottom and the right of a 100 x 100 view, the pad on
// their meeting ends, and an extra child over the top left corner.
class ScrollChildren : public ::testing::Test {
protected:
    KxScrollChildren all() { return {h.get(), v.get(), pad.get(), extra.get()}; }

    float zoomX = 0.0f, zoomY = 0.0f, positionX = 0.0f, positionY = 0.0f;
    std::unique_ptr<KxScrollbarX> h =
        std::make_unique<KxScrollbarX>(CRect(0, 88, 100, 100), nullptr, 0, nullptr, zoomX, positionX);
    std::unique_ptr<KxScrollbarY> v =
        std::make_unique<KxScrollbarY>(CRect(86, 0, 100, 100), nullptr, 1, nullptr, zoomY, positionY);
    std::unique_ptr<KxScrollXY> pad = std::make_unique<KxScrollXY>(CRect(86, 88, 100, 100), nullptr, 2, nullptr,
                                                                   zoomX, zoomY, positionX, positionY);
    std::unique_ptr<Probe> extra = std::make_unique<Probe>(CRect(0, 0, 20, 20), nullptr);
};

} // namespace

TEST_F(ScrollChildren, APressWhereThePadMeetsTheBarsGoesToThePadAndMissingChildrenArePassedOver)
{
    struct Case {
        CPoint where;
        KxControl* all;
        KxControl* withoutPad;
    };
    const Case cases[] = {
        {CPoint(90, 95), pad.get(), h.get()},
        {CPoint(86, 88), pad.get(), h.get()}, // the pad's corner, edges included
        {CPoint(40, 95), h.get(), h.get()},
        {CPoint(92, 40), v.get(), v.get()},
        {CPoint(10, 10), extra.get(), extra.get()},
        {CPoint(50, 50), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(all().hit(c.where, kLButton), c.all) << c.where.x << "," << c.where.y;
        const KxScrollChildren withoutPad{h.get(), v.get(), nullptr, extra.get()};
        EXPECT_EQ(withoutPad.hit(c.where, kLButton), c.withoutPad) << c.where.x << "," << c.where.y;
    }
    pad->setVisible(false); // a hidden child takes no press
    EXPECT_EQ(all().hit(CPoint(90, 95), kLButton), h.get());
    EXPECT_EQ((KxScrollChildren{nullptr, nullptr, nullptr, nullptr}.hit(CPoint(90, 95), kLButton)), nullptr);
}

TEST_F(ScrollChildren, OnlyVisibleChildrenDrawButEveryOneIsUpdated)
{
    const KxScrollChildren onlyExtra{nullptr, nullptr, nullptr, extra.get()};
    onlyExtra.draw(nullptr);
    onlyExtra.update(nullptr);
    extra->setVisible(false);
    onlyExtra.draw(nullptr);
    onlyExtra.update(nullptr);
    EXPECT_EQ(extra->draws, 1);
    EXPECT_EQ(extra->updates, 2);
}

TEST_F(ScrollChildren, DestroyFreesAllFourAndPassesOverMissingOnes)
{
    bool deleted = false;
    KxScrollChildren owned{h.release(), nullptr, pad.release(), new Probe(CRect(0, 0, 5, 5), &deleted)};
    owned.destroy(); // the sanitizer tells any child left behind
    EXPECT_TRUE(deleted);
}
