// The library's process-wide state: version text, preset version (header word 1
// of every chunk), application name (message-box title and settings domain),
// the shared random generators and the library colour table. Filled by the host
// binding each time an instance is created, always with the same values.
#pragma once

#include "CGeometry.h"

#include <atomic>
#include <cstdint>
#include <string>

struct KxAppData {
    std::string version;
    int presetVersion = 0;
    std::string name;
};

enum KxColours : int {
    kKxColour0 = 0,
    kKxColour1,
    kKxColour2,
    kKxColour3,
    kKxColour4,
    kKxColour5,
    kKxColour6,
    kKxColour7,
    kKxColour8,
    kKxColour9,
    kKxColour10,
    kKxColour11,
    kKxColour12,
    kKxColour13,
    kKxColour14,
    kKxNumColours
};

class KxLIB {
public:
    // [main thread] Takes version, preset version and name; reseeds the
    // xorshift generator from rand(). Globals are written under a lock and only
    // when they change, so readers on other threads never see a text being
    // replaced by the same text.
    static void init(KxAppData& data, int compiledVersion, bool guiKitMatches);
    static void init() {}
    static void deinit() {}

    // [any thread]
    static const char* getVersion();
    static void setVersion(std::string v);
    static int getPresetVersion();
    static void setPresetVersion(int v);
    static const char* getApplicationName();
    static void setApplicationName(std::string name);
    static int getCompiledVersion() { return 1; }
    static bool getCompiledVersionVst3() { return true; }
    static void setNeedsOwnTimer() { s_bNeedsOwnTimer = true; }
    static bool needsOwnTimer() { return s_bNeedsOwnTimer; }
    static void setMultiScroll(bool on) { multiscroll = on; }
    static bool getMultiScroll() { return multiscroll; }

    // [main thread] The library colour table.
    static CColor& getKxColor(KxColours index);
    static void setKxColor(KxColours index, CColor c);
    static void setKxColor(KxColours index, char r, char g, char b);

    // [any thread, audio included] xorshift128+: a float in [0, 1) and in
    // [-1, 1). Concurrent callers may draw the same value.
    static float getRandValuexoroshiro();
    static float getRandValue1_1xoroshiro();
    // Test support: the generator's two state words.
    static void setShuffleState(uint64_t s0, uint64_t s1);
    static void getShuffleState(uint64_t& s0, uint64_t& s1);

    // [any thread] 101..109 for the maker's products, 0 otherwise.
    static int getApplicationId(std::string name);

    // State of the shared linear congruential generator; its users step it.
    static std::atomic<int> randStart;

private:
    static std::atomic<bool> s_bNeedsOwnTimer;
    static std::atomic<bool> multiscroll;
};

// [any thread] Colour and rectangle helpers.
int colToInt(CColor c);
CColor intToCol(int v);
void colorAdd(CColor& c, unsigned v);
void repairRect(CRect& r);
