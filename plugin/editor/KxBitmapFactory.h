// The editor's pictures, shared by every editor of the process: the first editor
// that opens loads all of them, the last one that closes frees them. Slots are
// addressed by id (1000 + slot); the reserved id 1171 never holds a picture.
// Every operation: [main thread]; no lock, the host's GUI thread is the only caller.
#pragma once

#include "KxBitmapSpec.h"

class CBitmap;

class KxBitmapFactory
{
public:
    KxBitmapFactory() = delete;

    // Counts one more holder; the first one loads every picture by its file name from
    // the bundle's resources. A missing or undecodable file leaves a bitmap without
    // an image in its slot, unreported.
    static void addRef();
    // Counts one holder less; the last one destroys every picture and empties the
    // slots. A release without a holder changes nothing.
    static void remRef();
    // The picture of an id while loaded; null outside 1000..1188, for 1171 and while
    // nothing is loaded.
    static CBitmap* getBmp(int id);

    // The 189 slots, id order from 1000 (what a frame keeps as its bitmap table).
    static CBitmap** table();

    // Holders counted now.
    static int referenceCount();
};
