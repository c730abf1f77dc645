/*
 * Checks the text that six converters write for a parameter value, character by character. A table
 * pairs a converter and an input with the text expected, and one helper runs the converter on a
 * pre-filled buffer and returns what stands before the terminator. The later tests leave the
 * table's everyday values for infinities, the largest floats and values that are no number, where
 * the result must be held to a known text or at least stay inside kKxConverterTextSize chars.
 */
#include "KxValueConverters.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{

// The name is kept beside the function because a failure message could not tell which converter a
// bare pointer means.
struct ConverterCase {
    const char* converter;
    KxValueToTextConverter convert;
    float value;
    const char* text;
};

std::string textOf(KxValueToTextConverter convert, float value)
{
    char text[kKxConverterTextSize];
    // With no zero byte left in the buffer beforehand, a converter that wrote no terminator would
    // show up as a text of the full capacity.
    std::memset(text, 'x', sizeof text);
    convert(value, text);
    return std::string(text, strnlen(text, sizeof text));
}

// Name and function come from one spelling, so the name in a failure message cannot differ from
// the converter that ran.
#define C(fn) #fn, fn
// Many inputs sit on either side of a change of format or of a rounding step. 9999 ms is 9.999 s,
// still below 10, so it keeps two decimals and reads "10.00 s", while 10000 ms reads "10.0 s". For
// notes the value times 126 is rounded to the nearest semitone: 0.00396 gives 0.499 and stays C-2,
// 0.00397 gives 0.5002 and becomes C#-2, and 0.5 gives 63, five octaves and three semitones up, so
// D#3.
const ConverterCase kCases[] = {
    // Percent: the format is picked from the unrounded product.
    {C(convertTo100Percent), 0.0f, "0.00 %"},
    {C(convertTo100Percent), 0.05f, "5.00 %"},
    {C(convertTo100Percent), 0.5f, "50.0 %"},
    {C(convertTo100Percent), 1.0f, "100 %"},
    {C(convertTo100Percent), -0.5f, "-50.0 %"},
    {C(convertTo100Percent), 0.0999f, "9.99 %"},
    {C(convertTo100Percent), 0.09999f, "10.00 %"},
    {C(convertTo100Percent), 0.999f, "99.9 %"},
    {C(convertTo100Percent), 0.9999f, "100.0 %"},
    {C(convertTo100Percent), 1.5f, "150 %"},
    // Milliseconds, seconds from 1000.
    {C(convertMS), 5.0f, "  5 ms"},
    {C(convertMS), 250.0f, "250 ms"},
    {C(convertMS), 999.6f, "1000 ms"},
    {C(convertMS), 1000.0f, "1.00 s"},
    {C(convertMS), 2500.0f, "2.50 s"},
    {C(convertMS), 9999.0f, "10.00 s"},
    {C(convertMS), 10000.0f, "10.0 s"},
    {C(convertMS), 12000.0f, "12.0 s"},
    {C(convertMS), -20.0f, "-20 ms"},
    // Hertz, kilohertz from 1000.
    {C(convertHZ), 45.0f, " 45 Hz"},
    {C(convertHZ), 440.0f, "440 Hz"},
    {C(convertHZ), 999.0f, "999 Hz"},
    {C(convertHZ), 1000.0f, "1.00 kHz"},
    {C(convertHZ), 1200.0f, "1.20 kHz"},
    {C(convertHZ), 10000.0f, "10.0 kHz"},
    {C(convertHZ), 19965.0f, "20.0 kHz"},
    // Notes over 126 semitones from C-2.
    {C(converttonotes0_1), 0.0f, "C-2"},
    {C(converttonotes0_1), 0.5f, "D#3"},
    {C(converttonotes0_1), 1.0f, "F#8"},
    {C(converttonotes0_1), 0.00396f, "C-2"},
    {C(converttonotes0_1), 0.00397f, "C#-2"},
    {C(converttonotes0_1), 1.0f / 126.0f * 12.0f, "C-1"},
    // Decibels.
    {C(convertDB), -160.0f, "-oo"},
    {C(convertDB), -159.99f, "-160.0 db"},
    {C(convertDB), -159.5f, "-159.5 db"},
    {C(convertDB), -100.0f, "-100.0 db"},
    {C(convertDB), -99.99f, "-99.99 db"},
    {C(convertDB), -6.0f, "-6.00 db"},
    {C(convertDB), 0.0f, "0.00 db"},
    // Bipolar percent: the ends carry no decimal.
    {C(convert_100to100Percent), 0.0f, "-100 %"},
    {C(convert_100to100Percent), 0.0001f, "-100 %"},
    {C(convert_100to100Percent), 0.00010001f, "-100.0 %"},
    {C(convert_100to100Percent), 0.25f, "-50.0 %"},
    {C(convert_100to100Percent), 0.5f, "0.0 %"},
    {C(convert_100to100Percent), 0.75f, "50.0 %"},
    {C(convert_100to100Percent), 0.99999f, "100.0 %"},
    {C(convert_100to100Percent), std::nextafter(0.99999f, 2.0f), "100 %"},
    {C(convert_100to100Percent), 1.0f, "100 %"},
};
#undef C

