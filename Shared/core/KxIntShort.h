// A pair of signed 16-bit values in one 32-bit word, the first in the low half.
// The plug-in's MIDI learn links store {parameter, sub-index} in it and the
// on-screen keyboards' note-on requests {key, velocity}; both keep this layout
// because lists of it are stored and handed between threads as plain words.
#pragma once

#include <cstdint>

struct intshort
{
    short parameter; // a learn link's parameter; a note request's key
    short subIndex;  // a learn link's sub-index; a note request's velocity
};

static_assert(sizeof(intshort) == sizeof(std::int32_t), "two 16-bit values in one word");
