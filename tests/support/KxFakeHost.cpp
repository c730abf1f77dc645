/*
 * Stands in for a VST 2 host behind a plain callback function. The callback finds the current
 * FakeHost through a global pointer, sends time queries to an attached transport, and passes
 * everything else to answer(), which records the call and picks the reply. One mutex guards the
 * recording and the configured answers, so a test may read or change them while a plug-in calls
 * from another thread.
 */
#include "KxFakeHost.h"

#include "KxFakeTransport.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kxtest {

namespace {
// The callback is a static function and receives no FakeHost, so it finds its target here. Atomic,
// because plug-in threads read it.
std::atomic<FakeHost*> activeHost{nullptr};

void writeHostText(void* ptr, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), kVstMaxVendorStrLen);
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = 0;
}
} // namespace

::testing::AssertionResult isCall(const HostCall& call, VstInt32 opcode, VstInt32 index,
                                  VstIntPtr value, float opt) {
    if (call.opcode == opcode && call.index == index && call.value == value && call.opt == opt)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "call (" << call.opcode << ", " << call.index << ", " << call.value << ", " << call.opt
           << "), expected (" << opcode << ", " << index << ", " << value << ", " << opt << ")";
}

// Remembers the host that was active, so nested hosts form a chain. They have to be destroyed in
// reverse order of construction for the pointer to stay valid.
FakeHost::FakeHost() : previous(activeHost.exchange(this)) {
    // Room for many calls, so that recording from an audio block does not
    // allocate in the common case.
    recorded.reserve(4096);
}

FakeHost::~FakeHost() { activeHost.store(previous); }

void FakeHost::setVendor(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    vendor = text;
    vendorRaw = false;
}

void FakeHost::setProduct(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    product = text;
}

void FakeHost::setVendorBytes(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    vendor = bytes;
    vendorRaw = true;
}

void FakeHost::setAnswer(VstInt32 opcode, VstIntPtr answer) {
    std::lock_guard<std::mutex> lock(mutex);
    answers[opcode] = answer;
}

std::vector<HostCall> FakeHost::calls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

std::vector<VstInt32> FakeHost::opcodes() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<VstInt32> result;
    for (const HostCall& call : recorded) result.push_back(call.opcode);
    return result;
}

size_t FakeHost::count(VstInt32 opcode) const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<size_t>(std::count_if(recorded.begin(), recorded.end(),
                                             [opcode](const HostCall& c) { return c.opcode == opcode; }));
}

void FakeHost::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    recorded.clear();
}

VstIntPtr FakeHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                 void* ptr, float opt) {
    FakeHost* host = activeHost.load();
    if (!host)
        return 0;
    if (opcode == audioMasterGetTime) {
        // Handled before the mutex is touched. Without a transport the query falls through and is
        // recorded like any other call.
        if (FakeTransport* transport = host->transport_.load())
            return reinterpret_cast<VstIntPtr>(transport->answer());
    }
    return host->answer(effect, opcode, index, value, ptr, opt);
}

VstIntPtr FakeHost::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                           void* ptr, float opt) {
    std::lock_guard<std::mutex> lock(mutex);
    HostCall call{effect, opcode, index, value, ptr, opt, {}};
    // The text is copied now because the plug-in's pointer may no longer be valid when the test
    // reads the record.
    if (opcode == audioMasterCanDo && ptr) call.text = static_cast<const char*>(ptr);
    recorded.push_back(std::move(call));

    VstIntPtr result = 0;
    if (opcode == audioMasterGetVendorString && vendor && ptr) {
        // Raw bytes go out with neither the length limit nor a closing zero, so the plug-in's
        // buffer must hold all of them.
        if (vendorRaw)
            std::memcpy(ptr, vendor->data(), vendor->size());
        else
            writeHostText(ptr, *vendor);
        result = 1;
    } else if (opcode == audioMasterGetProductString && product && ptr) {
        writeHostText(ptr, *product);
        result = 1;
    }
    // Looked up last, so a fixed answer replaces the 1 or 0 from above while any text has already
    // been written.
    if (auto it = answers.find(opcode); it != answers.end()) result = it->second;
    return result;
}

} // namespace kxtest
