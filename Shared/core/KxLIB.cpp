/*
 * Keeps the process-wide texts, preset version, colours and random state behind static accessors,
 * with a few colour and rectangle helpers. One mutex covers both texts; the preset version, flags
 * and generator words are atomics, while the colour table has no guard and stays on the main
 * thread. init fills the texts and the version, then reseeds the generator that the draw functions
 * step.
 */
#include "KxLIB.h"

#include "KxMessageBox.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// Built on first use, like the two texts below, so calls made during another unit's static
// initialisation still find them constructed.
std::mutex& globalsMutex() {
    static std::mutex m;
    return m;
}

std::string& versionText() {
    static std::string v = "0.0.0.0";
    return v;
}

std::string& applicationNameText() {
    static std::string v = "undefined";
    return v;
}

std::atomic<int> presetversion{0};

// xorshift128+ state; relaxed atomics keep concurrent draws free of data races
// (two callers may still draw the same value).
std::atomic<uint64_t> shuffle_table[2] = {0, 0};

CColor KxCol[kKxNumColours] = {
    {150, 150, 150, 50}, {200, 200, 200, 0}, {16, 16, 16, 16},   {50, 50, 50, 50},   {200, 200, 200, 0},
    {240, 245, 250, 0},  {100, 100, 100, 0}, {200, 210, 250, 0}, {130, 140, 170, 0}, {100, 110, 140, 0},
    {60, 60, 60, 0},     {190, 190, 190, 0}, {0, 200, 0, 0},     {250, 250, 10, 0},  {200, 210, 250, 0},
};

// An index outside 0..14 falls back to entry 0, so the accessors below can return a reference for
// every input.
int clampColour(KxColours index) {
    int i = static_cast<int>(index);
    return i < 0 || i >= kKxNumColours ? 0 : i;
}

// Returns the sum of the two old words, then moves the second into the first and stores the mix as
// the new second. State {1, 2} returns 3 and becomes {2, 8388643}. State {0, 0} reproduces itself
// and draws only zeros, so seeding must come first.
uint64_t nextShuffle() {
    uint64_t s0 = shuffle_table[0].load(std::memory_order_relaxed);
    uint64_t s1 = shuffle_table[1].load(std::memory_order_relaxed);
    uint64_t r = s0 + s1;
    shuffle_table[0].store(s1, std::memory_order_relaxed);
    uint64_t t = s0 ^ (s0 << 23);
    shuffle_table[1].store(t ^ s1 ^ (t >> 18) ^ (s1 >> 5), std::memory_order_relaxed);
    return r;
}

} // namespace

std::atomic<int> KxLIB::randStart{64523};
std::atomic<bool> KxLIB::s_bNeedsOwnTimer{false};
std::atomic<bool> KxLIB::multiscroll{true};

