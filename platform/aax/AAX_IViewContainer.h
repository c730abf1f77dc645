// The host's window area for an effect's view: the native view the editor
// is opened in, and the request to resize it. Implemented by the host.
#pragma once

#include "AAX.h"

class AAX_IViewContainer {
public:
    // [main thread] answers 0 when the host accepted the size.
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
    // [main thread] the native parent view.
    virtual void* GetPtr() = 0;

protected:
    ~AAX_IViewContainer() = default;
};
