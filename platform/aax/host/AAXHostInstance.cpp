/*
 * Drives one effect from creation to release: Create checks the indices, builds the context
 * record, then makes and initialises the effect with the controller as its host. The context is a
 * table of pointers into the instance's own members, so Bind only rewrites what they point to and
 * RenderBound passes the tables to the component's render procedure. Set requests collected by the
 * controller come back to the effect in Idle. State travels as chunks in temporary blocks, and the
 * view is made on demand and released before the effect it was initialised with.
 */
#include "host/AAXHostInstance.h"

#include "HostParentView.h"

#include "AAX_IACFClassFactory.h"
#include "AAX_SPlugInChunk.h"
#include "host/AAXHostPlugin.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::int32_t kTextCapacity = 1024;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Answers 0 channels when the component does not declare the stem format; otherwise the count is
// taken from the format value itself.
std::int32_t channelsOf(const AAX_SComponentData& component, AAX_EProperty stem) {
    AAX_CPropertyValue value = 0;
    if (!AAX_FindProperty(component.properties, stem, &value)) {
        return 0;
    }
    return AAX_STEM_FORMAT_CHANNEL_COUNT(value);
}

} // namespace

AAXHostInstance::AAXHostInstance(AAXHostPlugin& plugin, std::size_t effect, const AAXHostSettings& settings)
    : mPlugin(plugin), mEffectIndex(effect), mController(std::make_unique<AAXHostController>(settings)) {}

// The steps run in order of dependence, and a failure returns at once. The half-made instance is
// then destroyed by its unique_ptr, and the destructor uses mEffect and mInitialized to undo only
// what was reached.
std::unique_ptr<AAXHostInstance> AAXHostInstance::Create(AAXHostPlugin& plugin, std::size_t effect,
                                                         std::size_t component, const AAXHostSettings& settings,
                                                         std::string* error) {
    const auto& effects = plugin.Description().effects;
    if (effect >= effects.size()) {
        setError(error, "no effect " + std::to_string(effect));
        return nullptr;
    }
    if (component >= effects[effect].components.size()) {
        setError(error, "effect " + effects[effect].id + " has no component " + std::to_string(component));
        return nullptr;
    }
    std::unique_ptr<AAXHostInstance> instance(new AAXHostInstance(plugin, effect, settings));
    // Both pointers lead into the plug-in's description, so the plug-in must outlive the instance
    // and its effect list must not change meanwhile.
    instance->mEffectData = &effects[effect];
    instance->mComponent = &effects[effect].components[component];
    if (instance->mComponent->process == nullptr) {
        setError(error, "the component has no render procedure");
        return nullptr;
    }
    // Built before the effect exists, so that the controller already has its data ports when
    // Initialize hands it over.
    if (!instance->BuildContext(error)) {
        return nullptr;
    }
    AAX_Result result = AAX_SUCCESS;
    AAX_IACFClassFactory* factory = plugin.Factory(effect, &result);
    if (factory == nullptr) {
        setError(error, "ACFGetClassFactory failed (result " + std::to_string(result) + ")");
        return nullptr;
    }
    result = factory->CreateEffectParameters(&instance->mEffect);
    if (result != AAX_SUCCESS || instance->mEffect == nullptr) {
        // Cleared so that the destructor does not call Release on a pointer that came with a
        // failure.
        instance->mEffect = nullptr;
        setError(error, "the effect could not be made (result " + std::to_string(result) + ")");
        return nullptr;
    }
    result = instance->mEffect->Initialize(instance->mController.get());
    if (result != AAX_SUCCESS) {
        setError(error, "the effect's initialisation failed (result " + std::to_string(result) + ")");
        return nullptr;
    }
    // Set only after success: an effect whose Initialize failed is released by the destructor
    // without Uninitialize.
    instance->mInitialized = true;
    return instance;
}

