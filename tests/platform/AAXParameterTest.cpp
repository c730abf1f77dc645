/*
 * Exercises the parameter classes from the bottom up: tapers and display delegates alone, then
 * parameters built from them, then the manager that holds parameters. A parameter passes a
 * normalized value through its taper to get a real value, and its display delegate turns that into
 * text; reading text goes the other way. With no automation delegate attached a set is stored at
 * once, while with one it becomes a request to the host. RecordingDelegate plays that host and
 * logs the requests, so the tests can check their order and see that the stored value waits.
 */
#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_CParameterManager.h"
#include "AAX_CPercentDisplayDelegateDecorator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// With a precision this fine, rounding is too small to show in a float: 0.3 comes back as exactly
// 0.3f.
typedef AAX_CLinearTaperDelegate<float, 2147483647> FineTaper;
// Shows a fraction as a percentage by scaling what the wrapped delegate prints, so 0.5 reads
// "50.00%".
typedef AAX_CPercentDisplayDelegateDecorator<float> Percent;
typedef AAX_CNumberDisplayDelegate<float, 2u, 0u> TwoDecimals;

// Answers success to each request but never passes the value back to the parameter, so a test can
// tell a request from a stored change.
class RecordingDelegate : public AAX_IAutomationDelegate {
public:
    AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override {
        // std::to_string prints six decimals, so a value of 0.25 for parameter "3" is logged as
        // "set 3 0.250000".
        calls.push_back(std::string("set ") + id + " " + std::to_string(value));
        return AAX_SUCCESS;
    }
    AAX_Result PostTouchRequest(AAX_CParamID id) override {
        calls.push_back(std::string("touch ") + id);
        return AAX_SUCCESS;
    }
    AAX_Result PostReleaseRequest(AAX_CParamID id) override {
        calls.push_back(std::string("release ") + id);
        return AAX_SUCCESS;
    }
    std::vector<std::string> calls;
};

// The caller receives a heap object: the tests either hold it in a unique_ptr or hand it to a
// manager. Range is 0 to 1 and the default 0, so normalized and real values coincide.
AAX_CParameter<float>* percentParameter(const char* id) {
    return new AAX_CParameter<float>(id, "Level", 0.0f, FineTaper(0.0f, 1.0f), Percent(TwoDecimals()), true);
}

} // namespace

