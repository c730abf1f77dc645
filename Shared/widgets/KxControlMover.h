// A group of controls moved by one common offset (scaled per axis) and shown
// or hidden together. Base positions are taken when a control joins: relative
// to its view container when it has one, else absolute.
#pragma once

#include <cstdint>
#include <vector>

class KxControl;

class KxControlMover {
public:
    struct Entry {
        KxControl* control;
        std::int64_t baseX;
        std::int64_t baseY;
        bool active;
    };

    // All: [main thread]
    void addControl(KxControl* c);
    void setOffset(int x, int y);
    // Moves every control when (x, y) changed; vis >= 0 also sets visibility
    // (0 hides, above 0 shows), a negative vis leaves it alone.
    void checkUpdate(float x, float y, float vis);
    // vis > 0 shows every control, vis <= 0 hides them.
    void checkUpdateVisiblityOnly(float vis);
    // Moves and redraws every control again at the same offset.
    void forceUpdate();

    float lastX = 0.0f;
    float lastY = 0.0f;
    float visibility = 1.0f;
    std::vector<Entry> entries;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::int32_t markFrameDirty = 0;
};