// Runs once per instance, in two passes: the first finds the table's size, the second fills the
// slots. Fields 0, 1 and 4 give a highest index of 4 and a table of five slots, of which 2 and 3
// stay null. Without fields, highest stays -1 and the table is empty.
bool AAXHostInstance::BuildContext(std::string* error) {
    AAX_CFieldIndex highest = -1;
    for (const auto& field : mComponent->fields) {
        if (field.index < 0 || field.index >= 64) {
            setError(error, "the component declares field " + std::to_string(field.index));
            return false;
        }
        highest = std::max(highest, field.index);
    }
    mFields.assign(static_cast<std::size_t>(highest + 1), nullptr);
    mInputChannels = channelsOf(*mComponent, AAX_eProperty_InputStemFormat);
    mOutputChannels = channelsOf(*mComponent, AAX_eProperty_OutputStemFormat);
    // At least one entry, so that an audio field of a component without channels still gets the
    // address of a real, null pointer entry.
    mInputs.assign(static_cast<std::size_t>(std::max(mInputChannels, 1)), nullptr);
    mOutputs.assign(static_cast<std::size_t>(std::max(mOutputChannels, 1)), nullptr);
    for (const auto& field : mComponent->fields) {
        void*& slot = mFields[static_cast<std::size_t>(field.index)];
        switch (field.kind) {
        case AAX_EFieldKind::AudioIn:
            // The slot keeps the address of the vector's storage. mInputs and mOutputs must
            // therefore not be resized from here on; Bind overwrites their entries in place.
            slot = mInputs.data();
            break;
        case AAX_EFieldKind::AudioOut:
            slot = mOutputs.data();
            break;
        case AAX_EFieldKind::AudioBufferLength:
            slot = &mBufferLength;
            break;
        case AAX_EFieldKind::DataInPort:
            if (field.size == 0 || field.size > 4096) {
                setError(error, "the component declares a data port of " + std::to_string(field.size) + " bytes");
                return false;
            }
            slot = mController->AddPort(field.index, field.size);
            break;
        case AAX_EFieldKind::MIDINode:
            mMIDINodes.push_back(std::make_unique<AAXHostMIDINode>());
            // Cast to the interface before the pointer becomes void*: the reader sees only an
            // untyped slot and could not make up for an offset between the class and its
            // interface.
            slot = static_cast<AAX_IMIDINode*>(mMIDINodes.back().get());
            break;
        default:
            setError(error, "the component declares a field of unknown kind");
            return false;
        }
    }
    return true;
}

// The view goes first because it was initialised with mEffect. The controller is a member and is
// destroyed after this body, so the effect can still reach it during Uninitialize.
AAXHostInstance::~AAXHostInstance() {
    DestroyView();
    if (mEffect != nullptr) {
        if (mInitialized) {
            mEffect->Uninitialize();
        }
        mEffect->Release();
    }
}

// A parameter whose identifier cannot be read is left out, so a position in the list can differ
// from the effect's own index. If even the count fails, the list is empty.
std::vector<AAXHostParameterInfo> AAXHostInstance::Parameters() {
    std::vector<AAXHostParameterInfo> list;
    std::int32_t count = 0;
    if (mEffect->GetNumberOfParameters(&count) != AAX_SUCCESS) {
        return list;
    }
    char text[kTextCapacity];
    for (std::int32_t i = 0; i < count; ++i) {
        AAXHostParameterInfo info;
        if (mEffect->GetParameterIDFromIndex(i, text, kTextCapacity) != AAX_SUCCESS) {
            continue;
        }
        // Copied out before the next query, which reuses the same buffer for the name.
        info.id = text;
        if (mEffect->GetParameterName(info.id.c_str(), text, kTextCapacity) == AAX_SUCCESS) {
            info.name = text;
        }
        mEffect->GetParameterNumberOfSteps(info.id.c_str(), &info.steps);
        mEffect->GetParameterType(info.id.c_str(), &info.type);
        mEffect->GetParameterIsAutomatable(info.id.c_str(), &info.automatable);
        mEffect->GetParameterDefaultNormalizedValue(info.id.c_str(), &info.defaultValue);
        list.push_back(std::move(info));
    }
    return list;
}

std::string AAXHostInstance::BypassID() {
    char text[kTextCapacity];
    return mEffect->GetMasterBypassParameter(text, kTextCapacity) == AAX_SUCCESS ? std::string(text) : std::string();
}

AAX_Result AAXHostInstance::SetParameter(const std::string& id, double normalizedValue) {
    return mEffect->UpdateParameterNormalizedValue(id.c_str(), normalizedValue, AAX_eUpdateSource_Parameter);
}

