// Builds the editor's window from layout tables: each KxControlSpec row becomes its
// widget, built with the mechanics every control shares (the editor as listener, the
// frame's registry, the visible-key mask and key, the float of the plug-in object it
// shows), run after run in the window's build order, so that later runs lie above
// earlier ones. Children of the about screen are kept aside and attached once every
// control exists.
// Everything here runs on the main (GUI) thread, inside the editor's open.
#pragma once

#include "KxControlSpec.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

class CBitmap;
struct CColor;
class CControlListener;
class CFontDesc;
class KxControl;
class KxFrame;
class KxUniClient;
class KxViewContainer;

class KxEditorBuilder
{
public:
    // The 24 colours every layout picks its controls' colours from (entries 1..24).
    static const CColor& palette(int entry);
    static constexpr int kPaletteSize = 24;

    // mask: the editor's four mask words; about: the about screen (may be null: its
    // children are then dropped with the frame).
    KxEditorBuilder(KxFrame& frame, CControlListener& listener, KxUniClient& client, std::uint32_t* mask,
                    KxViewContainer* about);

    // Builds every row of every layout, run by run, layouts and rows in order within a run.
    void build(std::span<const std::span<const KxControlSpec>> layouts);
    // Adds the about screen's children to it, in the order they were built, each at its
    // own rectangle's corner taken relative to the screen.
    void attachAboutChildren();
    // Adds the controls that lie above all others to the frame, in the order they were built.
    void attachTopLayer();

    // Controls built, by tag.
    const std::map<int, KxControl*>& controls() const { return built; }
    // Controls that receive the MIDI-learn context menu, in build order.
    const std::vector<KxControl*>& learnables() const { return learnable; }

    // Called before each run is built: controls that are not rows of a layout (the learn
    // context menu, the preset menus) take their place in the build order here.
    std::function<void(KxBuildRun)> beforeRun;

    // One control of a row (not yet attached anywhere).
    KxControl* make(const KxControlSpec& row);

private:
    KxControl* makeButton(const KxControlSpec& row);
    KxControl* makeOptionMenu(const KxControlSpec& row);
    // The lane block's and page frame's own kinds (KxEditorBuilderSteps.cpp).
    KxControl* makeZoneView(const KxControlSpec& row);
    KxControl* makeTableView(const KxControlSpec& row);
    KxControl* makeListMenu(const KxControlSpec& row);
    // The object of the parameter record with this tag; null when it has none.
    template <class T>
    T* recordObject(int tag) const;
    CBitmap* bitmap(int id) const;
    float* bound(const KxControlSpec& row) const;

    KxFrame& frame;
    CControlListener& listener;
    KxUniClient& client;
    std::uint32_t* mask;
    KxViewContainer* about;
    std::map<int, KxControl*> built;
    std::vector<KxControl*> learnable;
    std::vector<std::pair<KxControl*, KxSpecRect>> aboutChildren;
    std::vector<KxControl*> topLayer;
};
