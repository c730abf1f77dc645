// A small editor for the fake effect's view, built on the kit: 400 x 300
// points, a dark background with a white outline and a line of text, a 4 x 4
// checker bitmap at (300, 200), and a pad at (20, 20)-(120, 80) that turns
// green on a left press, red on a right press (a Control click arrives as
// one), blue on a double click. Opened on the host's parent record, it draws
// and takes events through the host view.
#pragma once

#include "AEffGUIEditor.h"

namespace fakeaax {

class Editor : public AEffGUIEditor {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    Editor();
    ~Editor() override;
    // [main thread] A frame on the parent record, or nothing without one.
    bool open(void* parent, void* windowController) override;
    void close() override;
    bool isOpen() override { return frame != nullptr; }
};

} // namespace fakeaax
