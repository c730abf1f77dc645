// A parameter of value type T (bool, int32 or float) with its own copies of a
// taper and a display delegate.
#pragma once

#include "AAX_CPacket.h"
#include "AAX_IAutomationDelegate.h"
#include "AAX_IDisplayDelegate.h"
#include "AAX_IParameter.h"
#include "AAX_ITaperDelegate.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

// Stores a real value of type T and converts it to and from the normalized scale through the taper
// whenever it is asked. A change takes two steps when an automation delegate is set:
// SetNormalizedValue only posts a request, and UpdateNormalizedValue later stores the value.
// Without a delegate, the first calls the second directly. Display texts come from the display
// delegate, and WriteValuePacket gives the packet dispatcher the raw value.
template <typename T>
class AAX_CParameter : public AAX_IParameter {
public:
    // The taper and display are cloned, so the caller may pass temporaries. The default goes
    // through the taper first: with a linear taper from 0 to 1, a default of 5 is stored as 1.
    AAX_CParameter(AAX_CParamID identifier, const AAX_CString& name, T defaultValue,
                   const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                   bool automatable = true)
        : mIdentifier(identifier),
          mName(name),
          mTaper(taper.Clone()),
          mDisplay(display.Clone()),
          mAutomatable(automatable),
          mSteps(std::is_same_v<T, bool> ? 2u : 128u),
          mValue(mTaper->ConstrainRealValue(defaultValue)),
          mDefault(mValue) {}

    AAX_CParamID Identifier() const override { return mIdentifier.Get(); }
    const AAX_CString& Name() const override { return mName; }
    bool Automatable() const override { return mAutomatable; }

    void SetNumberOfSteps(std::uint32_t steps) override { mSteps = steps; }
    std::uint32_t GetNumberOfSteps() const override { return mSteps; }
    void SetType(AAX_EParameterType type) override { mType = type; }
    AAX_EParameterType GetType() const override { return mType; }

    void SetNormalizedDefaultValue(double normalizedDefault) override {
        // Kept as a real value, so it takes on the taper's rounding. The current value does not
        // change.
        mDefault = mTaper->NormalizedToReal(normalizedDefault);
    }
    double GetNormalizedDefaultValue() const override { return mTaper->RealToNormalized(mDefault); }
    // Writes the value directly, without a request to the delegate.
    void SetToDefaultValue() override { mValue = mDefault; }

    // With a linear taper from 0 to 10, a stored 2.5 reads as 0.25.
    double GetNormalizedValue() const override { return mTaper->RealToNormalized(mValue); }
    void SetNormalizedValue(double normalizedValue) override {
        if (mDelegate != nullptr) {
            // The stored value is still the old one after this call, so a caller must not expect
            // GetNormalizedValue to show the new one at once.
            mDelegate->PostSetValueRequest(Identifier(), normalizedValue);
        } else {
            UpdateNormalizedValue(normalizedValue);
        }
    }
    void UpdateNormalizedValue(double normalizedValue) override {
        mValue = mTaper->NormalizedToReal(normalizedValue);
    }
    void Touch() override {
        // Without a delegate there is nobody to tell, so touch and release do nothing.
        if (mDelegate != nullptr) {
            mDelegate->PostTouchRequest(Identifier());
        }
    }
    void Release() override {
        if (mDelegate != nullptr) {
            mDelegate->PostReleaseRequest(Identifier());
        }
    }

    bool GetValueString(AAX_CString* text) const override { return mDisplay->ValueToString(mValue, text); }
    bool GetStringFromNormalizedValue(double normalizedValue, std::int32_t maxChars,
                                      AAX_CString* text) const override {
        // Passing through the taper makes the text show the rounded value that would be stored,
        // while mValue stays as it is.
        return mDisplay->ValueToString(mTaper->NormalizedToReal(normalizedValue), maxChars, text);
    }
    bool GetNormalizedValueFromString(const AAX_CString& text, double* normalizedValue) const override {
        T value{};
        // On text the display cannot parse, the caller's output is left unwritten.
        if (!mDisplay->StringToValue(text, &value)) {
            return false;
        }
        *normalizedValue = mTaper->RealToNormalized(value);
        return true;
    }

    // The packet is 4 bytes for each supported type: floating-point values go as float, bool and
    // integers as int32, so true is sent as the integer 1. The reader of the port must use the
    // matching type.
    void WriteValuePacket(AAX_CPacket& packet) const override {
        packet.SetSize(4);
        if constexpr (std::is_floating_point_v<T>) {
            const float v = static_cast<float>(mValue);
            std::memcpy(packet.GetPtr<float>(), &v, 4);
        } else {
            const std::int32_t v = static_cast<std::int32_t>(mValue);
            std::memcpy(packet.GetPtr<std::int32_t>(), &v, 4);
        }
    }

    void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) override { mDelegate = delegate; }

    // The real value.
    T GetValue() const { return mValue; }

private:
    AAX_CString mIdentifier;
    AAX_CString mName;
    std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
    bool mAutomatable;
    std::uint32_t mSteps;
    AAX_EParameterType mType = AAX_eParameterType_Continuous;
    // Must stay declared after mTaper and before mDefault: members are initialized in declaration
    // order, the value is constrained by the taper, and the default is copied from the value.
    T mValue;
    T mDefault;
    // Not owned. It must stay alive until it is replaced or cleared through SetAutomationDelegate.
    AAX_IAutomationDelegate* mDelegate = nullptr;
};