std::optional<double> AAXHostInstance::ParameterValue(const std::string& id) {
    double value = 0.0;
    if (mEffect->GetParameterNormalizedValue(id.c_str(), &value) != AAX_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// maxChars is the length asked of the effect, while the buffer keeps its own fixed capacity. A
// failure gives an empty text.
std::string AAXHostInstance::ParameterText(const std::string& id, double normalizedValue, std::int32_t maxChars) {
    char text[kTextCapacity];
    if (mEffect->GetParameterStringFromValue(id.c_str(), normalizedValue, maxChars, text, kTextCapacity) !=
        AAX_SUCCESS) {
        return std::string();
    }
    return text;
}

// The pending list is taken before the first update, so a set request that an update itself causes
// waits for the next Idle instead of prolonging this loop.
void AAXHostInstance::Idle() {
    for (const auto& request : mController->TakePendingSets()) {
        mEffect->UpdateParameterNormalizedValue(request.id.c_str(), request.value, AAX_eUpdateSource_Parameter);
    }
    if (mViewOpen && mIdleWakesView) {
        mView->TimerWakeup();
    }
}

// Copies the channel pointers, not the arrays that hold them. Each non-null array must have as
// many entries as the component has channels on that side; a null array makes all of its channel
// pointers null.
void AAXHostInstance::Bind(float* const* inputs, float* const* outputs, std::int32_t frames,
                           std::span<const AAX_CMidiPacket> midi) {
    for (std::int32_t c = 0; c < mInputChannels; ++c) {
        mInputs[static_cast<std::size_t>(c)] = inputs != nullptr ? inputs[c] : nullptr;
    }
    for (std::int32_t c = 0; c < mOutputChannels; ++c) {
        mOutputs[static_cast<std::size_t>(c)] = outputs != nullptr ? outputs[c] : nullptr;
    }
    mBufferLength = frames;
    for (std::size_t i = 0; i < mMIDINodes.size(); ++i) {
        // The packets reach the first node, the local input.
        mMIDINodes[i]->SetPackets(i == 0 ? midi : std::span<const AAX_CMidiPacket>());
    }
}

AAX_Result AAXHostInstance::Render(float* const* inputs, float* const* outputs, std::int32_t frames,
                                   std::span<const AAX_CMidiPacket> midi) {
    // Checked before Bind, so a refused call leaves the earlier binding as it was.
    if (frames < 0) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    Bind(inputs, outputs, frames, midi);
    AAXHostInstance* self = this;
    return RenderBound(std::span<AAXHostInstance* const>(&self, 1));
}

// All instances are checked before packets are delivered or audio is rendered, so a refused batch
// has changed nothing. They must share one render procedure, because it is called once for the
// whole batch.
AAX_Result AAXHostInstance::RenderBound(std::span<AAXHostInstance* const> instances, bool deliverPackets) {
    if (instances.empty() || instances.size() > kMaxBatch) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    const AAX_CProcessProc process = instances[0]->mComponent->process;
    // A fixed array on the stack keeps the audio thread from allocating; kMaxBatch is its limit.
    std::array<void*, kMaxBatch> contexts{};
    for (std::size_t i = 0; i < instances.size(); ++i) {
        AAXHostInstance* instance = instances[i];
        if (instance == nullptr || instance->mComponent->process != process || instance->mBufferLength < 0) {
            return AAX_ERROR_INVALID_ARGUMENT;
        }
        contexts[i] = instance->mFields.data();
    }
    AAX_Result result = AAX_SUCCESS;
    if (deliverPackets) {
        for (AAXHostInstance* instance : instances) {
            const AAX_Result r = instance->mEffect->GenerateCoefficients();
            // The first failure is the one reported. The other instances still get their packets,
            // and the render and the transport go ahead regardless.
            if (r != AAX_SUCCESS && result == AAX_SUCCESS) {
                result = r;
            }
        }
    }
    // The procedure gets a begin and an end pointer: three instances fill contexts 0 to 2, and the
    // end is contexts + 3.
    process(contexts.data(), contexts.data() + instances.size());
    for (AAXHostInstance* instance : instances) {
        instance->Transport().Advance(instance->mBufferLength, instance->mController->Settings().sampleRate);
        for (auto& node : instance->mMIDINodes) {
            // The packets belong to the caller and need to live only until the call returns, so
            // the nodes must not go on referring to them.
            node->SetPackets({});
        }
    }
    return result;
}

// Asks for the size, lets the effect fill a block with a chunk header in front, and answers only
// the data behind that header. On failure `bytes` is left empty.
AAX_Result AAXHostInstance::ChunkBytes(AAX_CTypeID id, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::uint32_t size = 0;
    AAX_Result result = mEffect->GetChunkSize(id, &size);
    if (result != AAX_SUCCESS) {
        return result;
    }
    // fSize is a signed 32-bit number; a larger size would turn negative in it.
    if (size > 0x7FFFFFFFu) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    std::vector<unsigned char> block(AAX_PlugInChunkAllocationSize(size), 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(block.data());
    chunk->fSize = static_cast<std::int32_t>(size);
    chunk->fChunkID = id;
    result = mEffect->GetChunk(id, chunk);
    if (result != AAX_SUCCESS) {
        return result;
    }
    // The effect may use less than it announced: with 100 announced and 80 written, 80 bytes are
    // answered. A count of 120 would reach past the space reserved for the data and is refused.
    if (chunk->fSize < 0 || static_cast<std::uint32_t>(chunk->fSize) > size) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    const unsigned char* data = block.data() + kAAX_PlugInChunkHeaderSize;
    bytes.assign(data, data + chunk->fSize);
    return AAX_SUCCESS;
}

AAX_Result AAXHostInstance::SetChunkBytes(AAX_CTypeID id, const unsigned char* data, std::size_t size) {
    if (size > 0x7FFFFFFFu || (data == nullptr && size > 0)) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    std::vector<unsigned char> block(AAX_PlugInChunkAllocationSize(size), 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(block.data());
    chunk->fSize = static_cast<std::int32_t>(size);
    chunk->fChunkID = id;
    // An empty chunk may come with a null pointer, which memcpy does not accept even for zero
    // bytes.
    if (size > 0) {
        std::memcpy(block.data() + kAAX_PlugInChunkHeaderSize, data, size);
    }
    return mEffect->SetChunk(id, chunk);
}

// The state is gathered in a local copy and moved out at the end, so a failure part way leaves the
// caller's state untouched.
AAX_Result AAXHostInstance::SaveState(AAXHostState& state) {
    AAXHostState saved;
    saved.effectID = mEffectData->id;
    std::int32_t count = 0;
    AAX_Result result = mEffect->GetNumberOfChunks(&count);
    if (result != AAX_SUCCESS) {
        return result;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        AAXHostChunk chunk;
        result = mEffect->GetChunkIDFromIndex(i, &chunk.id);
        if (result == AAX_SUCCESS) {
            result = ChunkBytes(chunk.id, chunk.data);
        }
        if (result != AAX_SUCCESS) {
            return result;
        }
        saved.chunks.push_back(std::move(chunk));
    }
    state = std::move(saved);
    return AAX_SUCCESS;
}

// Chunks are set in their saved order up to the first failure; those set before it stay in effect.
AAX_Result AAXHostInstance::RestoreState(const AAXHostState& state) {
    if (state.effectID != mEffectData->id) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    for (const auto& chunk : state.chunks) {
        const AAX_Result result = SetChunkBytes(chunk.id, chunk.data.data(), chunk.data.size());
        if (result != AAX_SUCCESS) {
            return result;
        }
    }
    return AAX_SUCCESS;
}

AAX_Result AAXHostInstance::CreateView() {
    if (mView != nullptr) {
        return AAX_SUCCESS;
    }
    AAX_Result result = AAX_SUCCESS;
    AAX_IACFClassFactory* factory = mPlugin.Factory(mEffectIndex, &result);
    if (factory == nullptr) {
        return result;
    }
    AAX_IACFEffectGUI* view = nullptr;
    result = factory->CreateEffectGUI(&view);
    if (result != AAX_SUCCESS || view == nullptr) {
        // A success without an object is reported as an error, so that success from CreateView
        // means mView is set.
        return result != AAX_SUCCESS ? result : AAX_ERROR_NULL_OBJECT;
    }
    result = view->Initialize(mEffect);
    if (result != AAX_SUCCESS) {
        // mView is assigned only after Initialize succeeds, so a view that failed it has to be
        // released here.
        view->Release();
        return result;
    }
    mView = view;
    return AAX_SUCCESS;
}

AAX_Result AAXHostInstance::OpenView(void* nativeView) {
    // The parent crosses into the plug-in's library as a record it reads
    // field by field: one of another layout is never handed on.
    if (nativeView != nullptr && static_cast<const KxHostParentView*>(nativeView)->version != KX_HOST_VIEW_VERSION) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    AAX_Result result = CreateView();
    if (result != AAX_SUCCESS) {
        return result;
    }
    // A view already shown keeps its parent, and the new one is ignored; moving it takes a
    // CloseView first.
    if (mViewOpen) {
        return AAX_SUCCESS;
    }
    // The parent is set before the view gets the container, so that the view can already find it
    // there during SetViewContainer.
    mContainer.SetNativeView(nativeView);
    result = mView->SetViewContainer(&mContainer);
    // After a failure the view stays made but not open, and OpenView can be called again.
    mViewOpen = result == AAX_SUCCESS;
    return result;
}

AAX_Result AAXHostInstance::CloseView() {
    if (!mViewOpen) {
        return AAX_SUCCESS;
    }
    // Cleared before the call, so the view counts as closed even when it answers with an error,
    // and a second CloseView does nothing.
    mViewOpen = false;
    return mView->SetViewContainer(nullptr);
}

void AAXHostInstance::DestroyView() {
    if (mView == nullptr) {
        return;
    }
    CloseView();
    mView->Release();
    mView = nullptr;
}

AAX_Result AAXHostInstance::ViewSize(AAX_Point* size) {
    return mView != nullptr ? mView->GetViewSize(size) : AAX_ERROR_NULL_OBJECT;
}

// Needs only a made view, not an open one, unlike the wake-up in Idle.
AAX_Result AAXHostInstance::TimerWakeup() {
    return mView != nullptr ? mView->TimerWakeup() : AAX_ERROR_NULL_OBJECT;
}
