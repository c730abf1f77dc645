// The host services of one instance: the sample rate, the scripted transport,
// the automation delegate and the data ports of the instance's context.
// Automation requests of the effect are logged and kept until the host's
// idle delivers the set requests back as parameter updates; packets are
// copied into the ports at once.
#pragma once

#include "AAX_IAutomationDelegate.h"
#include "AAX_IController.h"
#include "host/AAXHostTransport.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AAXHostSettings {
    double sampleRate = 44100.0;
    bool answersSampleRate = true; // false: GetSampleRate fails
    bool hasTransport = true; // false: no transport at all
    bool automates = true; // false: no automation delegate
};

struct AAXHostAutomationEvent {
    enum Kind { kSet, kTouch, kRelease };
    Kind kind;
    std::string id;
    double value; // set requests

    // "touch 12", "set 12 0.25", "release 12".
    std::string Text() const;
};

class AAXHostController final : public AAX_IController, public AAX_IAutomationDelegate {
public:
    explicit AAXHostController(const AAXHostSettings& settings) : mSettings(settings) {}
    AAXHostController(const AAXHostController&) = delete;
    AAXHostController& operator=(const AAXHostController&) = delete;

    // [main thread] a data port of `size` bytes at `field`; answers its
    // storage (8-byte aligned, zeroed) for the context record.
    void* AddPort(AAX_CFieldIndex field, std::uint32_t size);

    // AAX_IController
    AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override;
    AAX_ITransport* GetTransport() override { return mSettings.hasTransport ? &mTransport : nullptr; }
    AAX_IAutomationDelegate* GetAutomationDelegate() override { return mSettings.automates ? this : nullptr; }
    AAX_Result PostPacket(AAX_CFieldIndex port, const void* data, std::uint32_t size) override;

    // AAX_IAutomationDelegate
    AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) override;
    AAX_Result PostTouchRequest(AAX_CParamID id) override;
    AAX_Result PostReleaseRequest(AAX_CParamID id) override;

    const AAXHostSettings& Settings() const { return mSettings; }
    AAXHostTransport& Transport() { return mTransport; }

    // [any thread]
    std::vector<AAXHostAutomationEvent> AutomationLog() const;
    std::vector<std::string> AutomationTexts() const;
    void ClearAutomationLog();
    // [main thread] the set requests not delivered yet, oldest first; taken.
    std::vector<AAXHostAutomationEvent> TakePendingSets();
    // [any thread] packets posted into a port so far.
    std::uint32_t PacketCount(AAX_CFieldIndex port) const;
    // [any thread] the bytes of a port, or null.
    const void* PortData(AAX_CFieldIndex port) const;

private:
    struct Port {
        AAX_CFieldIndex field;
        std::uint32_t size;
        std::vector<std::uint64_t> storage;
        std::uint32_t posted = 0;
    };
    AAX_Result Record(AAXHostAutomationEvent::Kind kind, AAX_CParamID id, double value);
    const Port* FindPort(AAX_CFieldIndex field) const;

    AAXHostSettings mSettings;
    AAXHostTransport mTransport;
    std::vector<std::unique_ptr<Port>> mPorts;
    mutable std::mutex mMutex; // guards the two lists below
    std::vector<AAXHostAutomationEvent> mLog;
    std::vector<AAXHostAutomationEvent> mPending;
};
