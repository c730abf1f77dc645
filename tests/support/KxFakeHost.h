// A VST 2 host for tests: its callback records every call a plug-in makes and
// answers the vendor and product queries, and any other opcode, as the test
// sets them. One fake host answers at a time: the one that lives (the latest
// when several are nested).
//
//   kxtest::FakeHost host;
//   host.setVendor("Ableton AG");
//   KxPluginBase plugin(host.callback(), 128, 117, false);
//   EXPECT_EQ(host.count(audioMasterGetVendorString), 1u);
#pragma once

#include "AEffect.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kxtest {

class FakeTransport;

struct HostCall {
    AEffect* effect;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
    std::string text; // the asked text of a can-do query
};

// Checks a recorded call's opcode, index, value and float argument.
::testing::AssertionResult isCall(const HostCall& call, VstInt32 opcode, VstInt32 index = 0,
                                  VstIntPtr value = 0, float opt = 0.0f);

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // The function to hand to a plug-in as its host callback.
    audioMasterCallback callback() const { return &hostCallback; }

    // Vendor and product queries answer 1 and write the text (at most 64
    // characters and a zero); unset, they answer 0 and write nothing.
    void setVendor(const std::string& text);
    void setProduct(const std::string& text);
    // A misbehaving host: writes these bytes as they are, without a zero.
    void setVendorBytes(const std::string& bytes);
    // Fixed answer for an opcode (vendor and product texts are written too).
    void setAnswer(VstInt32 opcode, VstIntPtr answer);

    // Answers the time query from this transport (null detaches it). Time queries
    // are then neither recorded nor locked, so an audio block stays free of
    // allocation and locks.
    void setTransport(FakeTransport* transport) { transport_.store(transport); }

    std::vector<HostCall> calls() const;
    std::vector<VstInt32> opcodes() const;
    size_t count(VstInt32 opcode) const;
    void clear();

private:
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  void* ptr, float opt);
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt);

    FakeHost* previous;
    mutable std::mutex mutex;
    std::vector<HostCall> recorded;
    std::optional<std::string> vendor;
    std::optional<std::string> product;
    bool vendorRaw = false;
    std::map<VstInt32, VstIntPtr> answers;
    std::atomic<FakeTransport*> transport_{nullptr};
};

} // namespace kxtest
