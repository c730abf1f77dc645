// The AAX data side of one plug-in instance and the host's only handle on it:
// it owns the product's plug-in object, plays the VST 2 host for it (the host
// callback, the time record, MIDI buffers), turns its parameters into AAX
// parameters, forwards automation both ways and exchanges its state chunk.
#pragma once

#include "AAX_CEffectParameters.h"
#include "AAX_CMidiPacket.h"
#include "AAX_CPacket.h"
#include "AEffect.h"
#include "KxAAXEventBuffer.h"
#include "VstEvents.h"
#include "VstTimeInfo.h"

#include <atomic>
#include <map>
#include <mutex>
#include <pthread.h>
#include <vector>

class AAX_IParameter;
class KxUniClient;

class KxAAXWrapperParameters : public AAX_CEffectParameters {
public:
    class KxAAXWrapperCustomView;

    // Largest block announced at construction.
    static constexpr std::int32_t kStartBlockSize = 1024;

    // [main thread] the create procedure the description registers.
    static AAX_CEffectParameters* Create();

    // [main thread] builds the whole instance: event buffers, the library data,
    // the plug-in object (every host query it makes meanwhile answers 0), the
    // registry entry, and the start block size.
    KxAAXWrapperParameters();
    // [main thread] frees the event buffers; the plug-in object is gone by
    // now (Uninitialize).
    ~KxAAXWrapperParameters() override;

    // [main thread] packets, the bypass and plug-in parameters, then the host
    // sample rate and tempo; always 0.
    AAX_Result EffectInit() override;
    // [main thread] leaves the registry, closes and deletes the plug-in
    // object; always 0. A second call only repeats the library's deinit.
    AAX_Result Uninitialize() override;
    // [main thread] rebuilds every AAX parameter but the bypass from the plug-in
    // object; does nothing while EffectInit passes the sample rate.
    void updateParameters();
    // [main thread] host automation into the plug-in object: the bypass to its
    // bypass switch, identifiers "0".."116" to its parameter entry; then the
    // base stores the value.
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    // [audio thread] the packet "effc": this wrapper's address.
    AAX_Result SetWrapperPointer(AAX_CPacket& packet);

    // [any thread] the VST 2 host callback the plug-in object calls.
    static long long UniClientCallback(AEffect* effect, int opcode, int index, long long value, void* ptr,
                                       float opt);
    // [audio thread] refreshes timeInfo from the transport. Must not allocate.
    VstTimeInfo* getTimeInfo();
    // [audio thread] MIDI the plug-in object sends: kept in midiOutBuffer.
    bool processEvents(VstEvents* events);
    // [main thread] tells the view container the editor's current size.
    bool ViewSizeChanged();

    // State chunks: exactly one, the plug-in object's host state under the
    // product code; the library's own control chunk still answers to its id.
    // [main thread, or any thread the host saves from]
    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override;
    // Fetches the state and keeps it for the calling thread's next GetChunk.
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const override;
    // Hands out (and forgets) what the same thread's last GetChunkSize fetched;
    // kNoCachedChunk when there is nothing.
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    // Restores the state; AAX_ERROR_INVALID_ARGUMENT when the plug-in object
    // refuses the bytes (it is left as it was).
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;

    // [main thread] kAAX_LoadStatusType: whether the plug-in object's
    // program-change loader runs, and how many programs its MIDI program bank
    // holds, so that an offline render can wait for a load it started.
    AAX_Result GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data,
                             std::uint32_t* written) const override;

    // GetChunk's answer when the calling thread has fetched nothing.
    static constexpr AAX_Result kNoCachedChunk = 20700;

    // [any thread] the plug-in object's effect record and the object (null
    // after Uninitialize).
    AEffect* effectRecord() const { return effect; }
    KxUniClient* pluginObject() const { return plugin; }
    std::int32_t blockSizeAnnounced() const { return maxBlockSize; }

    // [audio thread] the render callback's part of one context: MIDI in, a
    // longer block, the plug-in object's processing. Must not allocate.
    void render(AAX_IMIDINode* midiNode, float** inputs, float** outputs, std::int32_t frames);

    AEffect* effect = nullptr;
    KxAAXEventBuffer midiInBuffer;
    KxAAXEventBuffer midiOutBuffer;
    std::atomic<bool> midiOutBusy{false};
    std::atomic<bool> displayUpdateRequested{false};
    AAX_IParameter* bypassParameter = nullptr; // owned by the parameter manager
    KxUniClient* plugin = nullptr;
    std::int32_t maxBlockSize = 0;
    bool inEffectInit = false;
    VstTimeInfo timeInfo{};
    std::atomic<KxAAXWrapperCustomView*> customView{nullptr};
    mutable std::map<pthread_t, std::vector<unsigned char>> chunkCache;
    mutable std::mutex chunkCacheMutex;

private:
    // The parameter identifier of a plug-in index: its decimal text.
    static void identifierOf(int index, char (&text)[32]);
    void addPluginParameter(int index);
    // Leaves the registry, then closes and deletes the plug-in object.
    void releasePlugin();
};
