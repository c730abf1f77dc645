// Pieces for driving the library's controls through a frame: a listener that
// records what reaches it, a menu stand-in that records how it was shown,
// synthetic strips whose frames are solid distinct colours (so a drawn frame
// is named by its colour), and a frame on the test clock.
#pragma once

#include "CControl.h"
#include "CFRunLoop.h"
#include "KxControl.h"
#include "KxDrawingFixtures.h"
#include "KxFrame.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

// Records every report, with the control's kit value at that moment and,
// when set, the float it watches (a knob's touch flag).
class RecordingListener : public CControlListener {
public:
    void valueChanged(CControl* control) override {
        values.push_back(control->getValue());
        events.push_back("changed");
        if (watched != nullptr) watchedAtReport.push_back(*watched);
        if (onChange) onChange(control);
    }
    void controlBeginEdit(CControl*) override { events.push_back("begin"); }
    void controlEndEdit(CControl*) override { events.push_back("end"); }
    int count(const std::string& what) const {
        int n = 0;
        for (const auto& e : events) n += e == what ? 1 : 0;
        return n;
    }
    void clear() {
        values.clear();
        events.clear();
        watchedAtReport.clear();
    }
    std::vector<float> values;
    std::vector<std::string> events;
    float* watched = nullptr;
    std::vector<float> watchedAtReport;
    std::function<void(CControl*)> onChange;
};

// A context menu that records how it was shown.
class MenuRecorder : public KxControl {
public:
    explicit MenuRecorder(KxFrame* frame) : KxControl(CRect(0, 0, 20, 20), nullptr, 0, frame) {}
    void showModal(KxModalMode m, CPoint* where, long id, CRect* area, bool left) override {
        ++shown;
        mode = m;
        hadPoint = where != nullptr;
        if (where != nullptr) point = *where;
        shownId = id;
        if (area != nullptr) shownArea = *area;
        placeLeft = left;
    }
    void setAdditionalID(long id) override { additionalId = id; }
    void setAdditionalIDOffset(long offset) override { additionalOffset = offset; }
    int shown = 0;
    KxModalMode mode = kModalNone;
    bool hadPoint = false;
    CPoint point;
    long shownId = -12345;
    CRect shownArea;
    bool placeLeft = false;
    long additionalId = -12345;
    long additionalOffset = -12345;
};

// The colour of strip frame i: distinct for i up to 255, never transparent.
inline CColor stripColour(int i) {
    return CColor{static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                  static_cast<unsigned char>((i * 37) & 0xFF), 255};
}

// count frames of width x height, stacked (or side by side), frame i solid stripColour(i).
inline std::unique_ptr<CBitmap, void (*)(CBitmap*)> stripBitmap(int count, long width, long height,
                                                                bool sideBySide = false) {
    std::vector<Block> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back({sideBySide ? CRect(i * width, 0, (i + 1) * width, height)
                                     : CRect(0, i * height, width, (i + 1) * height),
                          stripColour(i)});
    return sideBySide ? blockBitmap(count * width, height, blocks) : blockBitmap(width, count * height, blocks);
}

// The strip frame whose colour c is, or -1.
inline int stripFrameOf(const CColor& c, int count = 256) {
    for (int i = 0; i < count; ++i)
        if (stripColour(i) == c) return i;
    return -1;
}

inline std::unique_ptr<KxFrame> frameOf(int w = 200, int h = 200, KxPluginBase* effect = nullptr,
                                        KxEditorBase* editor = nullptr) {
    return std::make_unique<KxFrame>(CRect(0, 0, w, h), nullptr, editor, nullptr, effect, nullptr);
}

// The back buffer's pixel at p after everything pending has been drawn.
inline CColor shownAt(KxFrame& frame, CPoint p) {
    frame.updateWindow();
    return frame.getBackBuffer()->getPoint(p);
}

} // namespace kxtest

#include "KxSystemInfo.h"
#include "KxUndoManager.h"
#include "KxUndoTestPlugin.h"

namespace kxtest {

// The undo plug-in with a context and an undo manager, as the product's
// object has: controls with an undo mode open their steps here.
class UndoPluginWithManager : public UndoTestPlugin {
public:
    explicit UndoPluginWithManager(audioMasterCallback host = nullptr)
        : UndoTestPlugin(host), info(1, nullptr, nullptr, &undo) {
        undo.setPluginBase(this);
    }
    KxSystemInfo* getSysInfo() override { return &info; }
    size_t steps() const { return undo.entries.size(); }
    KxUndoManager undo;
    KxSystemInfo info;
};

} // namespace kxtest