void KxLIB::init(KxAppData& data, int compiledVersion, bool guiKitMatches) {
    setVersion(data.version);
    setPresetVersion(data.presetVersion);
    setApplicationName(data.name);
    if (compiledVersion != 1) KxMSGBOX("compiled lib version does not match!");
    if (!guiKitMatches) KxMSGBOX("vstgui mismatch compiled %d , init %d  ", 1, 0);
    // Sign extension of each rand() value to 64 bits, as the generator expects.
    int64_t a = std::rand();
    int64_t b = std::rand();
    (void)std::rand();
    (void)std::rand();
    setShuffleState(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
}

const char* KxLIB::getVersion() {
    std::lock_guard<std::mutex> lock(globalsMutex());
    return versionText().c_str();
}

void KxLIB::setVersion(std::string v) {
    std::lock_guard<std::mutex> lock(globalsMutex());
    // Skipping an equal text keeps pointers handed out by getVersion valid when another instance
    // runs init with the same version; a different text may invalidate them.
    if (versionText() != v) versionText() = std::move(v);
}

int KxLIB::getPresetVersion() { return presetversion.load(); }

void KxLIB::setPresetVersion(int v) { presetversion.store(v); }

const char* KxLIB::getApplicationName() {
    std::lock_guard<std::mutex> lock(globalsMutex());
    return applicationNameText().c_str();
}

void KxLIB::setApplicationName(std::string name) {
    std::lock_guard<std::mutex> lock(globalsMutex());
    if (applicationNameText() != name) applicationNameText() = std::move(name);
}

CColor& KxLIB::getKxColor(KxColours index) { return KxCol[clampColour(index)]; }

void KxLIB::setKxColor(KxColours index, CColor c) { KxCol[clampColour(index)] = c; }

// Each channel goes through unsigned char, so a char of -56 is stored as 200. Alpha is cleared,
// unlike in the CColor overload.
void KxLIB::setKxColor(KxColours index, char r, char g, char b) {
    CColor& c = KxCol[clampColour(index)];
    c.red = static_cast<unsigned char>(r);
    c.green = static_cast<unsigned char>(g);
    c.blue = static_cast<unsigned char>(b);
    c.alpha = 0;
}

float KxLIB::getRandValuexoroshiro() {
    uint64_t r = nextShuffle();
    // Scales by 2^-64, so r = 2^63 gives 0.5.
    float f = static_cast<float>(static_cast<double>(r) * 0x1p-64);
    // Rounding to float can reach 1.0f; the range promised is [0, 1).
    if (f >= 1.0f) f = std::bit_cast<float>(0x3F7FFFFFu);
    return f;
}

// Draws of 0 and 0.5 map to -1 and 0; the largest draw, 1 - 2^-24, maps to 1 - 2^-23, still below
// 1.
float KxLIB::getRandValue1_1xoroshiro() { return 2.0f * getRandValuexoroshiro() - 1.0f; }

void KxLIB::setShuffleState(uint64_t s0, uint64_t s1) {
    shuffle_table[0].store(s0, std::memory_order_relaxed);
    shuffle_table[1].store(s1, std::memory_order_relaxed);
}

void KxLIB::getShuffleState(uint64_t& s0, uint64_t& s1) {
    s0 = shuffle_table[0].load(std::memory_order_relaxed);
    s1 = shuffle_table[1].load(std::memory_order_relaxed);
}

int KxLIB::getApplicationId(std::string name) {
    static const char* const products[] = {"Brambleshot2", "Cogwhistle", "Lindor",      "Vexa",   "Sorrelin",
                                           "Zelvatrem",    "Panthex",    "Hollowmarch", "Tindrel"};
    // The id follows from the position in the list, 101 for the first name and 109 for the ninth,
    // so reordering changes ids. The match is exact, case included.
    for (int i = 0; i < 9; ++i) {
        if (name == products[i]) return 101 + i;
    }
    return 0;
}

// Red takes the lowest byte and alpha the highest: red 1, green 2, blue 3, alpha 4 give
// 0x04030201. An alpha of 128 or more makes the int negative; intToCol shifts it as unsigned, so
// the round trip is exact.
int colToInt(CColor c) {
    uint32_t v = static_cast<uint32_t>(c.red) | (static_cast<uint32_t>(c.green) << 8) |
                 (static_cast<uint32_t>(c.blue) << 16) | (static_cast<uint32_t>(c.alpha) << 24);
    return static_cast<int>(v);
}

CColor intToCol(int v) {
    uint32_t u = static_cast<uint32_t>(v);
    return CColor{static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>((u >> 8) & 0xFF),
                  static_cast<unsigned char>((u >> 16) & 0xFF), static_cast<unsigned char>((u >> 24) & 0xFF)};
}

// Only the low byte of v counts and each channel wraps modulo 256: 250 plus 10 gives 4. Alpha is
// left alone.
void colorAdd(CColor& c, unsigned v) {
    unsigned char add = static_cast<unsigned char>(v & 0xFF);
    c.red = static_cast<unsigned char>(c.red + add);
    c.green = static_cast<unsigned char>(c.green + add);
    c.blue = static_cast<unsigned char>(c.blue + add);
}

void repairRect(CRect& r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
}
