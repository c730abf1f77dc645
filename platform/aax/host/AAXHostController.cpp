/*
 * Plays the host's part for one effect instance: it stores posted packets in port buffers and
 * records the automation requests the effect makes. Ports have to be added before packets for
 * their fields are accepted. A set request goes both into a log for inspection and into a pending
 * list that the caller drains. The mutex guards these two lists; the ports are used without it.
 */
#include "host/AAXHostController.h"

#include <cstdio>
#include <cstring>

std::string AAXHostAutomationEvent::Text() const {
    switch (kind) {
    case kSet: {
        char number[32];
        // %g keeps six significant digits, so 0.5 gives "0.5" and 1.0/3 gives "0.333333".
        std::snprintf(number, sizeof number, "%g", value);
        return "set " + id + " " + number;
    }
    case kTouch:
        return "touch " + id;
    case kRelease:
        return "release " + id;
    }
    return id;
}

std::vector<std::string> AAXHostController::AutomationTexts() const {
    std::vector<std::string> texts;
    // Iterates over a copy of the log, so the mutex is not held while the texts are built.
    for (const auto& event : AutomationLog()) {
        texts.push_back(event.Text());
    }
    return texts;
}

void* AAXHostController::AddPort(AAX_CFieldIndex field, std::uint32_t size) {
    auto port = std::make_unique<Port>();
    port->field = field;
    port->size = size;
    // Rounds up to whole groups of eight and adds one: size 12 gives 3 elements, and size 0 still
    // gives one, so the returned pointer is not null.
    port->storage.assign((size + 7u) / 8u + 1u, 0);
    mPorts.push_back(std::move(port));
    // The pointer survives later additions, because a growing mPorts moves only the owning
    // pointers, not the ports.
    return mPorts.back()->storage.data();
}

const AAXHostController::Port* AAXHostController::FindPort(AAX_CFieldIndex field) const {
    for (const auto& port : mPorts) {
        if (port->field == field) {
            return port.get();
        }
    }
    return nullptr;
}

AAX_Result AAXHostController::GetSampleRate(AAX_CSampleRate* rate) const {
    if (!mSettings.answersSampleRate) {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    if (rate == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *rate = static_cast<AAX_CSampleRate>(mSettings.sampleRate);
    return AAX_SUCCESS;
}

AAX_Result AAXHostController::PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size) {
    Port* port = const_cast<Port*>(FindPort(field));
    if (port == nullptr) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    if (size > port->size || (data == nullptr && size > 0)) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(port->storage.data());
    // Clears the whole port first, so a packet shorter than the port leaves zeros behind it, not
    // bytes of the previous one.
    std::memset(bytes, 0, port->size);
    if (size > 0) {
        std::memcpy(bytes, data, size);
    }
    ++port->posted;
    return AAX_SUCCESS;
}

std::uint32_t AAXHostController::PacketCount(AAX_CFieldIndex field) const {
    const Port* port = FindPort(field);
    return port != nullptr ? port->posted : 0;
}

const void* AAXHostController::PortData(AAX_CFieldIndex field) const {
    const Port* port = FindPort(field);
    return port != nullptr ? port->storage.data() : nullptr;
}

AAX_Result AAXHostController::Record(AAXHostAutomationEvent::Kind kind, AAX_CParamID id, double value) {
    if (id == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Locking and copying the strings can throw; the effect gets a result code instead.
    try {
        std::lock_guard<std::mutex> lock(mMutex);
        mLog.push_back({kind, id, value});
        // Touch and release are only logged; just sets wait for an answer.
        if (kind == AAXHostAutomationEvent::kSet) {
            mPending.push_back({kind, id, value});
        }
        return AAX_SUCCESS;
    } catch (...) {
        return AAX_ERROR_OUT_OF_MEMORY;
    }
}

AAX_Result AAXHostController::PostSetValueRequest(AAX_CParamID id, double normalizedValue) {
    return Record(AAXHostAutomationEvent::kSet, id, normalizedValue);
}

AAX_Result AAXHostController::PostTouchRequest(AAX_CParamID id) {
    return Record(AAXHostAutomationEvent::kTouch, id, 0.0);
}

AAX_Result AAXHostController::PostReleaseRequest(AAX_CParamID id) {
    return Record(AAXHostAutomationEvent::kRelease, id, 0.0);
}

std::vector<AAXHostAutomationEvent> AAXHostController::AutomationLog() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLog;
}

void AAXHostController::ClearAutomationLog() {
    std::lock_guard<std::mutex> lock(mMutex);
    // Pending sets stay queued.
    mLog.clear();
}

std::vector<AAXHostAutomationEvent> AAXHostController::TakePendingSets() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<AAXHostAutomationEvent> taken;
    // Swapping under the lock empties the list in the same step, so each set is handed out once.
    taken.swap(mPending);
    return taken;
}
