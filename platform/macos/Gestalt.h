// The system's version query. The stand-in answers a version that a test may
// set; a fresh process reports 10.7 (0x1070), the oldest system the product
// supports, so what depends on "10.7 or later" holds by default.
#pragma once

#include <cstdint>

typedef std::int16_t OSErr;
typedef std::uint32_t OSType;
typedef std::int32_t SInt32;

constexpr OSErr noErr = 0;
constexpr OSErr gestaltUndefSelectorErr = -5551;
// 'sysv': the system version as BCD digits, 0x1070 for 10.7.0.
constexpr OSType gestaltSystemVersion = 0x73797376u;

// [any thread] For gestaltSystemVersion writes the version and answers noErr;
// any other selector (or a null response) answers gestaltUndefSelectorErr and
// writes nothing.
OSErr Gestalt(OSType selector, SInt32* response);

namespace kxmac {

constexpr SInt32 kDefaultSystemVersion = 0x1070;

// [any thread] The version Gestalt reports from now on (tests).
void setSystemVersion(SInt32 version);
SInt32 systemVersion();

// Sets a version for the lifetime of the object and restores the one before.
class SystemVersionScope {
public:
    explicit SystemVersionScope(SInt32 version) : before(systemVersion()) { setSystemVersion(version); }
    ~SystemVersionScope() { setSystemVersion(before); }
    SystemVersionScope(const SystemVersionScope&) = delete;
    SystemVersionScope& operator=(const SystemVersionScope&) = delete;

private:
    SInt32 before;
};

} // namespace kxmac
