// Display of an on/off parameter with one text for off and one for on.
#pragma once

#include "AAX_IDisplayDelegate.h"

template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    // An on/off parameter's two texts are copied into the delegate, and Clone copies them again
    // with it.
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
        : mFalse(falseText), mTrue(trueText) {}

    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    // Whatever differs from T(false) shows the on text, so for an integer T both 1 and 2 do.
    bool ValueToString(T value, AAX_CString* text) const override {
        *text = value != T(false) ? mTrue : mFalse;
        return true;
    }
    using AAX_IDisplayDelegate<T>::ValueToString;
    bool StringToValue(const AAX_CString& text, T* value) const override {
        // The on text is tried first, so two equal texts parse as on.
        if (text == mTrue) {
            *value = T(true);
            return true;
        }
        if (text == mFalse) {
            *value = T(false);
            return true;
        }
        // Text that matches neither is refused and *value stays unwritten.
        return false;
    }

private:
    AAX_CString mFalse;
    AAX_CString mTrue;
};
