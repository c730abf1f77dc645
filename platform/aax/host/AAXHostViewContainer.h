// The host's container for an effect's view: hands out the native parent view
// it was given and records every size the effect asks for, answering them as
// the caller sets.
#pragma once

#include "AAX_IViewContainer.h"

#include <vector>

class AAXHostViewContainer final : public AAX_IViewContainer {
public:
    explicit AAXHostViewContainer(void* nativeView = nullptr) : mNative(nativeView) {}

    AAX_Result SetViewSize(AAX_Point& size) override {
        try {
            sizeRequests.push_back(size);
        } catch (...) {
            return AAX_ERROR_OUT_OF_MEMORY;
        }
        return answer;
    }
    void* GetPtr() override { return mNative; }
    void SetNativeView(void* nativeView) { mNative = nativeView; }

    // The answer to size requests (0: accepted).
    AAX_Result answer = AAX_SUCCESS;
    std::vector<AAX_Point> sizeRequests;

private:
    void* mNative;
};
