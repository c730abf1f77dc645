/*
 * Checks the choice between the processor-specific code paths: how a text selects one, and that
 * the one in force can run on this machine. A lookup reports success through its return value and
 * writes its result only then.
 */
#include "KxProcessorWay.h"

#include "KxProcessorWayPin.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

TEST(KxProcessorWay, APinNamesEachWayByItsOwnNameOnly)
{
    const std::pair<const char*, KxProcessorWay> named[] = {
        {"baseline", KxProcessorWay::baseline}, {"avx2", KxProcessorWay::avx2}, {"avx512", KxProcessorWay::avx512}};
    for (const auto& [text, way] : named) {
        // Starts at a value other than the first two expected ones, so a lookup that wrote nothing
        // would be noticed.
        KxProcessorWay got = KxProcessorWay::avx512;
        EXPECT_TRUE(kxProcessorWayNamed(text, got)) << text;
        EXPECT_EQ(got, way) << text;
        EXPECT_STREQ(kxProcessorWayName(way), text);
    }
    // Near misses such as other case, a shortened name or a trailing space are refused, and so is
    // null.
    for (const char* text : std::initializer_list<const char*>{"", "AVX2", "avx", "sse2", "avx512 ", nullptr}) {
        KxProcessorWay got = KxProcessorWay::avx2;
        EXPECT_FALSE(kxProcessorWayNamed(text, got)) << (text ? text : "(none)");
        EXPECT_EQ(got, KxProcessorWay::avx2) << "a text that names no way leaves the way alone";
    }
}

TEST(KxProcessorWay, TheWayInForceIsOneTheProcessorHas)
{
    EXPECT_TRUE(kxProcessorHas(KxProcessorWay::baseline));
    EXPECT_TRUE(kxProcessorHas(kxProcessorWay()));
    // On a machine without avx512 there is nothing to compare, and the test still passes.
    if (kxProcessorHas(KxProcessorWay::avx512)) {
        EXPECT_TRUE(kxProcessorHas(KxProcessorWay::avx2)) << "the ways are ordered";
    }
}

KX_PROCESSOR_WAY_PIN_TEST()
