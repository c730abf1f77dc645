// The scroll controls a sample view owns besides its picture: the horizontal
// bar, the vertical bar, the pad and a caller's extra child. The view keeps
// them as its own fields; this is how both sample views draw, update,
// hit-test and free them. Main (GUI) thread only.
#pragma once

#include "KxControl.h"

#include <array>

class KxScrollbarX;
class KxScrollbarY;
class KxScrollXY;

struct KxScrollChildren {
    KxScrollbarX* horizontal;
    KxScrollbarY* vertical;
    KxScrollXY* pad;
    KxControl* extra;

    // [main thread] Draws the visible ones, in the order bars, pad, extra child.
    void draw(CDrawContext* context) const;
    // [main thread] Gives each its per-tick update, in the same order.
    void update(CDrawContext* context) const;
    // [main thread] The child a press at where lands on, or null. The pad lies
    // over the ends of both bars where it meets them, so it is asked first.
    KxControl* hit(const CPoint& where, long buttons) const;
    // [main thread] Deletes the four (the owner's destructor).
    void destroy() const;

private:
    // The four in drawing order, null where one does not exist.
    std::array<KxControl*, 4> inOrder() const;
};
