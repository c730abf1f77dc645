// Coverage maps for the alpha renderer's stamps: the round dot of the animated
// brush view and a sheet of sub-pixel shifted 7 x 7 dots for the ring stamp.
#pragma once

// 14 x 14 coverages of a round dot, row after row; every row is symmetric.
extern const unsigned char s_AlphaMap[14 * 14];

// [any thread] A sub-pixel sheet of size 7 (10 x 10 maps, rows 70 bytes apart):
// the map of phases (fx, fy) holds the area that a disc of radius 3 centred
// fx / 10 and fy / 10 of a pixel right of and below the map's centre cell
// covers in each cell. Made on the first call; lives as long as the process.
const unsigned char* kxAlphaDotSheet7x7();
