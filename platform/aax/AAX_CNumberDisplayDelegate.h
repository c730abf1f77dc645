// Display of a number with `Precision` decimals followed by `SpaceAfter`
// spaces. Shortened texts drop decimals before they are cut.
#pragma once

#include "AAX_IDisplayDelegate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Turns numbers into text through a fixed-size buffer and parses text back with strtod. Both
// ValueToString overloads build their text in Format; the one with a limit calls it again with
// fewer decimals until the result fits.
template <typename T, unsigned Precision = 2, unsigned SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }

    bool ValueToString(T value, AAX_CString* text) const override {
        *text = Format(value, static_cast<int>(Precision));
        return true;
    }

    bool ValueToString(T value, std::int32_t maxChars, AAX_CString* text) const override {
        // With Precision 2, no trailing spaces and a limit of 4, 12.34 is tried as "12.34" (5
        // characters) and then accepted as "12.3". Trailing spaces count towards the limit.
        for (int decimals = static_cast<int>(Precision); decimals >= 0; --decimals) {
            *text = Format(value, decimals);
            if (maxChars < 0 || text->Length() <= static_cast<std::size_t>(maxChars)) {
                return true;
            }
        }
        // Reached when even the text without decimals is too long: 12345 with a limit of 3 becomes
        // "123".
        text->StdString().resize(maxChars < 0 ? 0 : static_cast<std::size_t>(maxChars));
        return true;
    }

    bool StringToValue(const AAX_CString& text, T* value) const override {
        const char* begin = text.Get();
        char* end = nullptr;
        const double parsed = std::strtod(begin, &end);
        // strtod stops at the first character it cannot use, so "3.5 dB" gives 3.5. Text without a
        // leading number, infinities and NaN are refused, and the caller's value stays untouched.
        if (end == begin || !std::isfinite(parsed)) {
            return false;
        }
        *value = static_cast<T>(parsed);
        return true;
    }

private:
    static std::string Format(T value, int decimals) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
        return std::string(buffer) + std::string(SpaceAfter, ' ');
    }
};
