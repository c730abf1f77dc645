/*
 * Checks a slot that owns a list of effects and hands calls on to the one chosen as current.
 * Adding a child does not choose it, and until setCurrentFX gets a valid index the slot answers
 * with neutral results and leaves audio alone. Parameters, texts, dry/wet and wet audio go to the
 * current child, while the clock question, the names, the memory manager and deletion concern the
 * whole list. A small counting child makes deletions and sync calls visible, and real flangers
 * show that values and sound arrive.
 */
#include "KxChorus.h"
#include "KxEffectContainer.h"
#include "KxEffectDriver.h"
#include "KxFlanger.h"
#include "KxMemoryManager.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

// A child that counts its deletions and answers needsClock as told.
class CountingChild : public KxEffect {
public:
    CountingChild(KxSystemInfo& info, const char* text, bool clocked, int& deletions)
        : KxEffect(0, 2, info, nullptr), clocked_(clocked), deletions_(deletions) {
        setName(text);
    }
    // The counter is held by reference and written during destruction, so it must outlive the
    // child. The tests declare it before the slot, which is destroyed first and takes its children
    // with it.
    ~CountingChild() override { ++deletions_; }
    bool needsClock() const override { return clocked_; }
    void blockprocessWet(float* left, float* right, int frames) override {
        for (int i = 0; i < frames; ++i) left[i] = right[i] = 0.25f;
    }
    void setSyncMode(KxSyncFilter mode) override {
        // The base call stores the mode in syncMode; the count then shows how many times the slot
        // passed it on.
        KxEffect::setSyncMode(mode);
        ++syncCalls;
    }
    int syncCalls = 0;

private:
    bool clocked_;
    int& deletions_;
};

} // namespace

TEST(KxEffectContainer, FindsChildrenByIndexAndIgnoresIndicesOutsideTheList) {
    KxEffectDriver d;
    int deletions = 0;
    KxEffectContainer slot(1, 4, d.info, nullptr);
    EXPECT_STREQ(slot.name, "Effect Container");
    // Index -1 asks for the current child, which does not exist yet.
    EXPECT_EQ(slot.getFX(-1), nullptr);
    EXPECT_EQ(slot.getFX(0), nullptr);
    auto* a = new CountingChild(d.info, "A", false, deletions);
    auto* b = new CountingChild(d.info, "B", true, deletions);
    // The slot takes ownership of the pointer and deletes it in its destructor, so a child must
    // come from new and must not be deleted here.
    slot.addFX(a);
    slot.addFX(b);
    // Two children are in the list, yet none is current until setCurrentFX names one.
    EXPECT_EQ(slot.getFX(-1), nullptr);
    EXPECT_EQ(slot.getFX(0), a);
    EXPECT_EQ(slot.getFX(1), b);
    EXPECT_EQ(slot.getFX(2), nullptr);
    EXPECT_EQ(slot.getFX(-2), nullptr);
    slot.setCurrentFX(-1);
    EXPECT_EQ(slot.getFX(-1), nullptr);
    slot.setCurrentFX(1);
    EXPECT_EQ(slot.getFX(-1), b);
    // Index 2 is one past the end. A refused index keeps the earlier choice, B, rather than
    // clearing it.
    for (int index : {-1, 2, 100, -100}) {
        slot.setCurrentFX(index);
        EXPECT_EQ(slot.getFX(-1), b) << index;
    }
}

TEST(KxEffectContainer, NeedsTheClockAsSoonAsOneChildDoes) {
    KxEffectDriver d;
    int deletions = 0;
    KxEffectContainer slot(1, 4, d.info, nullptr);
    EXPECT_FALSE(slot.needsClock());
    slot.addFX(new CountingChild(d.info, "A", false, deletions));
    EXPECT_FALSE(slot.needsClock());
    slot.addFX(new CountingChild(d.info, "B", true, deletions));
    // C answers no after B's yes, so an answer taken from the last child alone would fail, just as
    // one from the current child A would.
    slot.addFX(new CountingChild(d.info, "C", false, deletions));
    // Not the current child's answer: the list's.
    slot.setCurrentFX(0);
    EXPECT_TRUE(slot.needsClock());
}

TEST(KxEffectContainer, AppendsTheChildrensNamesInListOrder) {
    KxEffectDriver d;
    KxEffectContainer slot(1, 4, d.info, nullptr);
    slot.addFX(new KxFlanger(2, d.info));
    slot.addFX(new KxChorus(3, d.info));
    // The entry already present shows that names are added behind what the caller has, without
    // clearing the vector.
    std::vector<std::string> names = {"kept"};
    slot.getFXNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Flanger", "Chorus"}));
}

TEST(KxEffectContainer, DeletesEveryChildOnce) {
    KxEffectDriver d;
    int deletions = 0;
    {
        // The inner scope ends the slot's life before the count is read. The current child is also
        // in the list, so deleting it separately would count a fourth time.
        KxEffectContainer slot(1, 4, d.info, nullptr);
        for (const char* n : {"A", "B", "C"}) slot.addFX(new CountingChild(d.info, n, false, deletions));
        slot.setCurrentFX(2);
    }
    EXPECT_EQ(deletions, 3);
}