TEST(AAXTaper, LinearTaperRoundsToItsPrecisionAndKeepsToTheRange) {
    struct Case {
        double normalized;
        float expected;
    };
    // A precision of 1000 rounds to the nearest thousandth: 0.12345 becomes 123.45, then 123, then
    // 0.123, while 0.1236 goes up to 0.124.
    const AAX_CLinearTaperDelegate<float, 1000> coarse(0.0f, 1.0f);
    // Values beyond the ends are held at the ends. NaN fails each ordered comparison, so it needs
    // a defined result of its own, the lower end.
    const Case cases[] = {{0.0, 0.0f},   {0.5, 0.5f}, {1.0, 1.0f},   {0.12345, 0.123f}, {0.1236, 0.124f},
                          {1.5, 1.0f},   {-0.2, 0.0f}, {std::numeric_limits<double>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(coarse.NormalizedToReal(c.normalized), c.expected) << c.normalized;
    }
    // The span is 24, so 0.25 lies 6 above -12, at -6. Back again, (6 + 12) / 24 is 0.75.
    const AAX_CLinearTaperDelegate<float, 0> range(-12.0f, 12.0f);
    EXPECT_EQ(range.NormalizedToReal(0.25), -6.0f);
    EXPECT_DOUBLE_EQ(range.RealToNormalized(6.0f), 0.75);
    EXPECT_DOUBLE_EQ(range.RealToNormalized(100.0f), 1.0);
    const FineTaper fine(0.0f, 1.0f);
    EXPECT_EQ(fine.NormalizedToReal(0.3), 0.3f);
}

TEST(AAXTaper, BinaryTaperIsOnFromOneHalf) {
    const AAX_CBinaryTaperDelegate<bool> taper;
    EXPECT_FALSE(taper.NormalizedToReal(0.49));
    EXPECT_TRUE(taper.NormalizedToReal(0.5));
    EXPECT_TRUE(taper.NormalizedToReal(1.0));
    // NaN does not compare as at least one half, so it reads as off.
    EXPECT_FALSE(taper.NormalizedToReal(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(taper.RealToNormalized(true), 1.0);
    EXPECT_EQ(taper.RealToNormalized(false), 0.0);
}

TEST(AAXDisplay, DelegatesWriteTheirTexts) {
    struct Case {
        const AAX_IDisplayDelegate<float>* delegate;
        float value;
        std::int32_t maxChars;
        const char* expected;
    };
    // The cases below hold plain pointers to these three delegates, which therefore have to live
    // as long as the table.
    const TwoDecimals number;
    const AAX_CNumberDisplayDelegate<float, 1u, 1u> spaced;
    const Percent percent{number};
    // A limit of -1 means no limit. With a limit the percent sign keeps its place and the digits
    // are cut, not rounded again: 0.123456 prints as "12.35", is cut to four characters, "12.3",
    // and the sign makes five. The nearest float to 12.345 lies slightly above it, hence "12.35".
    const Case cases[] = {
        {&number, 0.5f, -1, "0.50"},      {&number, 12.345f, -1, "12.35"},  {&spaced, 3.0f, -1, "3.0 "},
        {&percent, 0.5f, -1, "50.00%"},   {&percent, 1.0f, -1, "100.00%"}, {&percent, 0.0f, -1, "0.00%"},
        {&percent, 0.123456f, 5, "12.3%"}, {&percent, 0.5f, 3, "50%"},     {&number, 123.0f, 2, "12"},
    };
    for (const Case& c : cases) {
        AAX_CString text;
        EXPECT_TRUE(c.delegate->ValueToString(c.value, c.maxChars, &text));
        EXPECT_STREQ(text.Get(), c.expected) << c.value << " in " << c.maxChars;
    }
    // The text for false comes first, the one for true second.
    const AAX_CBinaryDisplayDelegate<bool> onOff("Off", "On");
    AAX_CString text;
    onOff.ValueToString(true, &text);
    EXPECT_STREQ(text.Get(), "On");
    onOff.ValueToString(false, &text);
    EXPECT_STREQ(text.Get(), "Off");
}

TEST(AAXDisplay, TextsReadBackAndGarbageIsRefused) {
    const Percent percent{TwoDecimals()};
    float value = -1.0f;
    // Reading undoes the decorator's scaling: 25 divided by 100 gives 0.25.
    EXPECT_TRUE(percent.StringToValue("25.00%", &value));
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_FALSE(percent.StringToValue("loud", &value));
    // "nan" is something the C number parsers accept, so it must be refused explicitly or it would
    // end up as a parameter value.
    EXPECT_FALSE(percent.StringToValue("nan%", &value));
    const AAX_CBinaryDisplayDelegate<bool> onOff("bypass", "on");
    bool flag = false;
    EXPECT_TRUE(onOff.StringToValue("on", &flag));
    EXPECT_TRUE(flag);
    // Texts are matched with their case, so "ON" is not "on".
    EXPECT_FALSE(onOff.StringToValue("ON", &flag));
}

TEST(AAXParameter, KeepsItsSettingsAndShowsValuesThroughItsDelegates) {
    std::unique_ptr<AAX_CParameter<float>> level(percentParameter("7"));
    level->SetNumberOfSteps(2147483647u);
    // Changing the default leaves the current value alone: it still reads 0 below until
    // SetToDefaultValue is called.
    level->SetNormalizedDefaultValue(0.75);
    EXPECT_STREQ(level->Identifier(), "7");
    EXPECT_STREQ(level->Name().Get(), "Level");
    EXPECT_TRUE(level->Automatable());
    EXPECT_EQ(level->GetNumberOfSteps(), 2147483647u);
    EXPECT_EQ(level->GetType(), AAX_eParameterType_Continuous);
    EXPECT_DOUBLE_EQ(level->GetNormalizedDefaultValue(), 0.75);
    EXPECT_EQ(level->GetNormalizedValue(), 0.0);
    // No automation delegate is attached, so the default is stored immediately.
    level->SetToDefaultValue();
    EXPECT_DOUBLE_EQ(level->GetNormalizedValue(), 0.75);
    AAX_CString text;
    level->GetStringFromNormalizedValue(0.333, 31, &text);
    EXPECT_STREQ(text.Get(), "33.30%");
    double parsed = 0.0;
    EXPECT_TRUE(level->GetNormalizedValueFromString("40.00%", &parsed));
    // The value passes through a float, and 0.4f differs from 0.4 by about 6e-9, so exact equality
    // would fail.
    EXPECT_NEAR(parsed, 0.4, 1e-7);

    AAX_CParameter<bool> sw("12", "Switch", false, AAX_CBinaryTaperDelegate<bool>(),
                            AAX_CBinaryDisplayDelegate<bool>("Off", "On"));
    EXPECT_EQ(sw.GetNumberOfSteps(), 2u);
    // The value goes through the taper and back: 0.7 is at least one half, becomes true, and true
    // reads back as 1.0, not 0.7.
    sw.UpdateNormalizedValue(0.7);
    EXPECT_EQ(sw.GetNormalizedValue(), 1.0);
    sw.GetValueString(&text);
    EXPECT_STREQ(text.Get(), "On");
}

TEST(AAXParameter, SetTouchAndReleaseGoToTheHostWhenItAutomates) {
    // Declared before the parameter so that it is destroyed after it; the parameter keeps using
    // this delegate once attached.
    RecordingDelegate host;
    std::unique_ptr<AAX_CParameter<float>> level(percentParameter("3"));
    level->SetNormalizedValue(0.5); // no host: stored at once
    EXPECT_DOUBLE_EQ(level->GetNormalizedValue(), 0.5);
    level->SetAutomationDelegate(&host);
    level->Touch();
    level->SetNormalizedValue(0.25);
    level->Release();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"touch 3", "set 3 0.250000", "release 3"}));
    EXPECT_DOUBLE_EQ(level->GetNormalizedValue(), 0.5); // the host answers later
}

