// The waveform of a sample, with zoom and scroll on both axes, a play position
// marker, the loop region on request and modifier clicks that move the loop
// points to zero crossings. A click, a dropped file or a pick in a companion
// folder menu loads a sample. It draws a 16-bit sample record, an analysed float
// sample or a caller's float buffer; unless made plain it builds two scroll bars
// and a scroll pad around the graph.
//
// Everything here runs on the main (GUI) thread. Loaders and players write the
// sample records on other threads: the view reads their buffers only under each
// record's reader handshake, polls the play position atomically, and draws
// nothing while the plug-in object's program loader runs.
#pragma once

#include "KxControl.h"
#include "KxScrollChildren.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class COffscreenContext;
class KxOptionMenu;
class KxSampleData;
class KxSamplerPlusData;
class KxScrollbarX;
class KxScrollbarY;
class KxScrollXY;

class KxAudioView : public KxControl, private CControlListener {
public:
    // The tag of the companion folder menu that reports to this view.
    static constexpr long kSampleMenuTag = 3;

    // [main thread] A plain view has no children and draws over its whole rectangle.
    KxAudioView(CRect size, CControlListener* listener, int tag, KxFrame* frame, bool plain);
    ~KxAudioView() override;
    KxAudioView(const KxAudioView&) = delete;
    KxAudioView& operator=(const KxAudioView&) = delete;

    // [main thread] The caller's buffer of count samples (not owned) with the play
    // position and window offset sources (null: a shared zero).
    void setData(float* samples, int count, float* positionSource, int* offsetSource);
    // [main thread] The records are not owned; null detaches.
    void setData(KxSampleData* s);
    void setData(KxSamplerPlusData* s);
    void setNullData();
    // [main thread] Gives the vertical bar's and the pad's room to the graph and the horizontal bar.
    void turnOffYScrollbar();
    void setViewSize(CRect r) override;
    using CView::setViewSize;
    void drawEmpty(CDrawContext* context);

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    void setVisible(bool v) override;
    void setMouseOverControl(KxControl* c) override { nameLabel = c; }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    // The children's and the folder menu's reports.
    void valueChanged(CControl* child) override;

    KxControl* trackingChild = nullptr;
    KxScrollbarX* hScrollbar = nullptr; // owned
    KxScrollbarY* vScrollbar = nullptr; // owned
    KxScrollXY* scrollPad = nullptr;    // owned
    KxControl* extraChild = nullptr;    // owned; the caller may set it
    KxSampleData* sample = nullptr;
    KxSamplerPlusData* analysedSample = nullptr;
    std::uint64_t shownRangeStart = 0;
    std::uint64_t shownRangeLength = 0;
    std::string shownName;
    CControlListener* markerListener = nullptr; // told after a loop point moved
    KxOptionMenu* sampleMenu = nullptr;         // reports with kSampleMenuTag
    KxControl* nameLabel = nullptr;             // shows the sample's name
    CRect graphRect;
    CColor markerColor = kGreenCColor;
    CColor waveColor = kYellowCColor;
    // Given without coverage for a kit that ignored alpha; drawn opaque so the loop shows.
    CColor loopColor{255, 255, 100, 255};
    float* positionSource;
    float* floatSamples = nullptr;
    std::uint64_t floatCount = 0;
    int* offsetSource;
    std::vector<float> columnPeaks; // one per graph column, kept between draws
    float shownPosition = 0.0f;
    float verticalZoom = 0.0f;
    float horizontalZoom = 0.0f;
    float verticalPosition = 0.5f;
    float horizontalPosition = 0.0f;
    std::uint64_t sampleCount = 0;
    std::uint64_t hideLabelCountdown = ~std::uint64_t{0};
    std::uint64_t showLabelCountdown = ~std::uint64_t{0};
    std::uint64_t peakBuilds = 0;            // how often the column peaks were rebuilt
    std::atomic<std::uint64_t> drawCount{0}; // finished drawings of a source
    COffscreenContext* picture = nullptr;    // owned: the waveform as last painted
    bool plain;
    bool noLabel = false;
    bool showLoop = false;
    bool recomputePeaks = true;

private:
    // One source as the column painter reads it.
    struct Wave;
    // The shown window: first sample position, samples per column, columns.
    struct Window {
        double p0 = 0.0;
        float s = 0.0f;
        long width = 0;
    };
    // What the kept waveform picture was painted from.
    struct PictureKey {
        const float* floats = nullptr;
        const std::int16_t* shorts = nullptr;
        std::uint64_t n = 0;
        std::uint64_t base = 0;
        std::uint64_t usable = 0;
        std::int32_t loopStart = -1;
        std::int32_t loopEnd = -1;
        CRect graph;
        CColor wave;
        CColor loop;
        CColor back;
        CBitmap* background = nullptr;
        double p0 = 0.0;
        float s = 0.0f;
        float verticalZoom = 0.0f;
        float verticalPosition = 0.0f;
        bool operator==(const PictureKey&) const = default;
    };

    void layoutGraph(const CRect& r);
    void drawBackground(CDrawContext* context, const CRect& r);
    // Picks the source and reads it under its handshake.
    void drawSource(CDrawContext* context);
    void drawWave(CDrawContext* context, const Wave& wave);
    void paintPicture(const Wave& wave, const Window& window);
    void paintColumns(CDrawContext* context, const Wave& wave, const Window& window);
    void redraw(CDrawContext* context);
    void tellListener(float value);
    // The sample under x for a loop-point click.
    int clickedSample(CCoord x) const;
    // The file chooser for "wav", starting in the folder last stored; path holds
    // KxFileChooser::kPathCapacity bytes.
    bool chooseFile(char* path);
    void chooseSampleFile();
    void analysedLoaded();
    void chooseAnalysedFile();
    void menuChanged(CControl* menu);
    KxScrollChildren children() const;

    PictureKey pictureKey;
};
