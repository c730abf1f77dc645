// The scroll controls a sample view owns besides its picture: the horizontal
// bar, the vertical bar, the pad and a caller's extra child, in the order they
// are drawn, updated and hit-tested. Main (GUI) thread only.
#pragma once

#include "KxControl.h"

#include <vector>

// [main thread] Those of the four that exist, in that order.
inline std::vector<KxControl*> kxScrollChildren(KxControl* horizontal, KxControl* vertical, KxControl* pad,
                                                KxControl* extra)
{
    std::vector<KxControl*> list;
    for (KxControl* c : {horizontal, vertical, pad, extra})
        if (c != nullptr)
            list.push_back(c);
    return list;
}
