// The editor's pictures as data: every image file the editor loads, by id, with
// the size its controls rely on. One table serves the skin generator (which draws
// each file at this size), the editor's bitmap table (which loads them by name)
// and the tests (which check the files against it).
#pragma once

#include <array>

struct KxBitmapSpec
{
    int id;            // 1000 + slot index
    const char* name;  // file name exactly as the bundle stores it
    int width;         // as wide as the widest control that draws it (menu rows: less the caret)
    int frameHeight;   // one frame; frames are stacked vertically
    int frameCount;

    int height() const { return frameHeight * frameCount; }

    static constexpr int kFirstId = 1000;
    static constexpr int kLastId = 1188;
    static constexpr int kReservedId = 1171; // its slot never holds a picture
    static constexpr int kSlotCount = kLastId - kFirstId + 1;
    static constexpr int kPictureCount = kSlotCount - 1;
    // The picture rows of an option menu draw both the closed menu and the rows of its
    // open list, which is as wide as they are. They leave this many pixels of the closed
    // menu's right end to the picture under it, which shows the caret there that the
    // rows of the open list must not repeat.
    static constexpr int kMenuCaretWidth = 13;

    // Id order, the reserved id left out. [any thread]
    static const std::array<KxBitmapSpec, kPictureCount> rows;

    // The row of an id; null for the reserved id and ids outside the table. [any thread]
    static const KxBitmapSpec* byId(int id);
};
