// Patch cables between points that an owner keeps in float arrays: each cable
// is a chain of anti-aliased dots (a dark outer dot with a coloured core)
// stamped into a software picture, optionally with a round plug at each end.
// Level cables hang in a sag, sloped ones follow the shared sine curve, and
// cables sharing both ends are spread apart. A coarse index map records which
// cable passes through each cell, so that an owner can ask what lies under a
// point. While the left button is held and exactly one cable moves, the others
// stay dimmed in one picture and only the moving cable is restamped into a
// second one on top. The view takes no mouse input; it notices the owner's
// changes in its idle update. Everything runs on the main (GUI) thread.
//
// Cable coordinates are view pixels with y counted from the bottom of the
// view (a point at y lands on picture row H + 1 - y); the pictures' first
// memory row shows at the top.
#pragma once

#include "KxBufferAlpha.h"
#include "KxControl.h"

#include <array>
#include <vector>

class KxCableView : public KxControl {
public:
    // Local copies, in the order of the caller's arrays.
    enum LocalArray { kStartX, kStartY, kEndX, kEndY, kFifth, kRed, kGreen, kBlue, kLocalArrays };

    // [main thread] Two cleared pictures and a profile of the view's size;
    // mouse input off. Allocates.
    KxCableView(CRect size, CControlListener* listener, int tag, KxFrame* frame);
    // [main thread] Releases the pictures, the profile, the copies and the map.
    ~KxCableView() override;
    KxCableView(const KxCableView&) = delete;
    KxCableView& operator=(const KxCableView&) = delete;

    // [main thread] Pictures and profile follow a new size (allocates); the
    // index map keeps its dimensions until setIndexResolution.
    void setViewSize(CRect rect) override;
    // [main thread] Binds the owner's arrays (not owned; each count floats
    // long) and makes new local copies and sag factors. Allocates.
    void setExternData(float* startX, float* startY, float* endX, float* endY, float* fifth, unsigned count,
                       float* red, float* green, float* blue, float* dotMode);
    // [main thread] A new index map of cells r pixels wide, all -1; 0 = none.
    void setIndexResolution(unsigned r);
    void clearIndexMap();
    // [main thread] The point update looks up and where it writes the cable
    // found there (not owned).
    void setIndexPtr(float* x, float* y, float* result);
    // [main thread] The cable through the cell of (x, y), y counted from the
    // bottom; -1 without a map, outside the view or for an empty cell.
    float evaluateIndex(unsigned x, unsigned y) const;
    void saveLocal();
    bool isObjDirty() const;
    // The first cable from `from` on whose end points changed, or -1.
    int getDirtyIndex(int from) const;
    void clearInternBuffer();

    // [main thread] Answers the query, follows the left button's drag and
    // renders what changed. No allocation.
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& area) override;
    // [main thread] The index map's non-empty cells, numbered and framed (the
    // one under the query point in red).
    void drawDebug(CDrawContext* context, const CRect& rect);

    KxBufferAlpha* basePicture = nullptr;
    KxBufferAlpha* dragPicture = nullptr;
    int dirtyRect[4] = {0, 0, 0, 0}; // x0, y0, x1, y1 of the last pass
    float** indexMap = nullptr;
    unsigned indexResolution = 0;
    float* profile = nullptr;
    float* queryX = nullptr;
    float* queryY = nullptr;
    float* queryResult = nullptr;
    float* startX = nullptr;
    float* startY = nullptr;
    float* endX = nullptr;
    float* endY = nullptr;
    float* fifthValues = nullptr;
    float* red = nullptr;
    float* green = nullptr;
    float* blue = nullptr;
    float* dotMode = nullptr;
    float* local[kLocalArrays] = {};
    float* jitter = nullptr;
    unsigned cableCount = 0;
    float lastDotMode = 0.0f;
    int draggedCable = -1;
    int dragState = 0;
    bool drawPlugs = false;
    bool dragSettled = false;

private:
    struct EndRecord {
        int left, right, iy1, iy2, count;
    };
    // One picture's area written by its last pass: cleared before the next
    // pass into it, so that passes into the other picture never hide it.
    struct Area {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    std::array<const float*, kLocalArrays> caller() const;
    bool hasData() const;
    bool changed(unsigned i) const;
    void answerQuery();
    // One decision of the drag states; true when it rendered a pass.
    bool decide();
    void renderPass();
    void drawCable(KxBufferAlpha& target, unsigned i, unsigned char shift);
    float spreadOf(int left, int right, float ly, float ry, int iy1, int iy2);
    void markProfile(unsigned i, int left, int n, float ly);
    void setCell(long column, long row, float value);
    float cellAt(long column, long row) const;
    void stampDot(KxBufferAlpha& target, CColor colour, float x, float y, const unsigned char* sheet,
                  unsigned char shift);
    void releaseMap();
    int viewWidth() const { return static_cast<int>(size.getWidth()); }
    int viewHeight() const { return static_cast<int>(size.getHeight()); }

    std::vector<EndRecord> records;
    Area written[2];
    // The pass's extents and the box of every pixel a stamp can have touched.
    int minLeft = 0, maxRight = 0, minRow = 0, maxRow = 0;
    long stampX0 = 0, stampY0 = 0, stampX1 = 0, stampY1 = 0;
    unsigned mapColumns = 0, mapRows = 0;
    bool localsValid = false;
};