TEST(KxValueConverters, WriteTheTextsOfTheirTableInSinglePrecision)
{
    for (const ConverterCase& c : kCases)
        EXPECT_EQ(textOf(c.convert, c.value), c.text) << c.converter << "(" << c.value << ")";
}

TEST(KxValueConverters, TheFloatNearestOneTenThousandthLiesBelowTheBipolarThreshold)
{
    // The float is about 0.0000999999975, so even a comparison made in double against 0.0001 puts
    // it at the low end, without a decimal.
    ASSERT_LT(static_cast<double>(0.0001f), 0.0001);
    EXPECT_EQ(textOf(convert_100to100Percent, 0.0001f), "-100 %");
}

TEST(KxValueConverters, ANoteOutsideTheRangeIsHeldToTheNamedNotes)
{
    // Without the hold these would index past the note names: -0.5 is semitone -63 and 1.5 is
    // semitone 189, while the range is 0 to 126.
    EXPECT_EQ(textOf(converttonotes0_1, std::numeric_limits<float>::quiet_NaN()), "C-2");
    EXPECT_EQ(textOf(converttonotes0_1, -0.5f), "C-2");
    EXPECT_EQ(textOf(converttonotes0_1, -FLT_MAX), "C-2");
    EXPECT_EQ(textOf(converttonotes0_1, -std::numeric_limits<float>::infinity()), "C-2");
    EXPECT_EQ(textOf(converttonotes0_1, 1.5f), "F#8");
    EXPECT_EQ(textOf(converttonotes0_1, FLT_MAX), "F#8");
    EXPECT_EQ(textOf(converttonotes0_1, std::numeric_limits<float>::infinity()), "F#8");
}

TEST(KxValueConverters, AValueThatIsNoNumberTakesTheBranchNamedForIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(textOf(convertDB, nan), "-oo");
    EXPECT_EQ(textOf(convert_100to100Percent, nan), "-100 %");
    // How a library spells such a number varies, so only the unit is checked. It still tells the
    // branch, as neither " s" nor " kHz" contains the text searched for.
    EXPECT_NE(textOf(convertMS, nan).find(" ms"), std::string::npos);
    EXPECT_NE(textOf(convertHZ, nan).find(" Hz"), std::string::npos);
    EXPECT_NE(textOf(convertTo100Percent, nan).find(" %"), std::string::npos);
}

// Every converter, fed what a broken float could hold, stays inside the one capacity;
// the sanitizers see a write past it into the guard bytes' neighbour as an error.
TEST(KxValueConverters, ExtremeValuesStayWithinTheTextCapacity)
{
    const KxValueToTextConverter converters[] = {convertTo100Percent, convertMS, convertHZ,
                                                 converttonotes0_1, convertDB, convert_100to100Percent};
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            FLT_MAX,
                            -FLT_MAX,
                            -1.0f,
                            -1e30f,
                            -FLT_MIN,
                            -0.0f};
    for (KxValueToTextConverter convert : converters) {
        for (float v : values) {
            // Exactly the capacity on the heap, so that one byte more is caught.
            char* text = new char[kKxConverterTextSize];
            convert(v, text);
            // The bounded search returns the capacity itself when no terminator was written, which
            // fails the next check instead of reading on past the block.
            const std::size_t length = strnlen(text, kKxConverterTextSize);
            EXPECT_LT(length, kKxConverterTextSize) << v;
            EXPECT_GT(length, 0u) << v;
            delete[] text;
        }
    }
    // The longest texts are cut, not lost: the start of the number stays.
    EXPECT_EQ(textOf(convertMS, -FLT_MAX).substr(0, 5), "-3402");
    // -FLT_MAX has 39 digits and a sign before its unit, so the text fills the buffer up to the
    // one char kept for the terminator.
    EXPECT_EQ(textOf(convertMS, -FLT_MAX).size(), kKxConverterTextSize - 1);
}

} // namespace
