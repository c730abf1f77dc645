// The envelope editor's layout, its mapping between positions and pixels, its
// children and the envelope files of its edit menu.
#include "KxFlexEnvelopeView.h"

#include "COffscreenContext.h"
#include "KxChunk.h"
#include "KxChunkFile.h"
#include "KxChunkableClass.h"
#include "KxDisplay.h"
#include "KxFileChooser.h"
#include "KxFlexEnvelope.h"
#include "KxFrame.h"
#include "KxMessageBox.h"
#include "KxOptionMenu.h"
#include "KxPluginBase.h"
#include "KxReplaceFile.h"
#include "KxSyncTypes.h"
#include "KxTruncate.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Menu entries count from 0 and the sync types used here from 1, so entry k stands for type k + 1.
constexpr int kSyncEntries = 24; // 1/1 .. 1/128P
// Positions shown across the unzoomed graph while there is no usable grid.
constexpr float kNoGridRange = 20000.0f;
constexpr const char* kEnvelopeExtension = "kxe";
// editAction switches on the index of the chosen entry, so this order has to match kLoad to
// kRandomSlope.
constexpr const char* kEditEntries[] = {"Load", "Save", "Sync to Speed", "mirror", "reverse", "random", "rnd slope"};

// The envelope body as a chunkable object, so that a file is written by the
// same two passes as every other chunk file.
class EnvelopeBody : public KxChunkableClass {
public:
    explicit EnvelopeBody(KxFlexEnvelope& e) : envelope(e) {}
    int read(KxChunk& chunk, bool) override { return envelope.loadfromchunk(chunk) ? kReadOk : kReadBadElement; }
    void write(KxChunk& chunk) override { envelope.savetochunk(chunk); }

private:
    // Only borrowed: the envelope has to outlive this wrapper, which loadFile and saveFile keep on
    // the stack for one call.
    KxFlexEnvelope& envelope;
};

// A dialog's answer that names no file.
bool noFile(const char* path) { return std::strcmp(path, "EMPTY") == 0 || std::strlen(path) < 2; }

// In a view too small for its margins the edges cross: with the side bar, a view from 0 to 50
// gives left 60 and right 46, which become 46 and 60.
CRect normalised(CRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

} // namespace

// Creates the child controls with this view as their listener, so their changes arrive in
// valueChanged, told apart by tag. The view owns them, and the destructor deletes them.
KxFlexEnvelopeView::KxFlexEnvelopeView(CRect& r, CControlListener* l, int t, KxFrame* f, bool)
    : KxControl(r, l, t, f, nullptr) {
    positionDisplay = new KxDisplay(CRect(), this, kPositionTag, frame);
    slopeDisplay = new KxDisplay(CRect(), this, kSlopeTag, frame);
    valueDisplay = new KxDisplay(CRect(), this, kValueTag, frame);
    syncMenu = new KxOptionMenu(CRect(), this, kSyncTag, frame, nullptr, menuShowsCurrent);
    syncMenu->fontSize = 14;
    for (int k = 0; k < kSyncEntries; ++k) syncMenu->addEntry(getSyncName(static_cast<KxSyncTypes>(k + 1)));
    // Selects the third entry, as entries count from 0.
    syncMenu->setValue(2.0f);
    editMenu = new KxOptionMenu(CRect(), this, kEditTag, frame, "edit", 0);
    editMenu->fontSize = 14;
    for (const char* entry : kEditEntries) editMenu->addEntry(entry);
    setDirty(true);
    setViewSize(CRect(size));
}

KxFlexEnvelopeView::~KxFlexEnvelopeView() {
    // An open menu list leaves the frame before its menu goes.
    syncMenu->close();
    editMenu->close();
    delete positionDisplay;
    delete slopeDisplay;
    delete valueDisplay;
    delete syncMenu;
    delete editMenu;
}

// Lays the view out again because the envelope's flags decide which bars exist. The envelope stays
// the caller's; the destructor does not delete it. With null the layout stops after the base class
// part.
void KxFlexEnvelopeView::setEnvelope(KxFlexEnvelope* e) {
    envelope = e;
    setViewSize(CRect(size));
}

KxControl* KxFlexEnvelopeView::child(long t) const {
    switch (t) {
    case kPositionTag: return positionDisplay;
    case kSlopeTag: return slopeDisplay;
    case kValueTag: return valueDisplay;
    case kSyncTag: return syncMenu;
    case kEditTag: return editMenu;
    default: return nullptr;
    }
}

// ---- layout ----

