/*
 * Checks the block that carries note requests from the keyboards to a consumer. Writers append
 * inside a section opened by KxNoteBlockWriter or beginWrite, take moves what fits into the
 * caller's arrays, and a take during an open section fails and leaves the lists alone. The
 * sounding mask tells the keyboards what is playing, and appendAllSoundingOff turns it into
 * note-off requests.
 */
#include "KxAllocGuard.h"
#include "KxKeyboardTestKit.h"

#include <gtest/gtest.h>

namespace {

using kxtest::noteOffKeys;
using kxtest::noteOnKeys;

TEST(KxKeyboardNoteBlock, ATakeCopiesTheRequestsAndEmptiesTheListsWithoutFreeingThem) {
    KxKeyboardNoteBlock block;
    EXPECT_EQ(sizeof(intshort), 4u);
    {
        KxNoteBlockWriter writer(&block);
        EXPECT_TRUE(block.appendNoteOn(60, 90));
        EXPECT_FALSE(block.appendNoteOn(60, 30)) << "a waiting key is not asked twice";
        EXPECT_TRUE(block.appendNoteOn(64, 27));
        EXPECT_FALSE(block.appendNoteOn(128, 90));
        EXPECT_FALSE(block.appendNoteOn(-1, 90));
        block.appendNoteOff(62);
        block.appendNoteOff(62);
        block.appendNoteOff(200);
    }
    // Read after the appends and before the take, so equal values afterwards show that emptying
    // the lists kept their storage.
    const size_t onCapacity = block.noteOns.capacity(), offCapacity = block.noteOffs.capacity();
    intshort ons[8];
    std::int32_t offs[8];
    size_t onCount = 99, offCount = 99;
    {
        kxtest::AllocationGuard guard;
        EXPECT_TRUE(block.take(ons, 8, onCount, offs, 8, offCount));
    }
    ASSERT_EQ(onCount, 2u);
    EXPECT_EQ(ons[0].parameter, 60);
    EXPECT_EQ(ons[0].subIndex, 90);
    EXPECT_EQ(ons[1].parameter, 64);
    ASSERT_EQ(offCount, 2u);
    EXPECT_EQ(offs[0], 62);
    EXPECT_TRUE(block.noteOns.empty());
    EXPECT_TRUE(block.noteOffs.empty());
    EXPECT_EQ(block.noteOns.capacity(), onCapacity);
    EXPECT_EQ(block.noteOffs.capacity(), offCapacity);
    EXPECT_EQ(block.readerBusy.load(), 0);
}

TEST(KxKeyboardNoteBlock, WhatDoesNotFitWaitsForTheNextTake) {
    KxKeyboardNoteBlock block;
    {
        KxNoteBlockWriter writer(&block);
        for (int key = 40; key < 45; ++key) block.appendNoteOn(key, 100);
        block.appendNoteOff(7);
    }
    intshort ons[2];
    size_t onCount = 0, offCount = 0;
    // A null array is passed with room for zero. Of the five note-ons 40 to 44, two are taken and
    // three stay in order, and the take still counts as a success.
    EXPECT_TRUE(block.take(ons, 2, onCount, nullptr, 0, offCount));
    EXPECT_EQ(onCount, 2u);
    EXPECT_EQ(offCount, 0u);
    EXPECT_EQ(ons[1].parameter, 41);
    EXPECT_EQ(noteOnKeys(block), (std::vector<int>{42, 43, 44}));
    EXPECT_EQ(noteOffKeys(block), (std::vector<int>{7}));
}

TEST(KxKeyboardNoteBlock, TheConsumerBacksOffWhileAKeyboardWrites) {
    KxKeyboardNoteBlock block;
    // The section is opened by hand so that a take can be tried in the middle of it.
    block.beginWrite();
    block.appendNoteOn(60, 100);
    intshort ons[4];
    std::int32_t offs[4];
    size_t onCount = 7, offCount = 7;
    EXPECT_FALSE(block.take(ons, 4, onCount, offs, 4, offCount));
    EXPECT_EQ(onCount, 0u);
    EXPECT_EQ(block.readerBusy.load(), 0) << "the reader lowers its flag again";
    EXPECT_EQ(block.noteOns.size(), 1u);
    block.endWrite();
    EXPECT_TRUE(block.take(ons, 4, onCount, offs, 4, offCount));
    EXPECT_EQ(onCount, 1u);
}

TEST(KxKeyboardNoteBlock, TheSoundingMaskHoldsOneBitPerKey) {
    KxKeyboardNoteBlock block;
    for (int key : {0, 31, 32, 127}) block.setSounding(key, true);
    block.setSounding(128, true);
    block.setSounding(-5, true);
    // A key lies in word key / 32 at bit key % 32: 0 and 31 share word 0 as 0x1 | 0x80000000,
    // while 127 is bit 31 of word 3.
    EXPECT_EQ(block.soundingMask[0].load(), 0x80000001u);
    EXPECT_EQ(block.soundingMask[1].load(), 1u);
    EXPECT_EQ(block.soundingMask[3].load(), 0x80000000u);
    EXPECT_TRUE(block.isSounding(127));
    EXPECT_FALSE(block.isSounding(128));
    EXPECT_FALSE(block.isSounding(-1));
    block.setSounding(31, false);
    EXPECT_EQ(block.soundingMask[0].load(), 1u);
    {
        KxNoteBlockWriter writer(&block);
        // Key 31 was cleared above, so the three keys still set become note-offs, lowest first.
        block.appendAllSoundingOff();
    }
    EXPECT_EQ(noteOffKeys(block), (std::vector<int>{0, 32, 127}));
}

} // namespace
