// The state chunk: the host asks for the size first and for the bytes in a
// second call, the plug-in object makes size and bytes in one. The bytes wait
// between the two calls in the calling thread's cache entry.
#include "AAX_SLoadStatus.h"
#include "AAX_SPlugInChunk.h"
#include "KxAAXDescription.h"
#include "KxAAXWrapperParameters.h"
#include "KxUniClient.h"

#include <cstring>

AAX_Result KxAAXWrapperParameters::GetNumberOfChunks(std::int32_t* count) const {
    if (count == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result KxAAXWrapperParameters::GetChunkIDFromIndex(std::int32_t /*index*/, AAX_CTypeID* id) const {
    if (id == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *id = KxAAXDescription::kProductID;
    return AAX_SUCCESS;
}

AAX_Result KxAAXWrapperParameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const {
    if (id != KxAAXDescription::kProductID) {
        return AAX_CEffectParameters::GetChunkSize(id, size);
    }
    if (size == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *size = 0;
    // One lock around making the state and copying it: two threads saving at
    // once share the plug-in object's chunk buffer.
    std::lock_guard<std::mutex> lock(chunkCacheMutex);
    std::vector<unsigned char>& entry = chunkCache[pthread_self()];
    entry.clear();
    if (effect == nullptr) {
        return AAX_SUCCESS;
    }
    void* data = nullptr;
    const VstIntPtr n = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
    if (n <= 0 || data == nullptr) {
        return AAX_SUCCESS;
    }
    if (n > 0x7FFFFFFF) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    entry.assign(bytes, bytes + n);
    *size = static_cast<std::uint32_t>(n);
    return AAX_SUCCESS;
}

AAX_Result KxAAXWrapperParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const {
    if (id != KxAAXDescription::kProductID) {
        return AAX_CEffectParameters::GetChunk(id, chunk);
    }
    if (chunk == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    std::lock_guard<std::mutex> lock(chunkCacheMutex);
    std::vector<unsigned char>& entry = chunkCache[pthread_self()];
    if (entry.empty()) {
        return kNoCachedChunk;
    }
    // The host's data area holds what its size call reported; never more.
    if (chunk->fSize < 0 || entry.size() > static_cast<std::size_t>(chunk->fSize)) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    chunk->fSize = static_cast<std::int32_t>(entry.size());
    std::memcpy(chunk->fData, entry.data(), entry.size());
    entry.clear();
    return AAX_SUCCESS;
}

AAX_Result KxAAXWrapperParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
    if (id != KxAAXDescription::kProductID) {
        return AAX_CEffectParameters::SetChunk(id, chunk);
    }
    if (chunk == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (chunk->fSize < 0) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    if (effect == nullptr) {
        return AAX_ERROR_NOT_INITIALIZED;
    }
    const VstIntPtr answer = effect->dispatcher(effect, effSetChunk, 0, chunk->fSize,
                                                const_cast<unsigned char*>(chunk->fData), 0.0f);
    // The plug-in object refuses bytes it cannot read and keeps its state.
    return answer < 0 ? AAX_ERROR_INVALID_ARGUMENT : AAX_SUCCESS;
}

AAX_Result KxAAXWrapperParameters::GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data,
                                                 std::uint32_t* written) const {
    if (type != kAAX_LoadStatusType) {
        return AAX_CEffectParameters::GetCustomData(type, size, data, written);
    }
    if (data == nullptr || written == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *written = 0;
    if (size < sizeof(AAX_SLoadStatus)) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    AAX_SLoadStatus status;
    if (plugin != nullptr) {
        status.loading = plugin->programLoaderRunning.load() == 1 ? 1 : 0;
        std::vector<std::string> names;
        plugin->getMidiPrograms(names);
        status.programCount = static_cast<std::int32_t>(names.size());
    }
    std::memcpy(data, &status, sizeof status);
    *written = sizeof status;
    return AAX_SUCCESS;
}
