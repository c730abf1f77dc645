// A step-table editor on its own frame over a plain table, with an opaque
// palette so that drawn pixels can be told apart, and a context to draw into;
// a listener that logs reported values and an undo plug-in for the step editors.
#pragma once

#include "CDrawContext.h"
#include "KxFrame.h"
#include "KxSystemInfo.h"
#include "KxTable.h"
#include "KxTableView.h"
#include "KxUndoManager.h"
#include "KxUndoTestPlugin.h"

#include <memory>
#include <vector>

namespace kxtest {

const CColor kTvBackground{200, 200, 200, 255};
const CColor kTvBar{30, 60, 200, 255};
const CColor kTvGrid{0, 140, 0, 255};
const CColor kTvMarker{220, 30, 30, 255};
const CColor kTvConnector{250, 200, 0, 255};
const CColor kTvWhite{255, 255, 255, 255};

// Logs the values a control reports to its listener.
struct ListenerLog : CControlListener {
    void valueChanged(CControl* c) override { values.push_back(c->getValue()); }
    std::vector<float> values;
};

// The undo plug-in with a context and an undo manager, as the product's object has.
struct UndoPlugin : UndoTestPlugin {
    UndoPlugin() : info(1, nullptr, nullptr, &undo) { undo.setPluginBase(this); }
    KxSystemInfo* getSysInfo() override { return &info; }
    KxUndoManager undo;
    KxSystemInfo info;
};

struct TableViewRig {
    explicit TableViewRig(unsigned long steps = 32, unsigned flags = 0x20000, CRect rect = CRect(0, 0, 576, 51),
                          KxPluginBase* effect = nullptr)
        : info(1, nullptr, nullptr, nullptr), table(info, steps),
          frame(std::make_unique<KxFrame>(CRect(0, 0, 600, 120), nullptr, nullptr, nullptr, effect, nullptr)),
          context(600, 120) {
        table.flags.store(flags);
        view = new KxTableView(rect, nullptr, 7, frame.get(), false);
        view->setTable(&table);
        view->backgroundColor = kTvBackground;
        view->barColor = kTvBar;
        view->gridColor = kTvGrid;
        view->markerColor = kTvMarker;
        view->connectorColor = kTvConnector;
        clear();
    }
    ~TableViewRig() { frame.reset(); }

    void clear() {
        context.setFillColor(kTvWhite);
        context.fillRect(CRect(0, 0, 600, 120));
    }
    void setAll(float relative) {
        for (unsigned long i = 0; i < table.size; ++i) table.setValueRelative(i, relative);
    }
    void draw() {
        clear();
        view->draw(&context);
    }
    CColor at(int x, int y) { return context.getPoint(CPoint(x, y)); }
    // Columns of row y, from x0 to x1 - 1, that carry colour c.
    int countInRow(int y, int x0, int x1, CColor c) {
        int n = 0;
        for (int x = x0; x < x1; ++x) n += at(x, y) == c ? 1 : 0;
        return n;
    }

    KxSystemInfo info;
    KxTable table;
    std::unique_ptr<KxFrame> frame;
    KxTableView* view = nullptr; // owned by the frame
    CDrawContext context;
};

} // namespace kxtest
