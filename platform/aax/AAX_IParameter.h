// One automatable parameter of an effect as the parameter manager keeps it:
// identifier, name, steps, type, default, value and its texts. The value is
// read and written normalized (0..1) through the parameter's taper.
#pragma once

#include "AAX.h"
#include "AAX_CString.h"

class AAX_IAutomationDelegate;
class AAX_CPacket;

class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;

    // [any thread] fixed once the parameter is built.
    virtual AAX_CParamID Identifier() const = 0;
    virtual const AAX_CString& Name() const = 0;
    virtual bool Automatable() const = 0;

    // [main thread]
    virtual void SetNumberOfSteps(std::uint32_t steps) = 0;
    virtual std::uint32_t GetNumberOfSteps() const = 0;
    virtual void SetType(AAX_EParameterType type) = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual void SetNormalizedDefaultValue(double normalizedDefault) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual void SetToDefaultValue() = 0;

    virtual double GetNormalizedValue() const = 0;
    // Asks the host, through the automation delegate, to set the value; the
    // host answers through the effect's parameter update. Without a delegate
    // the value is stored at once.
    virtual void SetNormalizedValue(double normalizedValue) = 0;
    // Stores the value without asking anybody (the effect's parameter update).
    virtual void UpdateNormalizedValue(double normalizedValue) = 0;
    virtual void Touch() = 0;
    virtual void Release() = 0;

    virtual bool GetValueString(AAX_CString* text) const = 0;
    virtual bool GetStringFromNormalizedValue(double normalizedValue, std::int32_t maxChars,
                                              AAX_CString* text) const = 0;
    virtual bool GetNormalizedValueFromString(const AAX_CString& text, double* normalizedValue) const = 0;

    // The current value as a data-port packet (4 bytes: an int32 for on/off
    // and whole numbers, a float otherwise).
    virtual void WriteValuePacket(AAX_CPacket& packet) const = 0;

    virtual void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) = 0;
};
