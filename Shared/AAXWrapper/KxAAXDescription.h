// What the host is told about the product: one effect with a mono and a stereo
// native component, its identifiers, codes and properties, and the create
// procedures of its data side and view. The procedures are passed in, so that
// the description stands apart from the classes that provide them.
#pragma once

#include "AAX.h"
#include "AAX_IEffectDescriptor.h"
#include "KxAAXWrapper_Alg_Context.h"

class AAX_ICollection;
class AAX_IComponentDescriptor;

namespace KxAAXDescription {

// The maker's prefix and "aax." make 19 characters. The host stores the
// identifier with sessions, so it never changes.
constexpr const char* kEffectID = "com.quintavelleaax.Zelvatrem";
constexpr const char* kManufacturerName = "Quintavelle";
constexpr const char* kProductName = "Zelvatrem"; // package, effect and MIDI node name
constexpr AAX_CTypeID kManufacturerID = AAX_FourCC('Q', 'n', 'v', 'l');
constexpr AAX_CTypeID kProductID = AAX_FourCC('k', 'x', 'z', 'e'); // also the state chunk's identifier
constexpr AAX_CTypeID kMonoPlugInID = AAX_FourCC('Z', 'M', 'Q', 'T');
constexpr AAX_CTypeID kStereoPlugInID = AAX_FourCC('Z', 'S', 'Q', 'T');
constexpr std::uint32_t kCategory = 0x2000;
constexpr std::uint32_t kBypassPortSize = 4;
constexpr std::uint32_t kWrapperPortSize = 8;
// Where a refused component is reported from.
constexpr const char* kSourcePath = "Shared/AAXWrapper/KxAAXWrapper";
constexpr std::int32_t kMonoRefusedLine = 145;
constexpr std::int32_t kStereoRefusedLine = 150;

// Render procedures are registered with the host's own procedure type, so the
// host's call through it is a call of exactly that type.
typedef AAX_CProcessProc RenderProc;

struct Procedures {
    RenderProc mono = nullptr;
    RenderProc stereo = nullptr;
    AAX_CCreateEffectParametersProc createParameters = nullptr;
    AAX_CCreateEffectGUIProc createView = nullptr;
};

// [main thread] the description entry: one effect, added under kEffectID,
// with the manufacturer and package names. AAX_ERROR_NULL_OBJECT when the
// collection gives no descriptor (nothing registered then).
AAX_Result describeEffects(AAX_ICollection* collection, const Procedures& procedures);
// [main thread] fills one effect descriptor; always 0. A component the host
// refuses is reported through the library's assertion handler and the
// description goes on.
AAX_Result describePlugIn(AAX_IEffectDescriptor& effect, const Procedures& procedures);
// [main thread] one component on its own: fields, MIDI node and property 60;
// for the mono and stereo stem formats also their stem properties, native
// code and render procedure; for any other stem format no procedure.
void describeAlgComponent(AAX_EStemFormat stem, AAX_IComponentDescriptor& component, const Procedures& procedures);

} // namespace KxAAXDescription
