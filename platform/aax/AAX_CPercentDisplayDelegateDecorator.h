// Shows a 0..1 value as a percentage: the wrapped delegate's text of the value
// times 100, followed by "%".
#pragma once

#include "AAX_IDisplayDelegate.h"

#include <string>

// Wraps another display delegate, multiplying by 100 on the way to text and dividing by 100 on the
// way back. The inner delegate decides the number format: with two decimals, 0.5 shows as
// "50.00%".
template <typename T>
class AAX_CPercentDisplayDelegateDecorator : public AAX_IDisplayDelegateDecorator<T> {
public:
    explicit AAX_CPercentDisplayDelegateDecorator(const AAX_IDisplayDelegate<T>& inner)
        : AAX_IDisplayDelegateDecorator<T>(inner) {}

    AAX_CPercentDisplayDelegateDecorator* Clone() const override {
        return new AAX_CPercentDisplayDelegateDecorator(*this);
    }

    bool ValueToString(T value, AAX_CString* text) const override {
        if (!this->Inner().ValueToString(static_cast<T>(value * T(100)), text)) {
            return false;
        }
        text->Append("%");
        return true;
    }

    bool ValueToString(T value, std::int32_t maxChars, AAX_CString* text) const override {
        // A negative maximum means no limit; the sign takes one of the characters.
        const std::int32_t innerChars = maxChars < 0 ? -1 : (maxChars > 0 ? maxChars - 1 : 0);
        // For 0.5 and a limit of 4, the inner delegate gets 3 characters; a two-decimal number
        // display shortens "50.00" to "50", and the result is "50%".
        if (!this->Inner().ValueToString(static_cast<T>(value * T(100)), innerChars, text)) {
            return false;
        }
        // With a limit of 0 there is no room for the sign either.
        if (maxChars != 0) {
            text->Append("%");
        }
        return true;
    }

    bool StringToValue(const AAX_CString& text, T* value) const override {
        std::string digits = text.StdString();
        // The sign is optional, so "50%" and "50" both give 0.5. It is removed only as the very
        // last character.
        if (!digits.empty() && digits.back() == '%') {
            digits.pop_back();
        }
        T percent{};
        if (!this->Inner().StringToValue(AAX_CString(digits), &percent)) {
            return false;
        }
        *value = static_cast<T>(percent / T(100));
        return true;
    }
};
