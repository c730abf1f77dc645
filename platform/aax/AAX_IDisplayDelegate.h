// Turns a parameter's real value into the text the host shows, and a typed
// text back into a value. A parameter keeps its own copy (`Clone`).
#pragma once

#include "AAX_CString.h"

#include <cstdint>

template <typename T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T value, AAX_CString* text) const = 0;
    // The same text shortened to at most `maxChars` characters (no limit when
    // negative).
    virtual bool ValueToString(T value, std::int32_t maxChars, AAX_CString* text) const {
        if (!ValueToString(value, text)) {
            return false;
        }
        if (maxChars >= 0 && text->Length() > static_cast<std::size_t>(maxChars)) {
            text->StdString().resize(static_cast<std::size_t>(maxChars));
        }
        return true;
    }
    virtual bool StringToValue(const AAX_CString& text, T* value) const = 0;
};

// A display delegate that changes the text of another one.
template <typename T>
class AAX_IDisplayDelegateDecorator : public AAX_IDisplayDelegate<T> {
public:
    explicit AAX_IDisplayDelegateDecorator(const AAX_IDisplayDelegate<T>& inner)
        : mInner(inner.Clone()) {}
    AAX_IDisplayDelegateDecorator(const AAX_IDisplayDelegateDecorator& other)
        : AAX_IDisplayDelegate<T>(other), mInner(other.mInner->Clone()) {}
    AAX_IDisplayDelegateDecorator& operator=(const AAX_IDisplayDelegateDecorator&) = delete;
    ~AAX_IDisplayDelegateDecorator() override { delete mInner; }

protected:
    const AAX_IDisplayDelegate<T>& Inner() const { return *mInner; }

private:
    AAX_IDisplayDelegate<T>* mInner;
};
