// The AAX view of one instance. It draws nothing itself: it opens the product
// editor inside the host's native view, reports the editor's size, drives the
// editor's idle from the host's GUI timer, rebuilds the AAX parameter list
// when the plug-in object asked for a display update, and closes the editor
// when the host removes the view.
#pragma once

#include "AAX_CEffectGUI.h"
#include "KxAAXWrapperParameters.h"

class KxUniClientEditor;

class KxAAXWrapperParameters::KxAAXWrapperCustomView : public AAX_CEffectGUI {
public:
    // [main thread] the create procedure the description registers.
    static AAX_IEffectGUI* Create();

    KxAAXWrapperCustomView() = default;
    ~KxAAXWrapperCustomView() override;

    // [main thread] the editor's rectangle as the view's size;
    // AAX_ERROR_NULL_OBJECT without wrapper, editor or rectangle.
    AAX_Result GetViewSize(AAX_Point* size) const override;
    // [main thread] the editor's idle, then a parameter rebuild when one was
    // asked for; AAX_ERROR_NULL_OBJECT without wrapper or editor.
    AAX_Result TimerWakeup() override;
    // [main thread] opens the editor in the host's native view.
    void CreateViewContainer() override;
    // [main thread] closes the editor.
    void DeleteViewContainer() override;
    void CreateViewContents() override {}

    // Null until the view container first arrives.
    KxAAXWrapperParameters* wrapper = nullptr;

private:
    KxUniClientEditor* editor() const;
    KxAAXWrapperParameters* lookUpWrapper() const;
};
