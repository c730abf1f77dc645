// The host services of one effect instance: sample rate, transport, the
// automation delegate and the delivery of packets into the instance's data
// ports. Implemented by the host and handed to the effect at initialisation.
#pragma once

#include "AAX.h"

class AAX_ITransport;
class AAX_IAutomationDelegate;

class AAX_IController {
public:
    // [any thread] fails, leaving `rate` untouched, when the host has none.
    virtual AAX_Result GetSampleRate(AAX_CSampleRate* rate) const = 0;
    // [any thread] null when the host offers no transport.
    virtual AAX_ITransport* GetTransport() = 0;
    // [main thread] null when the host does not automate.
    virtual AAX_IAutomationDelegate* GetAutomationDelegate() = 0;
    // [audio thread] copies `size` bytes into the data port at `port`; fails
    // when there is no such port or the data does not fit. Must not allocate.
    virtual AAX_Result PostPacket(AAX_CFieldIndex port, const void* data, std::uint32_t size) = 0;

protected:
    ~AAX_IController() = default;
};
