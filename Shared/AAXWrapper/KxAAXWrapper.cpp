#include "KxAAXWrapper.h"

#include "AAX_Exports.h"
#include "KxAAXDescription.h"
#include "KxAAXInstanceRegistry.h"
#include "KxAAXWrapperCustomView.h"
#include "KxAAXWrapperParameters.h"
#include "KxLibraryStartup.h"

#include <algorithm>

namespace {

// The render procedures as the host calls them: through its own procedure
// type, with the context pointers as untyped pointers.
template <int InCh, int OutCh>
void processProcedure(void* const inInstancesBegin[], const void* inInstancesEnd) {
    KxAAXWrapper_ProcessFunction<InCh, OutCh>(reinterpret_cast<KxAAXWrapper_Alg_Context* const*>(inInstancesBegin),
                                              inInstancesEnd);
}

const KxAAXDescription::Procedures& procedures() {
    static const KxAAXDescription::Procedures list{
        &processProcedure<1, 1>, &processProcedure<2, 2>,
        &KxAAXWrapperParameters::Create, &KxAAXWrapperParameters::KxAAXWrapperCustomView::Create};
    return list;
}

// Built at the first call rather than at load: the core library's tables are
// objects of other files, whose own construction order is not ours to rely on.
struct LibraryLifetime {
    LibraryLifetime() { KxLibraryStartup(); }
    ~LibraryLifetime() { KxLibraryShutdown(); }
    LibraryLifetime(const LibraryLifetime&) = delete;
    LibraryLifetime& operator=(const LibraryLifetime&) = delete;
};

void writeSilence(float* const* outputs, int channels, std::int32_t frames) {
    if (outputs == nullptr || frames <= 0) {
        return;
    }
    for (int c = 0; c < channels; ++c) {
        if (outputs[c] != nullptr) {
            std::fill(outputs[c], outputs[c] + frames, 0.0f);
        }
    }
}

} // namespace

void KxAAXLibraryStart() {
    static LibraryLifetime lifetime;
    // Started again should anybody have shut it down meanwhile; otherwise nothing.
    KxLibraryStartup();
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
    KxAAXLibraryStart();
    return KxAAXDescription::describeEffects(collection, procedures());
}

AAX_Result GetPlugInDescription(AAX_IEffectDescriptor& effect) {
    return KxAAXDescription::describePlugIn(effect, procedures());
}

void DescribeAlgComponent(AAX_EStemFormat stem, AAX_IComponentDescriptor& component) {
    KxAAXDescription::describeAlgComponent(stem, component, procedures());
}

template <int InCh, int OutCh>
void KxAAXWrapper_ProcessFunction(KxAAXWrapper_Alg_Context* const inInstancesBegin[], const void* inInstancesEnd) {
    for (KxAAXWrapper_Alg_Context* const* walk = inInstancesBegin; walk < inInstancesEnd; ++walk) {
        KxAAXWrapper_Alg_Context* context = *walk;
        if (context == nullptr) {
            continue;
        }
        const std::int32_t frames = context->bufferLength != nullptr ? *context->bufferLength : 0;
        KxAAXWrapperParameters* wrapper = context->wrapper != nullptr ? *context->wrapper : nullptr;
        // Only an instance that is alive and initialised is processed; the
        // others' outputs are silent, and the contexts after them still run.
        // The reader keeps the wrapper alive until this context is done,
        // without a lock.
        const KxAAXInstanceRegistry::Reader registry;
        if (wrapper == nullptr || !registry.renders(wrapper) || context->inputs == nullptr ||
            context->outputs == nullptr) {
            writeSilence(context->outputs, OutCh, frames);
            continue;
        }
        float** in = context->inputs;
        float** out = context->outputs;
        float* inputs[2];
        float* outputs[2];
        if (wrapper->effect->numOutputs < 3) {
            inputs[0] = in[0];
            inputs[1] = in[InCh > 1 ? 1 : 0];
            outputs[0] = out[0];
            outputs[1] = out[OutCh > 1 ? 1 : 0];
            in = inputs;
            out = outputs;
        }
        wrapper->render(context->midiNode, in, out, frames);
    }
}

template void KxAAXWrapper_ProcessFunction<1, 1>(KxAAXWrapper_Alg_Context* const[], const void*);
template void KxAAXWrapper_ProcessFunction<2, 2>(KxAAXWrapper_Alg_Context* const[], const void*);
