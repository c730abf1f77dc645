// The bank scan fuzz target's seeds as ordinary tests: our own preset files, each listed by
// the product's bank; cut copies refused, garbled copies listed whole or refused.
#include "KxChunkBankManager.h"
#include "KxFuzzSeeds.h"
#include "KxLIB.h"
#include "KxPresetFixtures.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class BankScanSeeds : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        KxLIB::setPresetVersion(9);
        KxLIB::setApplicationName("Zelvatrem");
    }
};

// Gives the bytes to the bank's own check as if they came from a file named Seed.kxe. Null means
// refused; otherwise the entry is named Seed, the file name without its extension.
std::unique_ptr<KxChunkEntry> verdict(const std::string& bytes) {
    return KxChunkBank::entryFromBytes("Seed.kxe", bytes.data(), bytes.size(), "kxe", 1, 110108);
}

} // namespace

TEST_F(BankScanSeeds, TheSeedsAreWhatOurPresetWriterWrites) {
    struct Spec {
        const char* name;
        kxtest::PresetFileSpec spec;
    };
    // The next test expects exactly four seeds, so a line added here also needs a stored seed and
    // a new count there.
    const Spec specs[] = {
        {"plain.kxe", {}},
        {"described.kxe", {.withDescription = true}},
        {"older-revision-other-product.kxe", {.revision = 1, .productCode = 42}},
        {"longer-body.kxe", {.payloadWords = 40}},
    };
    std::vector<kxtest::SeedFile> fresh;
    for (const Spec& s : specs) {
        const std::string path = homeFile(s.name);
        ASSERT_TRUE(kxtest::writePresetFile(path, s.spec));
        fresh.push_back({s.name, kxtest::readFile(path)});
    }
    kxtest::expectSeedsAre("bank_scan", fresh);
}

TEST_F(BankScanSeeds, EverySeedIsListedWithItsWholeFile) {
    const std::vector<kxtest::SeedFile> seeds = kxtest::readSeeds("bank_scan");
    ASSERT_EQ(seeds.size(), 4u);
    for (const kxtest::SeedFile& seed : seeds) {
        SCOPED_TRACE(seed.name);
        auto entry = verdict(seed.bytes);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, "Seed");
        // length counts 32-bit words, so a file of 80 bytes must give 20.
        EXPECT_EQ(entry->chunk.length * 4u, seed.bytes.size());
    }
}

TEST_F(BankScanSeeds, CutSeedsAreRefusedAndGarbledOnesListedWholeOrRefused) {
    // The fixed start value gives the same garbled copies in each run, so a failure can be
    // repeated.
    std::mt19937 random(52);
    for (const kxtest::SeedFile& seed : kxtest::readSeeds("bank_scan")) {
        SCOPED_TRACE(seed.name);
        // Covers sizes from 0 up to one byte short of the whole file.
        for (size_t n = 0; n < seed.bytes.size(); ++n) ASSERT_EQ(verdict(seed.bytes.substr(0, n)), nullptr) << n;
        // Each round overwrites one to six bytes with random values; the same position can be hit
        // twice.
        for (int round = 0; round < 200; ++round) {
            std::string garbled = seed.bytes;
            for (int flips = 1 + static_cast<int>(random() % 6); flips > 0; --flips)
                garbled[random() % garbled.size()] = static_cast<char>(random());
            // A copy may be listed with a changed length word, but the length must stay within the
            // buffer and the file, since reads run up to it.
            if (auto entry = verdict(garbled)) {
                ASSERT_LE(entry->chunk.length, entry->chunk.capacityWords());
                ASSERT_LE(entry->chunk.length * 4u, garbled.size());
            }
        }
    }
}