void KxFlexEnvelopeView::setViewSize(CRect rect) {
    KxControl::setViewSize(rect);
    if (envelope == nullptr) return;
    const std::uint32_t flags = envelope->flags;
    const CRect& v = size;
    graphRect = normalised(CRect((flags & kFlexSideBar) != 0 ? v.left + 60 : v.left + 4, v.top + 4, v.right - 4,
                                 v.bottom - 4));

    KxDisplay* displays[] = {positionDisplay, valueDisplay, slopeDisplay};
    if ((flags & kFlexInfoBar) != 0) {
        infoBarRect = CRect(graphRect.left, graphRect.top, graphRect.right, graphRect.top + 15);
        graphRect.top += 20;
        // Whole-pixel thirds: a bar 336 wide gives three displays of 112.
        const CCoord w = std::trunc(infoBarRect.width() / 3);
        for (int k = 0; k < 3; ++k) {
            displays[k]->setVisible(true);
            displays[k]->setViewSize(
                CRect(infoBarRect.left + k * w, infoBarRect.top, infoBarRect.left + (k + 1) * w, infoBarRect.bottom));
        }
    } else {
        for (KxDisplay* d : displays) {
            // Hidden displays also get an empty rectangle, so they keep no area from an earlier
            // layout.
            d->setVisible(false);
            d->setViewSize(CRect());
        }
    }

    if ((flags & kFlexZoomBar) != 0) {
        // Copied before the graph gives up its lower 20 pixels: the bar takes 15 of them and 5
        // remain as a gap.
        zoomBarRect = graphRect;
        zoomBarRect.top = graphRect.bottom - 15;
        graphRect.bottom -= 20;
    }

    if ((flags & kFlexSideBar) != 0) {
        // Five equal rows: a height of 200 gives trunc(192 / 5) = 38 pixels each.
        const CCoord h = std::trunc((v.height() - 8) / 5);
        const CCoord left = v.left + 4;
        const CCoord right = graphRect.left - 5;
        const auto row = [&](int k) { return normalised(CRect(left, v.top + 4 + k * h, right, v.top + 4 + (k + 1) * h)); };
        syncMenu->setViewSize(row(0));
        editMenu->setViewSize(row(1));
        syncToggleRect = row(2);
        slideToggleRect = row(3);
        modeToggleRect = row(4);
    } else {
        syncMenu->setViewSize(CRect());
        editMenu->setViewSize(CRect());
    }
    setDirty(true);
}

// ---- mapping ----

float KxFlexEnvelopeView::fullRange() const {
    // A grid step above 0 also proves that beatLength is not null, so it can be read below.
    if (envelope == nullptr || envelope->gridStep() <= 0.0f) return kNoGridRange;
    // This equals 32 grid steps: a beat of 1000 and a syncLength of 0.25 give 32000 positions.
    return std::trunc(*envelope->beatLength * 128.0f * envelope->syncLength);
}

std::int32_t KxFlexEnvelopeView::fullRangeInt() const {
    if (envelope == nullptr || envelope->gridStep() <= 0.0f) return static_cast<std::int32_t>(kNoGridRange);
    return kxTruncate<std::int32_t>(*envelope->beatLength * 128.0f * envelope->syncLength);
}

// S is the visible length and (F - S) * scroll the first visible position. With F = 20000, zoom
// 0.5 and scroll 1 the graph shows 10000 to 20000, so position 15000 lies at half its width. zoom
// has to stay below 1, since S is the divisor.
long KxFlexEnvelopeView::pos2pix(long position) const {
    const double F = fullRange();
    const double S = (1.0 - zoom) * F;
    const double W = graphRect.right - graphRect.left;
    return static_cast<long>(graphRect.left) +
           kxTruncate<std::int64_t>(W * (static_cast<double>(position) + (S - F) * scroll) / S);
}

// The reverse of pos2pix, with -1 where no position exists: no envelope, a graph without width, or
// a pixel left of it. Pixels past the right edge still give positions. S is cut to a whole number
// here, so a round trip can differ slightly.
long KxFlexEnvelopeView::pix2pos(long x) const {
    const double W = graphRect.right - graphRect.left;
    if (envelope == nullptr || x < graphRect.left || W <= 0.0) return -1;
    const float S = (1.0f - zoom) * fullRange();
    return kxTruncate<std::int64_t>((static_cast<double>(x) - graphRect.left) * std::trunc(S) / W +
                                    static_cast<double>(fullRangeInt() - kxTruncate<std::int32_t>(S)) * scroll);
}

// Pixels outside the graph give the nearest limit, and a graph without height gives 0 from its top
// edge down. With a graph from 24 to 176, pixel 100 gives 76 / 152 = 0.5.
float KxFlexEnvelopeView::pix2val(long y) const {
    if (y < graphRect.top) return 1.0f;
    if (y > graphRect.bottom || graphRect.bottom <= graphRect.top) return 0.0f;
    return static_cast<float>((graphRect.bottom - static_cast<double>(y)) / (graphRect.bottom - graphRect.top));
}

// Does not limit its result: a value outside 0..1 lands outside the graph.
long KxFlexEnvelopeView::val2pix(float value) const {
    return kxTruncate<std::int32_t>(graphRect.bottom - static_cast<double>(value) * (graphRect.bottom - graphRect.top));
}

