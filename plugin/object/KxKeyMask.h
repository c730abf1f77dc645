// A set of the editor's 128 visible keys, held the way the editor holds its own mask: four
// 32-bit words, key k in bit (k mod 32) of word (k div 32). Key 0 is the editor itself,
// keys 1 to 14 the effect pages, the keys above them sub-pages and control groups.
#pragma once

#include <array>
#include <cstdint>

struct KxKeyMask
{
    static constexpr int kKeyCount = 128;

    std::array<std::uint32_t, 4> words{};

    // Keys outside 0..127 are ignored: nothing is written and test() answers false. [any thread]
    void set(int key, bool on = true)
    {
        if (key < 0 || key >= kKeyCount)
            return;
        const std::uint32_t bit = 1u << (key % 32);
        std::uint32_t& word = words[static_cast<unsigned>(key / 32)];
        word = on ? (word | bit) : (word & ~bit);
    }

    bool test(int key) const // [any thread]
    {
        if (key < 0 || key >= kKeyCount)
            return false;
        return (words[static_cast<unsigned>(key / 32)] >> (key % 32)) & 1u;
    }

    bool operator==(const KxKeyMask&) const = default;
};