TEST(AAXParameterManager, KeepsOrderRefusesDuplicatesAndRemovesByIdentifier) {
    RecordingDelegate host;
    AAX_CParameterManager manager;
    // Set before any parameter is added, so that adding is what hands the delegate on.
    manager.SetAutomationDelegate(&host);
    EXPECT_EQ(manager.AddParameter(percentParameter("0")), AAX_SUCCESS);
    EXPECT_EQ(manager.AddParameter(percentParameter("1")), AAX_SUCCESS);
    EXPECT_EQ(manager.AddParameter(percentParameter("2")), AAX_SUCCESS);
    // The identifier decides what counts as a duplicate; the count of 3 below shows that neither
    // refused call added an entry.
    EXPECT_EQ(manager.AddParameter(percentParameter("1")), AAX_ERROR_DUPLICATE_ID);
    EXPECT_EQ(manager.AddParameter(nullptr), AAX_ERROR_NULL_OBJECT);
    ASSERT_EQ(manager.NumParameters(), 3);
    EXPECT_EQ(manager.RemoveParameterByID("1"), AAX_SUCCESS);
    EXPECT_EQ(manager.RemoveParameterByID("1"), AAX_ERROR_INVALID_PARAMETER_ID);
    // Removal closes the gap: "2" moves from index 2 to index 1 and the order of the rest stays.
    ASSERT_EQ(manager.NumParameters(), 2);
    EXPECT_STREQ(manager.GetParameter(0)->Identifier(), "0");
    EXPECT_STREQ(manager.GetParameter(1)->Identifier(), "2");
    EXPECT_EQ(manager.GetParameter(2), nullptr);
    EXPECT_EQ(manager.GetParameter(-1), nullptr);
    EXPECT_EQ(manager.GetParameterByID("9"), nullptr);
    EXPECT_EQ(manager.GetParameterByID(nullptr), nullptr);
    manager.GetParameterByID("2")->Touch(); // added parameters got the host
    EXPECT_EQ(host.calls, (std::vector<std::string>{"touch 2"}));
}
