// The scale state of one editor: the offered factors and their labels, the
// chosen factor (remembered in the preference domain as "resizefactor%d",
// the total scale x 100), the check that a scaled editor fits on the main
// screen, and the scaled size. Embedded in AEffGUIEditor, which applies a
// factor to the whole editor (AEffGUIEditor::setScaleFactor). Scale factors
// and labels are computed in single precision. A master switch (zoomEnabled)
// keeps an editor at 1.0.
#pragma once

#include <string>
#include <vector>

namespace VSTGUI {

// [main thread] The preference domain scale factors are kept in (the
// editor's application domain); empty: nothing is read or written.
void setKxPreferenceDomain(const std::string& domain);
std::string getKxPreferenceDomain();

class KxResizeHelper {
public:
    KxResizeHelper();
    ~KxResizeHelper();

    // [main thread] all of these.
    // Stores the design size and chooses the start factor from the preferences.
    void setOriginalWidthHeight(int width, int height);
    // A factor relative to the default scale; ignored without a size, for 0.0
    // or while zoom is off.
    void setScaleFactor(float factor);
    // True for exactly 1.0, else whether the scaled editor fits on the main screen.
    bool isValidFactor(float factor);
    float getDefaultScaleFactor() const { return defaultScaleFactor; }
    // The list factor nearest to the current one (ties keep the earlier); 0 for an empty list.
    long getCurrentScaleIndex() const;
    // "0%" past the list.
    std::string getStringForIndex(unsigned long index) const;
    // 0.0 past the list.
    float getFactorScaleforIndex(unsigned long index) const;
    // The first factor whose scaled width lies strictly within tolerance of width; 0.0 when none.
    float getFactorForWidth(int width, int tolerance) const;
    void setCustomResize(std::vector<float>& factors);
    // While zoom is off the labels become "", "Not Supported", "".
    std::vector<std::string>& getStringVec();
    // The neighbouring factor up or down; 0.0 when there is none.
    float scaleUpDown(bool up) const;
    void createFactorStrings();
    void platformInit() {}
    void platformDeInit() {}
    void platformReInit() {}
    void setSystemWindow(void*) {}
    void forceDpi(float) {}

    // Whether a total scale t fits on the main screen (1920 x 1024 assumed without one).
    bool fitsOnScreen(float t) const;

    int unscaledWidth = 0;
    int unscaledHeight = 0;
    int scaledWidth = 0;
    int scaledHeight = 0;
    float scaleFactor = 1.0f;
    std::vector<float> factorList;
    std::vector<std::string> factorStrings;
    std::string currentFactorString = "100 %";
    float defaultScaleFactor = 1.0f;
    bool checkWindowWidth = false;
    bool zoomEnabled = false;
};

} // namespace VSTGUI
