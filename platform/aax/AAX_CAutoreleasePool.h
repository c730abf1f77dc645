// Scope in which platform objects released by the view code are freed. On this
// platform there is no autorelease pool to drain, so the scope only marks
// where the view code expects one.
#pragma once

class AAX_CAutoreleasePool {
public:
    AAX_CAutoreleasePool() = default;
    ~AAX_CAutoreleasePool() = default;
    AAX_CAutoreleasePool(const AAX_CAutoreleasePool&) = delete;
    AAX_CAutoreleasePool& operator=(const AAX_CAutoreleasePool&) = delete;
};
