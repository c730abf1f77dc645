// The upper controls of the six colour-effect pages (Crush, Filter, Phaser, Chorus, Delay,
// Reverb) as rows of KxControlSpec: each page's main knobs, its Release and Attack knobs and
// the value displays under them, and the Filter page's own controls (env mode, the filter
// type menu, the vowel mode switch and the two cut-off displays it chooses between). Rows of
// a page are in the order the window builds them; a page's visible key is its snapshot layer.
#pragma once

#include "KxControlSpec.h"

#include <array>
#include <span>

class KxControl;
class KxUniClient;

struct KxColourPagesLayout
{
    static constexpr int kCutoffHzKey = 47;  // display 305, vowel mode off
    static constexpr int kVowelKey = 48;     // display 292, vowel mode on
    static constexpr int kFilterTypeTag = 477;

    static const std::array<KxControlSpec, 12> crush;  // key 8
    static const std::array<KxControlSpec, 20> filter; // keys 9, 47, 48
    static const std::array<KxControlSpec, 16> phaser; // key 10
    static const std::array<KxControlSpec, 14> chorus; // key 11
    static const std::array<KxControlSpec, 16> delay;  // key 12
    static const std::array<KxControlSpec, 16> reverb; // key 13

    // The six pages in lane order (page index 8 to 13). [any thread]
    static const std::array<std::span<const KxControlSpec>, 6> pages;

    // The filter type menu's own settings: its picture rows, list geometry and colours and
    // its four entries. Leaves any other control alone. [main thread]
    static void finishFilterTypeMenu(KxControl& control, KxUniClient& client);
};
