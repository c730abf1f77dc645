/*
 * Links parameter identifiers to data ports and posts a packet for each entry marked as changed.
 * Register creates the entries, SetDirty marks them, and Dispatch clears the marks and posts
 * through the controller. An entry without a generator carries a cached copy of the parameter's
 * value in atomics, so Dispatch never has to read the parameter itself.
 */
#include "AAX_CPacketDispatcher.h"

#include "AAX_CException.h"
#include "AAX_CParameterManager.h"
#include "AAX_IController.h"

#include <cstring>

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID parameterID, AAX_CFieldIndex port) {
    // The empty generator is what makes this entry send the parameter's own value.
    return Register(parameterID, port, {});
}

AAX_Result AAX_CPacketDispatcher::Register(AAX_CParamID name, AAX_CFieldIndex port,
                                           std::function<AAX_Result(AAX_CPacket&)> generate) {
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (port < 0) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    return AAX_CallGuarded([&]() -> AAX_Result {
        auto entry = std::make_unique<Entry>();
        entry->name.Set(name);
        entry->port = port;
        entry->generate = std::move(generate);
        if (!entry->generate) {
            // Add the parameter before registering its packet: while the identifier is unknown,
            // the cache holds four zero bytes, until a later SetDirty finds the parameter.
            CacheValue(*entry);
        }
        mEntries.push_back(std::move(entry));
        return AAX_SUCCESS;
    });
}

void AAX_CPacketDispatcher::CacheValue(Entry& entry) const {
    std::uint64_t bits = 0;
    std::uint32_t size = 4;
    if (const AAX_IParameter* parameter = mParameters.GetParameterByID(entry.name.Get())) {
        AAX_CPacket packet(entry.port);
        parameter->WriteValuePacket(packet);
        // The cache holds at most 8 bytes. A float or int32 value fills 4 of them and the rest
        // stay zero.
        size = packet.GetSize() <= sizeof bits ? packet.GetSize() : sizeof bits;
        std::memcpy(&bits, packet.Data(), size);
    }
    entry.value.store(bits, std::memory_order_relaxed);
    entry.valueSize.store(size, std::memory_order_relaxed);
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID name) {
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // The loop does not stop at the first match, because one identifier may be registered for
    // several ports. A name without entries still answers success.
    for (auto& entry : mEntries) {
        if (entry->name == name) {
            if (!entry->generate) {
                CacheValue(*entry);
            }
            // The release store comes after the cached value is written, so a Dispatch that sees
            // the mark also sees that value.
            entry->dirty.store(true, std::memory_order_release);
        }
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch() {
    AAX_IController* controller = mController.load();
    if (controller == nullptr) {
        return AAX_ERROR_NOT_INITIALIZED;
    }
    AAX_Result first = AAX_SUCCESS;
    for (auto& entry : mEntries) {
        // The mark is cleared before the value is read, so a change that arrives during the post
        // sets it again and goes out with the next Dispatch.
        if (!entry->dirty.exchange(false, std::memory_order_acquire)) {
            continue;
        }
        AAX_CPacket packet(entry->port);
        AAX_Result result = AAX_SUCCESS;
        if (entry->generate) {
            result = AAX_CallGuarded([&] { return entry->generate(packet); });
        } else {
            const std::uint64_t bits = entry->value.load(std::memory_order_relaxed);
            packet.SetSize(entry->valueSize.load(std::memory_order_relaxed));
            // All 8 bytes are copied, but the size set above decides how many are posted.
            std::memcpy(packet.GetPtr<std::uint64_t>(), &bits, sizeof bits);
        }
        if (result == AAX_SUCCESS) {
            result = controller->PostPacket(entry->port, packet.Data(), packet.GetSize());
        }
        // A failing entry does not hold back the others; the first error is the one answered.
        if (result != AAX_SUCCESS && first == AAX_SUCCESS) {
            first = result;
        }
    }
    return first;
}