TEST(KxEffectContainer, GivesNeutralResultsBeforeAChildIsCurrent) {
    KxEffectDriver d;
    KxEffectContainer slot(1, 4, d.info, nullptr);
    slot.addFX(new KxFlanger(2, d.info));
    // The text starts as "x" and is refilled before each later call, so an empty result proves
    // that the slot wrote one.
    char text[KxEffect::kTextSize] = "x";
    slot.getParameterName(0, text);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(slot.getParameterName(0u), "");
    std::strcpy(text, "x");
    slot.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "x");
    slot.getParameterValueString(0, text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(slot.getDefaultValue(0), 0.0f);
    EXPECT_EQ(slot.getAttribute(0), 0);
    EXPECT_EQ(slot.getDryWet(), 0.0f);
    EXPECT_FALSE(slot.getBipolarDisplay(1));
    EXPECT_TRUE(slot.prepare());
    slot.setParameter(0, 0.9f);
    slot.setdrywet(0.3f);
    slot.clock();
    slot.reset();
    slot.setSyncMode(kSyncFilterStraight);
    const Signal in = noise(256, 2);
    // Both audio paths must leave the block as it was, so one comparison after the two calls
    // covers them.
    Signal left = in, right = in;
    slot.blockprocessWet(left.data(), right.data(), 256);
    slot.blockprocess(left.data(), right.data(), 256);
    EXPECT_EQ(left, in);
    // 0.2 is the Rate a flanger is built with, so the 0.9 sent above reached no child.
    EXPECT_EQ(static_cast<KxFlanger*>(slot.getFX(0))->values[0].load(), 0.2f);
}

TEST(KxEffectContainer, ForwardsToTheCurrentChildAndKeepsNothingItself) {
    KxEffectDriver d;
    int deletions = 0;
    KxEffectContainer slot(1, 5, d.info, nullptr);
    auto* flanger = new KxFlanger(2, d.info);
    auto* counting = new CountingChild(d.info, "B", false, deletions);
    slot.addFX(flanger);
    slot.addFX(counting);
    slot.setCurrentFX(0);

    slot.setParameter(3, 1.0f);
    // An Offset of 1 gives 8 + 247 = 255 in the child, while the slot's own value below stays at
    // 0.
    EXPECT_EQ(flanger->offset, 255);
    EXPECT_EQ(slot.values[3].load(), 0.0f);
    slot.setAttribute(0, 1);
    EXPECT_EQ(flanger->syncFlag, 1);
    char text[KxEffect::kTextSize];
    slot.getParameterName(1, text);
    EXPECT_STREQ(text, "Feedback");
    EXPECT_STREQ(slot.getParameterName(2u), "Depth");
    slot.getParameterValueString(0, 0.5f, text);
    // The note text appears because the attribute set above turned the child's sync flag on; with
    // the flag off 0.5 would read "50.00".
    EXPECT_STREQ(text, "1/2 T");
    slot.getParameterValueString(3, text);  // the child's own stored value, 1.0
    EXPECT_STREQ(text, "100.00");
    slot.setdrywet(0.25f);
    EXPECT_EQ(flanger->dryWetAmount, 0.25f);
    EXPECT_EQ(slot.getDryWet(), 0.25f);
    // The slot has an amount of its own that stays at 0.5; getDryWet answers with the child's
    // instead.
    EXPECT_EQ(slot.dryWetAmount, 0.5f);

    // Audio through the wet path only.
    KxFlanger reference(3, d.info);
    // The reference gets the same Offset, amount and sync flag as the child, so the two outputs
    // can be compared for exact equality.
    reference.setParameter(3, 1.0f);
    reference.setdrywet(0.25f);
    reference.setAttribute(0, 1);
    const Signal in = noise(1024, 8);
    Signal left = in, right = in, refL = in, refR = in;
    slot.prepare();
    reference.prepare();
    slot.blockprocessWet(left.data(), right.data(), 1024);
    reference.blockprocessWet(refL.data(), refR.data(), 1024);
    EXPECT_EQ(left, refL);
    Signal untouched = in;
    // Even with a current child, blockprocess passes the audio through; only blockprocessWet
    // reaches the effect.
    slot.blockprocess(untouched.data(), untouched.data(), 1024);
    EXPECT_EQ(untouched, in);

    // The sync mode reaches the current child, which re-derives from its own values.
    slot.setCurrentFX(1);
    // The mode is the exception to keeping nothing: the slot stores it as well as passing it on.
    slot.setSyncMode(kSyncFilterStraight);
    EXPECT_EQ(counting->syncCalls, 1);
    EXPECT_EQ(counting->syncMode, kSyncFilterStraight);
    EXPECT_EQ(slot.syncMode, kSyncFilterStraight);
}

TEST(KxEffectContainer, PassesTheMemoryManagerToEveryChild) {
    KxEffectDriver d;
    int deletions = 0;
    KxEffectContainer slot(1, 4, d.info, nullptr);
    auto* a = new CountingChild(d.info, "A", false, deletions);
    auto* b = new CountingChild(d.info, "B", false, deletions);
    slot.addFX(a);
    slot.addFX(b);
    slot.setCurrentFX(0);
    KxMemoryManager other;
    KxMemoryManager* own = slot.memoryManager;
    // A is current, but B has to receive the manager too, and the slot keeps the one it had.
    slot.setMemReset(&other);
    EXPECT_EQ(a->memoryManager, &other);
    EXPECT_EQ(b->memoryManager, &other);
    EXPECT_EQ(slot.memoryManager, own);
}