// ---- children ----

void KxFlexEnvelopeView::changed() {
    setDirty(true);
    // The owner receives the view itself as the control, not the child that was used.
    if (listener != nullptr) listener->valueChanged(this);
}

void KxFlexEnvelopeView::valueChanged(CControl* control) {
    if (envelope == nullptr || control == nullptr) return;
    const long t = control->getTag();
    // selected may be no point in use, so it is checked before it indexes the points.
    const bool hasSelection = envelope->inUse(selected);
    switch (t) {
    case kPositionTag: break;
    case kSlopeTag:
        if (hasSelection) envelope->setSlopeRelativ(selected, control->getValue());
        break;
    case kValueTag:
        if (hasSelection) {
            envelope->points[selected].value = pointValue(selected, control->getValue());
            envelope->calcSlope(selected);
        }
        break;
    case kSyncTag: {
        const int entry = kxTruncateIndex(control->getValue(), 0, kSyncEntries - 1);
        // Choosing a sync value also rescales the point positions, not just the grid.
        envelope->resyncTo(static_cast<float>(getSyncValue(static_cast<KxSyncTypes>(entry + 1))));
        break;
    }
    case kEditTag:
        // When the file dialog names no file nothing has changed, so the listener is not told.
        if (!editAction(kxTruncateIndex(control->getValue(), -1, 1 << 20))) return;
        break;
    default:
        KxMSGBOX("%s", "unknown value in KxFlexEnvelopeView : val:");
        break;
    }
    changed();
}

// Returns whether the listener is to be told; only the file entries can answer false. It uses the
// envelope unchecked, relying on the null test in valueChanged.
bool KxFlexEnvelopeView::editAction(int entry) {
    switch (entry) {
    case kLoad: return loadFile();
    case kSave: return saveFile();
    case kSyncToSpeed: envelope->quantize(); break;
    case kMirror: envelope->mirror(); break;
    case kReverse: envelope->backward(); break;
    case kRandom: envelope->randomize(); break;
    case kRandomSlope: envelope->randomizeSlope(); break;
    default: break;
    }
    return true;
}

// path must hold KxFileChooser::kPathCapacity characters, as both callers provide. An answer of
// "EMPTY" or one shorter than two characters counts as cancelled.
bool KxFlexEnvelopeView::chooseFile(bool saving, char* path) {
    KxFileChooser chooser(frame != nullptr ? frame->effect : nullptr, nullptr, nullptr);
    const bool chosen = saving ? chooser.save(path, kEnvelopeExtension, nullptr, nullptr)
                               : chooser.load(path, kEnvelopeExtension, nullptr, nullptr);
    return chosen && !noFile(path);
}

bool KxFlexEnvelopeView::loadFile() {
    char path[KxFileChooser::kPathCapacity] = {};
    if (!chooseFile(false, path)) return false;
    KxChunk chunk;
    // Presets share the extension: only a plain chunk holds an envelope body.
    if (chunk.LoadFromFile(path, false) && chunk.type == KxChunk::kTypePlain) {
        // loadfromchunk takes nothing from a body it refuses, so the envelope is either loaded
        // whole or left unchanged.
        EnvelopeBody body(*envelope);
        body.read(chunk, false);
    }
    return true;
}

bool KxFlexEnvelopeView::saveFile() {
    char path[KxFileChooser::kPathCapacity] = {};
    if (!chooseFile(true, path)) return false;
    KxChunk chunk;
    chunk.tempo = 0.0f;
    chunk.sampleRate = 0.0f;
    EnvelopeBody body(*envelope);
    // The old file stays until the new one is complete.
    const bool built = saveClass(&body, chunk);
    // A chunk that could not be built never reaches the file. pos counts words of four bytes, so
    // 18 words are written as 72 bytes.
    if (!built || !writeFileReplacing(path, chunk.words, static_cast<size_t>(chunk.pos) * 4))
        KxMSGBOX("saving failed%s", built ? replacementRefusal().c_str() : "");
    return true;
}

bool KxFlexEnvelopeView::childIsModal() const {
    const KxControl* modal = frame != nullptr ? frame->modalControl : nullptr;
    if (modal == nullptr) return false;
    // The type is checked first because the cast below is unchecked. An open menu list is modal
    // through its helper, which leads back to the menu it belongs to.
    if (modal->controlType == kKxMenuHelper) {
        const KxOptionMenu* menu = static_cast<const KxMenuHelper*>(modal)->menu;
        if (menu == syncMenu || menu == editMenu) return true;
    }
    // Relies on the child tags lying between kPositionTag and kEditTag. A tag without a child
    // gives null, which cannot match since modal is not null here.
    for (long t = kPositionTag; t <= kEditTag; ++t)
        if (modal == child(t)) return true;
    return false;
}
