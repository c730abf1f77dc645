#include "KxLaneControls.h"

using L = KxLane;

// X-Loop's row weighs 1.001 so that a click on it still gives a sum above 1. X-Loop merges
// its Mix last and Phaser its Depth last; every other lane merges in destination order.
const std::array<KxLaneControlRow, KxLaneTable::kLaneCount> KxLaneControls::rows = {{
    {L::XLoop, 481, 424, 426, 428, 429, 5.0f, 5.0f, 1.001f, {2, 3, 4, 5, 1, 0}},
    {L::Loop, 471, 379, 381, 383, 384, 10.0f, 5.0f, 2.0f, {1, 2, 3, 4, 5, 0}},
    {L::Scratch, 476, 404, 406, 408, 409, 5.0f, 5.0f, 3.0f, {1, 2, 3, 4, 5, 6}},
    {L::Reverse, 472, 385, 387, 389, 390, 5.0f, 5.0f, 4.0f, {1, 2, 3, 4, 0, 0}},
    {L::Stretch, 473, 391, 393, 396, 397, 10.0f, 5.0f, 5.0f, {1, 2, 3, 4, 0, 0}},
    {L::Vinyl, 475, 398, 400, 402, 403, 5.0f, 5.0f, 6.0f, {1, 2, 3, 4, 0, 0}},
    {L::Tonal, 468, 366, 368, 370, 371, 12.0f, 12.0f, 7.0f, {1, 2, 3, 4, 5, 6}},
    {L::Stutter, 469, 372, 375, 377, 378, 5.0f, 5.0f, 8.0f, {1, 2, 3, 4, 0, 0}},
    {L::Crush, 467, 360, 362, 364, 365, 5.0f, 5.0f, 9.0f, {1, 2, 3, 4, 0, 0}},
    {L::Filter, 478, 410, 413, 415, 416, 5.0f, 5.0f, 10.0f, {1, 2, 3, 4, 5, 6}},
    {L::Phaser, 464, 342, 344, 346, 347, 5.0f, 5.0f, 11.0f, {1, 2, 4, 5, 3, 0}},
    {L::Chorus, 465, 348, 350, 352, 353, 5.0f, 5.0f, 12.0f, {1, 2, 3, 4, 5, 0}},
    {L::Delay, 466, 354, 356, 358, 359, 5.0f, 5.0f, 13.0f, {1, 2, 3, 4, 5, 0}},
    {L::Reverb, 463, 336, 338, 340, 341, 5.0f, 5.0f, 14.0f, {1, 2, 3, 4, 5, 0}},
}};
