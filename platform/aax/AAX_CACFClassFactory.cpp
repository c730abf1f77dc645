/*
 * Makes the two handles a host holds on an effect, its data side and its view, through one shared
 * template; the two methods differ only in the types and the create procedure they pass.
 */
#include "AAX_CACFClassFactory.h"

#include "AAX_CACFEffectGUI.h"
#include "AAX_CACFEffectParameters.h"
#include "AAX_CEffectParameters.h"
#include "AAX_CException.h"

#include <memory>

namespace {

// Calls a create procedure and wraps what it made into the host's handle.
template <class Handle, class Adapter, class Made, class Create>
AAX_Result createHandle(Create create, Handle** out) {
    return AAX_CallGuarded([&]() -> AAX_Result {
        if (out == nullptr) {
            return AAX_ERROR_NULL_OBJECT;
        }
        *out = nullptr;
        // From here on a failure leaves the host's handle null.
        if (create == nullptr) {
            return AAX_ERROR_NULL_OBJECT;
        }
        // Owns the object until the adapter takes it, so it is freed if making the adapter throws.
        std::unique_ptr<Made> made(create());
        if (!made) {
            return AAX_ERROR_NULL_OBJECT;
        }
        *out = new Adapter(std::move(made));
        return AAX_SUCCESS;
    });
}

} // namespace

AAX_Result AAX_CACFClassFactory::CreateEffectParameters(AAX_IACFEffectParameters** out) {
    return createHandle<AAX_IACFEffectParameters, AAX_CACFEffectParameters, AAX_IEffectParameters>(
        mCreateParameters, out);
}

AAX_Result AAX_CACFClassFactory::CreateEffectGUI(AAX_IACFEffectGUI** out) {
    return createHandle<AAX_IACFEffectGUI, AAX_CACFEffectGUI, AAX_IEffectGUI>(mCreateGUI, out);
}
