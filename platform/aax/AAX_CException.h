// Exceptions of the AAX SDK library stand-in. They are thrown and caught only
// inside the library: every entry point the host or the effect reaches turns
// them, and any other exception, into a result code.
#pragma once

#include "AAX.h"

#include <memory>
#include <new>
#include <vector>

class AAX_CException {
public:
    explicit AAX_CException(AAX_Result result) : mResult(result) {}
    AAX_Result Result() const { return mResult; }

private:
    AAX_Result mResult;
};

// A new object kept by `owner`; null when it cannot be made.
template <class T>
T* AAX_NewOwned(std::vector<std::unique_ptr<T>>& owner) noexcept {
    try {
        owner.push_back(std::make_unique<T>());
        return owner.back().get();
    } catch (...) {
        return nullptr;
    }
}

// Runs `body` (returning an AAX_Result) and maps what it throws to a code.
template <class Body>
AAX_Result AAX_CallGuarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const AAX_CException& e) {
        return e.Result();
    } catch (const std::bad_alloc&) {
        return AAX_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return AAX_ERROR_UNKNOWN_EXCEPTION;
    }
}
