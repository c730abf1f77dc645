// Two controls over a folder path kept in the application's settings under a
// preference key given by their creator ("none" without one), read once at
// construction ("not set" while the key holds nothing):
// - KxRegPathVisualizer shows the path shortened from the front, so that its
//   last folders stay readable;
// - KxFolderSelector shows it whole and, on a click, opens a folder dialog; a
//   chosen folder is stored under the key and the listener is told.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <string>

// The key ("none" for null) and the path stored under it ("not set" when the
// key holds nothing), as both controls keep them.
struct KxFolderSetting {
    explicit KxFolderSetting(const char* key);
    std::string key;
    std::string path;
};

class KxRegPathVisualizer : public KxControl {
public:
    KxRegPathVisualizer(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* key);

    void draw(CDrawContext* context) override;

    KxFolderSetting setting;
};

class KxFolderSelector : public KxControl {
public:
    KxFolderSelector(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* key);

    void draw(CDrawContext* context) override;
    // Always 3, chosen or cancelled.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;

    KxFolderSetting setting;
};
