// The product's face to the AAX library: the description entry point, the
// render procedures of the mono and stereo components, and the core library's
// lifetime inside the bundle.
#pragma once

#include "AAX.h"
#include "KxAAXWrapper_Alg_Context.h"

class AAX_ICollection;
class AAX_IComponentDescriptor;
class AAX_IEffectDescriptor;

// [main thread] the description entry the library's ACF functions call: one
// effect under the product's identifier. AAX_ERROR_NULL_OBJECT when the
// collection gives no descriptor.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
// [main thread] fills one effect descriptor; always 0.
AAX_Result GetPlugInDescription(AAX_IEffectDescriptor& effect);
// [main thread] one component for a stem format; no render procedure for a
// stem format other than mono or stereo. Nothing calls it.
void DescribeAlgComponent(AAX_EStemFormat stem, AAX_IComponentDescriptor& component);

// [audio thread] the render procedure of the component with InCh inputs and
// OutCh outputs: for each context in order, MIDI in, a longer block, then the
// plug-in object's processing. A context whose wrapper is not a live instance
// gets silence. Must not allocate.
template <int InCh, int OutCh>
void KxAAXWrapper_ProcessFunction(KxAAXWrapper_Alg_Context* const inInstancesBegin[], const void* inInstancesEnd);

// [main thread] starts the core library once per load of this code; it is shut
// down when the bundle unloads (or the program ends).
void KxAAXLibraryStart();
