/*
 * Holds the fixed data for the parameter records, the pre-preset resets and the snapshot layers,
 * plus one lookup from a parameter identifier to its row. The arrays are joined by number:
 * resetRows repeats a paramId from rows, and a non-zero laneLayer matches a layerId, so laneLayer
 * 14 belongs to X-Loop, which sits at position 1 of layerRows. Names cannot serve as keys, since
 * "List" and "LOOPER" recur. Reset values are independent of start values: 421 starts at 0.5f but
 * resets to 1.0f. The lookup derives its index from rows on first use, so reordering rows needs no
 * second edit.
 */
#include "KxParameterTable.h"

namespace
{
using B = KxParameterBinding;
}

// paramId, snapId, name, binding, start value, switch, lane layer.
// Start values are the exact single-precision values the defaults were saved with: 0.8333333f
// and 0.833333f are different floats and pick different destinations.
const std::array<KxParameterRow, KxParameterTable::kRecordCount> KxParameterTable::rows = {{
    // Reverb, Phaser, Chorus, Delay, Crush, Tonal-Delay and Stutter lanes: sound parameters, release, attack, smoothing
    { 67,   3, "ReverbRoom",         B::Float,         0.7198f,     false, 13},
    { 69,   4, "ReverbWidth",        B::Float,         0.5068f,     false, 13},
    { 68,   5, "ReverbDamp",         B::Float,         0.7044f,     false, 13},
    { 72,   6, "ReverbMix",          B::Float,         0.2642f,     false, 13},
    { 70,   7, "ReverbHP",           B::Float,         0.1444f,     false, 13},
    {117,   8, "ReverbRelease",      B::Float,         0.0f,        false, 13},
    {118,   9, "ReverbAttack",       B::Float,         0.0f,        false, 13},
    { 99,  12, "ReverbSmoothA",      B::Float,         0.0f,        false,  0},
    {100,  14, "ReverbSmoothB",      B::Float,         0.0f,        false,  0},
    { 71, 241, "ReverbDryLevel",     B::Float,         1.0f,        false, 13},
    { 50,  19, "PhaserRate",         B::Float,         0.3849f,     false, 10},
    { 52,  20, "PhaserDepth",        B::Float,         0.4899f,     false, 10},
    { 53,  21, "PhaserFeed",         B::Float,         0.51f,       false, 10},
    { 51,  22, "PhaserStages",       B::Float,         1.0f,        false, 10},
    { 55,  23, "PhaserMix",          B::Float,         1.0f,        false, 10},
    { 54,  24, "PhaserWidth",        B::Float,         0.7776f,     false, 10},
    {119,  25, "PhaserRelease",      B::Float,         0.01f,       false, 10},
    {120,  26, "PhaserAttack",       B::Float,         0.0f,        false, 10},
    { 93,  29, "PhaserSmoothA",      B::Float,         0.0f,        false,  0},
    { 94,  31, "PhaserSmoothB",      B::Float,         0.2298f,     false,  0},
    { 56,  36, "ChorusRate",         B::Float,         0.19f,       false, 11},
    { 57,  37, "ChorusDepth",        B::Float,         0.4994f,     false, 11},
    { 60,  38, "ChorusMix",          B::Float,         0.4299f,     false, 11},
    { 59,  39, "ChorusWidth",        B::Float,         0.2316f,     false, 11},
    { 58,  40, "ChorusFeed",         B::Float,         0.4998f,     false, 11},
    {121,  41, "ChorusRelease",      B::Float,         0.0f,        false, 11},
    {122,  42, "ChorusAttack",       B::Float,         0.0f,        false, 11},
    { 95,  45, "ChorusSmoothA",      B::Float,         0.0f,        false,  0},
    { 96,  47, "ChorusSmoothB",      B::Float,         0.0f,        false,  0},
    { 61,  52, "DelayLeft",          B::Float,         0.7037f,     false, 12},
    { 62,  53, "DelayFeed",          B::Float,         0.2588f,     false, 12},
    { 63,  54, "DelayDiff",          B::Float,         0.4881f,     false, 12},
    { 66,  55, "DelayMix",           B::Float,         0.4199f,     false, 12},
    { 64,  56, "DelayWidth",         B::Float,         1.0f,        false, 12},
    {123,  57, "DelayRelease",       B::Float,         1.0f,        false, 12},
    {124,  58, "DelayAttack",        B::Float,         0.0f,        false, 12},
    { 65,  59, "DelayDryLev",        B::Float,         1.0f,        false, 12},
    { 97,  62, "DelaySmoothA",       B::Float,         0.0f,        false,  0},
    { 98,  64, "DelaySmoothB",       B::Float,         0.0f,        false,  0},
    { 40,  69, "CrushBit",           B::Float,         0.155f,      false,  8},
    { 41,  70, "CrushReduce",        B::Float,         0.5f,        false,  8},
    { 43,  71, "CrushMix",           B::Float,         1.0f,        false,  8},
    { 42,  72, "CrushDistort",       B::Float,         0.0f,        false,  8},
    {125,  73, "CrushRelease",       B::Float,         0.0f,        false,  8},
    {126,  74, "CrushAttack",        B::Float,         0.0f,        false,  8},
    { 89,  77, "CrushSmoothA",       B::Float,         0.0f,        false,  0},
    { 90,  79, "CrushSmoothB",       B::Float,         0.0f,        false,  0},
    { 30,  84, "TonalTune",          B::Float,         0.284248f,   false,  6},
    { 31,  85, "TonalFeed",          B::Float,         0.9096f,     false,  6},
    { 32,  86, "TonalWidth",         B::Float,         0.505f,      false,  6},
    { 35,  87, "TonalMix",           B::Float,         0.3899f,     false,  6},
    { 33,  88, "TonalHP",            B::Float,         0.1699f,     false,  6},
    {127,  89, "TonalRelease",       B::Float,         0.06f,       false,  6},
    {128,  90, "TonalAttack",        B::Float,         0.2897f,     false,  6},
    { 34,  91, "TonalLevel",         B::Float,         0.829943f,   false,  6},
    { 85,  94, "TonalSmoothA",       B::Float,         0.0f,        false,  0},
    { 86,  96, "TonalSmoothB",       B::Float,         0.0499f,     false,  0},
    { 36, 102, "StutterTempo",       B::Float,         0.666667f,   false,  7},
    { 39, 103, "StutterMix",         B::Float,         0.9989f,     false,  7},
    { 38, 104, "StutterDecay",       B::Float,         0.009999f,   false,  7},
    {129, 106, "StutterRelease",     B::Float,         0.0f,        false,  7},
    {130, 107, "StutterAttack",      B::Float,         0.0f,        false,  7},
    { 37, 108, "StutterAttack",      B::Float,         0.0f,        false,  7},
    { 87, 112, "StutterSmoothA",     B::Float,         0.0f,        false,  0},
    { 88, 114, "StutterSmoothB",     B::Float,         1.0f,        false,  0},

    // Loop, Reverse, Stretch, Vinyl, Scratch and Filter lanes, the global levels and the X-Loop lane
    {  9, 120, "LoopDir",            B::Float,         1.0f,        false,  1},
    {  7, 121, "LoopSize",           B::Float,         0.4797f,     false,  1},
    {  8, 122, "LoopxFade",          B::Float,         0.4998f,     false,  1},
    { 11, 123, "LoopMix",            B::Float,         1.0f,        false,  1},
    { 10, 124, "LoopDecay",          B::Float,         1.0f,        false,  1},
    {131, 125, "LoopRelease",        B::Float,         0.0f,        false,  1},
    {132, 126, "LoopAttack",         B::Float,         0.0f,        false,  1},
    { 75, 129, "LoopSmoothA",        B::Float,         0.0f,        false,  0},
    { 76, 131, "LoopSmoothB",        B::Float,         0.0f,        false,  0},
    { 18, 136, "ReversSize",         B::Float,         0.7299f,     false,  4},
    { 21, 137, "ReversMix",          B::Float,         1.0f,        false,  4},
    { 19, 138, "ReversXfade",        B::Float,         0.4894f,     false,  4},
    {133, 139, "ReverseRelease",     B::Float,         0.0f,        false,  4},
    {134, 140, "ReverseAttack",      B::Float,         0.0f,        false,  4},
    { 20, 141, "ReverseDecay",       B::Float,         1.0f,        false,  4},
    { 81, 144, "ReverseSmoothA",     B::Float,         0.0f,        false,  0},
    { 82, 146, "ReverseSmoothB",     B::Float,         0.0f,        false,  0},
    { 22, 151, "StretchSpeed",       B::Float,         0.5148f,     false,  2},
    { 25, 152, "StretchMix",         B::Float,         1.0f,        false,  2},
    { 23, 153, "StretchGrains",      B::Float,         0.199f,      false,  2},
    { 24, 154, "StretchFade",        B::Float,         0.4946f,     false,  2},
    {135, 155, "StretchRelease",     B::Float,         0.0f,        false,  2},
    {136, 156, "StretchAttack",      B::Float,         0.0f,        false,  2},
    { 77, 159, "StretchSmoothA",     B::Float,         0.0f,        false,  0},
    { 78, 161, "StretchSmoothB",     B::Float,         0.0f,        false,  0},
    { 26, 166, "VinylSpeed",         B::Float,         0.3998f,     false,  5},
    { 29, 167, "StopMix",            B::Float,         1.0f,        false,  5},
    { 27, 168, "VinylSize",          B::Float,         0.2796f,     false,  5},
    {137, 169, "StopRelease",        B::Float,         0.0f,        false,  5},
    {138, 170, "StopAttack",         B::Float,         0.005f,      false,  5},
    { 28, 171, "VinylSlope",         B::Float,         0.685f,      false,  5},
    { 83, 174, "VinylSmoothA",       B::Float,         0.04f,       false,  0},
    { 84, 176, "VinylSmoothB",       B::Float,         0.1296f,     false,  0},
    { 13, 181, "ScratchFWD",         B::Float,         0.2498f,     false,  3},
    { 17, 182, "ScratchMix",         B::Float,         1.0f,        false,  3},
    { 12, 183, "ScratchSize",        B::Float,         0.7f,        false,  3},
    { 16, 184, "ScratchBwdSlope",    B::Float,         0.6897f,     false,  3},
    { 15, 185, "ScratchBWD",         B::Float,         0.3349f,     false,  3},
    { 14, 186, "ScratchFwdSlope",    B::Float,         0.6336f,     false,  3},
    {139, 187, "ScratchRelease",     B::Float,         0.0f,        false,  3},
    {140, 188, "ScratchAttack",      B::Float,         0.0f,        false,  3},
    { 79, 191, "ScratchSmoothA",     B::Float,         0.02f,       false,  0},
    { 80, 193, "ScratchSmoothB",     B::Float,         0.0f,        false,  0},
    { 45, 198, "FilterReso",         B::Float,         0.6393f,     false,  9},
    { 44, 199, "FilterCutoff",       B::Float,         0.0f,        false,  9},
    { 49, 200, "FilterMix",          B::Float,         1.0f,        false,  9},
    { 47, 201, "FilterAttack",       B::Float,         0.0f,        false,  9},
    { 48, 202, "FilterDecay",        B::Float,         0.6448f,     false,  9},
    { 46, 203, "FilterPeak",         B::Float,         0.35f,       false,  9},
    {141, 207, "FilterRelease",      B::Float,         0.0f,        false,  9},
    {142, 208, "FilterAttack",       B::Float,         0.0f,        false,  9},
    { 91, 211, "FilterSmoothA",      B::Float,         0.0f,        false,  0},
    { 92, 213, "FilterSmoothB",      B::Float,         0.1296f,     false,  0},
    {  1, 216, "masterlevel",        B::Float,         0.50475f,    false,  0},
    {116, 246, "Swing",              B::Float,         0.0f,        false,  0},
    {  2, 225, "XloopSize",          B::Float,         0.5197f,     false, 14},
    {  6, 226, "XloopMix",           B::Float,         1.0f,        false, 14},
    {  3, 227, "XloopEnvelope",      B::Float,         1.0f,        false, 14},
    {  4, 228, "XloopSizechng",      B::Float,         0.8247f,     false, 14},
    {143, 229, "XloopRelease",       B::Float,         0.01f,       false, 14},
    {144, 230, "XloopAttack",        B::Float,         0.0f,        false, 14},
    {  5, 231, "XloopPitchChng",     B::Float,         0.5f,        false, 14},
    { 73, 235, "XloopSmoothA",       B::Float,         0.0f,        false,  0},
    { 74, 236, "XloopSmoothB",       B::Float,         0.0f,        false,  0},
    {101, 245, "GlobalWet",          B::Float,         1.0f,        false,  0}, // reset before a whole preset

    // Lane switches, random buttons (never stored), lane and global switches, destination lists
    {115,   2, "Bypass Reverb",      B::Float,         0.5f,        true,   0},
    {337,  -1, "rnd c c c c c c  ",  B::Float,         0.0f,        true,   0},
    {339,  -1, "rnd c c c c c c  ",  B::Float,         0.0f,        true,   0},
    {112,  18, "Bypass Phaser",      B::Float,         0.5f,        true,   0},
    {343,  -1, "rnd c c c c c c",    B::Float,         0.0f,        true,   0},
    {345,  -1, "rnd c c c c c c  ",  B::Float,         0.0f,        true,   0},
    {113,  35, "Bypass Chorus",      B::Float,         0.5f,        true,   0},
    {349,  -1, "rnd c c c c c c  ",  B::Float,         0.0f,        true,   0},
    {351,  -1, "rnd c c c c c c  ",  B::Float,         0.0f,        true,   0},
    {114,  51, "Bypass Delay",       B::Float,         0.5f,        true,   0},
    {355,  -1, "rnd c c c c c c  ",  B::Float,         0.0f,        true,   0},
    {357,  -1, "rnd c c c c c c  ",  B::Float,         0.0f,        true,   0},
    {110,  68, "Bypass Crush",       B::Float,         0.5f,        true,   0},
    {361,  -1, "rnd c c c c c c",    B::Float,         0.0f,        true,   0},
    {363,  -1, "rnd c c c c c c  ",  B::Float,         0.0f,        true,   0},
    {108,  83, "Bypass Tonaldela ",  B::Float,         0.5f,        true,   0},
    {367,  -1, "rnd c c c c",        B::Float,         0.0f,        true,   0},
    {369,  -1, "rnd c c c c c",      B::Float,         0.0f,        true,   0},
    {109, 100, "Bypass Stutter",     B::Float,         0.5f,        true,   0},
    {373, 109, "initstutter",        B::Float,         0.0f,        true,   7},
    {374,  -1, "rnd c c c c c",      B::Float,         0.0f,        true,   0},
    {376,  -1, "rnd c c c c c c",    B::Float,         0.0f,        true,   0},
    {103, 119, "Bypass Loop",        B::Float,         0.5f,        true,   0},
    {380,  -1, "rnd c",              B::Float,         0.0f,        true,   0},
    {382,  -1, "rnd c c",            B::Float,         0.0f,        true,   0},
    {105, 135, "Bypass Reverse",     B::Float,         0.5f,        true,   0},
    {386,  -1, "rnd c c c",          B::Float,         0.0f,        true,   0},
    {388,  -1, "rnd c c c c",        B::Float,         0.0f,        true,   0},
    {106, 150, "Bypass Stretch",     B::Float,         0.5f,        true,   0},
    {392,  -1, "rnd c c c",          B::Float,         0.0f,        true,   0},
    {394,  -1, "rnd c c c c",        B::Float,         0.0f,        true,   0},
    {395, 240, "StretchSnap",        B::Float,         0.0f,        true,   2},
    {107, 165, "Bypass Vinyl",       B::Float,         0.5f,        true,   0},
    {399,  -1, "rnd c c c c",        B::Float,         0.0f,        true,   0},
    {401,  -1, "rnd c c c c c",      B::Float,         0.0f,        true,   0},
    {104, 180, "Bypass Scratchlo ",  B::Float,         0.5f,        true,   0},
    {405,  -1, "rnd c c",            B::Float,         0.0f,        true,   0},
    {407,  -1, "rnd c c c",          B::Float,         0.0f,        true,   0},
    {111, 197, "Bypass Filter",      B::Float,         0.5f,        true,   0},
    {411, 206, "env mode",           B::Float,         0.0f,        true,   9},
    {412,  -1, "rnd c c c c c",      B::Float,         0.0f,        true,   0},
    {414,  -1, "rnd c c c c c c",    B::Float,         0.0f,        true,   0},
    {417, 218, "rstMidi",            B::Float,         0.5f,        true,   0},
    {418, 220, "Bypass",             B::Float,         0.5f,        true,   0},
    {420, 243, "powerlaw",           B::Float,         0.0f,        true,   0}, // reset before a whole preset
    {421, 244, "retrigger",          B::Float,         0.5f,        true,   0}, // reset before a whole preset
    {102, 224, "Bypass X Loop",      B::Float,         0.5f,        true,   0},
    {425,  -1, "rnd",                B::Float,         0.0f,        true,   0},
    {427,  -1, "rnd c",              B::Float,         0.0f,        true,   0},
    {433,  -1, "Chaos",              B::Float,         0.0f,        true,   0},
    {434,  11, "List",               B::Float,         0.8333333f,  false,  0},
    {435,  13, "List c",             B::Float,         0.0f,        false,  0},
    {436,  28, "List",               B::Float,         0.0f,        false,  0},
    {437,  30, "List c",             B::Float,         0.0f,        false,  0},
    {438,  44, "List",               B::Float,         0.0f,        false,  0},
    {439,  46, "List c",             B::Float,         0.0f,        false,  0},
    {440,  61, "List",               B::Float,         0.0f,        false,  0},
    {441,  63, "List c",             B::Float,         0.0f,        false,  0},
    {442,  76, "List",               B::Float,         0.0f,        false,  0},
    {443,  78, "List c",             B::Float,         0.0f,        false,  0},
    {444,  93, "List",               B::Float,         0.0f,        false,  0},
    {445,  95, "List c",             B::Float,         0.0f,        false,  0},
    {446, 111, "List",               B::Float,         0.0f,        false,  0},
    {447, 113, "List c",             B::Float,         0.0f,        false,  0},
    {448, 128, "List",               B::Float,         0.0f,        false,  0},
    {449, 130, "List c",             B::Float,         0.0f,        false,  0},
    {450, 143, "List",               B::Float,         0.8f,        false,  0},
    {451, 145, "List c",             B::Float,         0.0f,        false,  0},
    {452, 158, "List",               B::Float,         0.0f,        false,  0},
    {453, 160, "List c",             B::Float,         0.0f,        false,  0},
    {454, 173, "List",               B::Float,         0.0f,        false,  0},
    {455, 175, "List c",             B::Float,         0.0f,        false,  0},
    {456, 190, "List",               B::Float,         0.2857143f,  false,  0},
    {457, 192, "List c",             B::Float,         0.0f,        false,  0},
    {458, 210, "List",               B::Float,         0.0f,        false,  0},
    {459, 212, "List c",             B::Float,         0.0f,        false,  0},
    {460, 233, "List",               B::Float,         0.71428573f, false,  0},
    {461, 234, "List",               B::Float,         0.14285715f, false,  0},

    // Sub-page and mode switches, the filter-type selector, the pattern octave
    {463,  16, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Reverb
    {464,  33, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Phaser
    {465,  49, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Chorus
    {466,  66, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Delay
    {467,  81, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Crush
    {468,  98, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Tonal-Delay
    {469, 116, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Stutter
    {471, 133, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Loop
    {472, 148, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Reverse
    {473, 163, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Stretch
    {474, 242, "Switch",             B::SwitchBlock,   0.0f,        false,  5}, // switch block, Vinyl mode
    {475, 178, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Vinyl
    {476, 195, "Switch c",           B::SwitchBlock,   0.5f,        false,  0}, // switch block, Scratch
    {477, 204, "classicfiltertyp ",  B::SelectorBlock, 0.75f,       false,  9}, // selector block, Filter
    {478, 215, "Switch c",           B::SwitchBlock,   0.0f,        false,  0}, // switch block, Filter
    {479, 205, "vms",                B::SwitchBlock,   0.0f,        false,  9}, // switch block, Filter vowel mode
    {480, 222, "PatternOctave",      B::SwitchBlock,   0.5f,        false,  0}, // switch block
    {481, 238, "Switch",             B::SwitchBlock,   0.5f,        false,  0}, // switch block, X-Loop

    // Mouse areas, zone lanes and step tables: bound to objects that store their own chunk
    {500, 117, "MouseArea",          B::MouseArea,     0.0f,        false,  0}, // mouse area
    {501, 217, "Tempo",              B::MouseArea,     0.0f,        false,  0}, // mouse area
    {  0, 221, "PatternKeys",        B::MouseArea,     0.0f,        false,  0}, // mouse area
    {506,   1, "reverb",             B::ZoneContainer, 0.0f,        false,  0}, // zone container (Reverb lane)
    {507,  17, "phaser",             B::ZoneContainer, 0.0f,        false,  0}, // zone container (Phaser lane)
    {508,  34, "chorus",             B::ZoneContainer, 0.0f,        false,  0}, // zone container (Chorus lane)
    {509,  50, "delay",              B::ZoneContainer, 0.0f,        false,  0}, // zone container (Delay lane)
    {510,  67, "crush",              B::ZoneContainer, 0.0f,        false,  0}, // zone container (Crush lane)
    {511,  82, "tonal",              B::ZoneContainer, 0.0f,        false,  0}, // zone container (Tonal-Delay lane)
    {512,  99, "stutter",            B::ZoneContainer, 0.0f,        false,  0}, // zone container (Stutter lane)
    {513, 118, "loop",               B::ZoneContainer, 0.0f,        false,  0}, // zone container (Loop lane)
    {514, 134, "reverse",            B::ZoneContainer, 0.0f,        false,  0}, // zone container (Reverse lane)
    {515, 149, "stretch",            B::ZoneContainer, 0.0f,        false,  0}, // zone container (Stretch lane)
    {516, 164, "stop",               B::ZoneContainer, 0.0f,        false,  0}, // zone container (Vinyl lane)
    {517, 179, "scratch",            B::ZoneContainer, 0.0f,        false,  0}, // zone container (Scratch lane)
    {518, 196, "filter",             B::ZoneContainer, 0.0f,        false,  0}, // zone container (Filter lane)
    {519, 219, "loopbar",            B::ZoneContainer, 0.0f,        false,  0}, // zone container (loop-bar lane)
    {520, 223, "xloop",              B::ZoneContainer, 0.0f,        false,  0}, // zone container (X-Loop lane)
    {521,  10, "LOOPER",             B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Reverb, first)
    {522,  15, "LOOPER c",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Reverb, second)
    {523,  27, "LOOPER",             B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Phaser, first)
    {524,  32, "LOOPER c",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Phaser, second)
    {525,  43, "LOOPER",             B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Chorus, first)
    {526,  48, "LOOPER c",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Chorus, second)
    {527,  60, "LOOPER",             B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Delay, first)
    {528,  65, "LOOPER c",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Delay, second)
    {529,  75, "stretcha",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Crush, first)
    {530,  80, "stretchb",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Crush, second)
    {531,  92, "stretcha",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Tonal-Delay, first)
    {532,  97, "stretchb",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Tonal-Delay, second)
    {533, 101, "EventTableXY",       B::StepTable,     0.0f,        false,  7}, // step table 8 (Stutter repeat levels)
    {534, 105, "EventTableXY c",     B::StepTable,     0.0f,        false,  7}, // step table 8 (Stutter repeat pan)
    {535, 110, "stretcha",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Stutter, first)
    {536, 115, "stretchb",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Stutter, second)
    {537, 127, "LOOPER",             B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Loop, first)
    {538, 132, "LOOPER c",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Loop, second)
    {539, 142, "stretcha",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Reverse, first)
    {540, 147, "stretchb",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Reverse, second)
    {541, 157, "stretcha",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Stretch, first)
    {542, 162, "stretchb",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Stretch, second)
    {543, 172, "stretcha",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Vinyl, first)
    {544, 177, "stretchb",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Vinyl, second)
    {545, 189, "stretcha",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Scratch, first)
    {546, 194, "stretchb",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Scratch, second)
    {547, 209, "stretcha",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Filter, first)
    {548, 214, "stretchb",           B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (Filter, second)
    {549, 232, "xloop",              B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (X-Loop, first)
    {550, 237, "xloop c",            B::StepTable,     0.0f,        false,  0}, // step table 32 x 12 (X-Loop, second)
}};

// powerlaw, retrigger, GlobalWet: a whole preset that lacks them leaves them at these values.
const std::array<KxResetRow, 3> KxParameterTable::resetRows = {{
    {420, 0.0f, 0},
    {421, 1.0f, 0},
    {101, 1.0f, 0},
}};

// Position 0 is the whole preset; the effect pages follow in the editor's page order.
const std::array<KxLayerRow, KxParameterTable::kLayerCount> KxParameterTable::layerRows = {{
    {"Presets", 0, true},
    {"X-Loop", 14, false},
    {"Loop", 1, false},
    {"ScratchLoop", 3, false},
    {"Reverse", 4, false},
    {"Stretch", 2, false},
    {"Vinyl", 5, false},
    {"Tonal-Delay", 6, false},
    {"Stutter", 7, false},
    {"Crush", 8, false},
    {"Filter", 9, false},
    {"Phaser", 10, false},
    {"Chorus", 11, false},
    {"Delay", 12, false},
    {"Reverb", 13, false},
}};

// Answers from a direct-address table instead of searching rows, so after the first call the cost
// is one range test and one array read whatever the identifier. The result is a position in rows,
// not a snapId or a host index, and it follows the order of the initializer: 67 gives 0 because
// ReverbRoom is the first row, 0 gives 228 because PatternKeys comes late among the mouse areas,
// and 550 gives 273, the last row. Moving a row therefore changes the answers for it and for the
// rows it passes, so a position should not be kept as a lasting identifier.
int KxParameterTable::rowOfParamId(int paramId)
{
    // The lambda runs once, when control first reaches this declaration. The language makes that
    // initialization thread-safe: callers arriving together wait until one of them has finished
    // the table, then share it. That first call does the whole fill, so an early call during
    // set-up spares later callers both the work and the wait. Building it here also avoids a
    // start-up order problem. The initializers of rows are constants, so rows is complete before
    // dynamic initialization begins, and even a call from another global's constructor indexes
    // real data.
    static const auto index = [] {
        // Sized by the highest identifier rather than by the number of rows, because the
        // identifier itself is the subscript: 550 + 1 gives 551 slots, valid from 0 to 550, for
        // 274 rows. The unused slots are the price of a lookup without a search. A short is wide
        // enough because the slots hold row positions, at most 273, and being signed it can also
        // hold the -1 marker. A row with an identifier above 550 requires kHighestParamId to be
        // raised with it, which enlarges this array and moves the range test below at the same
        // time.
        std::array<short, kHighestParamId + 1> positions;
        // The array is declared without an initializer, so its elements hold indeterminate values
        // until this runs. It has to come before the loop, which writes only the slots whose
        // identifiers occur in rows. Gaps such as 145 to 336, 462, 470 and 502 to 505 keep the -1
        // set here. Zero could not mark a gap, because 0 is a real position, that of ReverbRoom.
        positions.fill(-1);
        // Inverts the table: the row at position i writes i into the slot named by its paramId, so
        // i = 0 puts 0 into slot 67 and i = 1 puts 1 into slot 69. The subscript is unchecked, so
        // each paramId must lie within 0 to kHighestParamId. Identifiers must also be unique,
        // since a repeated one would keep just the later position. kRecordCount has to match the
        // initializer too: a count set too high adds zero-filled rows at the end, whose paramId of
        // 0 would replace position 228 of PatternKeys with their own.
        for (std::size_t i = 0; i < rows.size(); ++i)
            positions[static_cast<std::size_t>(rows[i].paramId)] = static_cast<short>(i);
        // The finished array becomes the value of the const static, and nothing writes to it
        // afterwards. Concurrent lookups therefore need no lock of their own once initialization
        // is done. This also means the index is a one-time picture of rows, which is sound because
        // rows is const as well.
        return positions;
    }();
    // Both limits are tested while paramId is still a signed int. After the conversion to
    // std::size_t below, a value such as -1 would turn into a huge subscript instead of a
    // recognizable negative. The upper test uses the same constant that sizes the array, so 550
    // passes and reads the last slot while 551 is turned away. The test follows the static, so a
    // first call with an out-of-range identifier still builds the index before returning -1.
    if (paramId < 0 || paramId > kHighestParamId)
        return -1;
    // An identifier inside the range can still have no row: 470 passes the test above and gets the
    // -1 left by the fill. Callers thus see one failure value for both cases and must test for it
    // before subscripting rows, where a converted -1 would be far out of bounds. Widening from
    // short to int keeps the sign, so the marker arrives as -1 and positions arrive unchanged.
    return index[static_cast<std::size_t>(paramId)];
}
