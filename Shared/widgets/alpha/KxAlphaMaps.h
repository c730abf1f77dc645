// Coverage maps for the alpha renderer's stamps: the round dot of the animated
// brush view (also the cable view's plug), a sheet of sub-pixel shifted 7 x 7
// dots for the ring stamp and the two dot sheets of the cable view.
#pragma once

#include <array>

// 14 x 14 coverages of a round dot, row after row; every row is symmetric.
extern const unsigned char s_AlphaMap[14 * 14];

// [any thread] A sub-pixel sheet of size 7 (10 x 10 maps, rows 70 bytes apart):
// the map of phases (fx, fy) holds the area that a disc of radius 3 centred
// fx / 10 and fy / 10 of a pixel right of and below the map's centre cell
// covers in each cell. Made on the first call; lives as long as the process.
const unsigned char* kxAlphaDotSheet7x7();

// [any thread] The cable view's dots, sub-pixel sheets of size 7 laid out as
// above: a disc 6 pixels across (the dark outer dot) and one 4 pixels across
// (the coloured core), whose centre lies 3 + fx / 9 pixels from the map's left
// edge and 3 + fy / 9 from its top edge. Made when the library is loaded;
// nothing may read them before main starts.
extern const std::array<unsigned char, 4900> s_AlphaMap3;
extern const std::array<unsigned char, 4900> s_AlphaMap2;
