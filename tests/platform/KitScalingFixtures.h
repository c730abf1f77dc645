// Editors for the scaling and host-view tests: a kit editor of the product's
// design size (770 x 525) on a plain VST 2 effect whose host a test scripts,
// its scale state kept in a test preference domain under a temporary HOME,
// and a host parent record with pixels.
#pragma once

#include "AEffGUIEditor.h"
#include "AppKit.h"
#include "AudioEffectX.h"
#include "CFPreferences.h"
#include "HostParentView.h"
#include "KxFakeHost.h"
#include "KxResizeHelper.h"
#include "KxTestHome.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

// ScalingTest hands this same domain to the kit, so the resize helper reads what a test stores
// here.
inline const char* kScaleDomain = "com.quintavelle.ScaleTest";

// Stores the number as text, 150 as "150"; preference() reads it back as an integer.
inline void storePreference(const std::string& key, int value) {
    const macos::PrefValue text = macos::PrefValue::text(std::to_string(value));
    CFPreferencesSetAppValue(key, &text, kScaleDomain);
    CFPreferencesAppSynchronize(kScaleDomain);
}

inline bool hasPreference(const std::string& key) { return CFPreferencesCopyAppValue(key, kScaleDomain).has_value(); }

// The null argument drops the flag for a missing key, so absence has to be asked of
// hasPreference().
inline int preference(const std::string& key) {
    return static_cast<int>(CFPreferencesGetAppIntegerValue(key, kScaleDomain, nullptr));
}

// A silent effect: what the editor needs is its host.
class PlainEffect : public AudioEffectX {
public:
    using AudioEffectX::AudioEffectX;
    void processReplacing(float**, float**, VstInt32) override {}
};

class DesignEditor : public AEffGUIEditor {
public:
    // Zoom is set before the size because setOriginalWidthHeight() picks the start factor and
    // depends on it. The rect then takes the scaled size: with 150 stored, 770 x 525 gives 1155 x
    // 787.
    DesignEditor(AudioEffect* effect, bool zoom, int width = 770, int height = 525) : AEffGUIEditor(effect) {
        resizeHelper.zoomEnabled = zoom;
        resizeHelper.setOriginalWidthHeight(width, height);
        rect.right = static_cast<VstInt16>(resizeHelper.scaledWidth);
        rect.bottom = static_cast<VstInt16>(resizeHelper.scaledHeight);
    }
    ~DesignEditor() override { close(); }
    bool open(void* parent, void* controller) override {
        AEffEditor::open(parent, controller);
        // The frame is created at the unscaled size even when the start factor is not 1.0.
        frame = new CFrame(CRect(0, 0, resizeHelper.unscaledWidth, resizeHelper.unscaledHeight), parent, this,
                           controller);
        return true;
    }
    void close() override {
        // The check and the cleared pointer let close() run twice, as when a test closes the
        // editor and the destructor follows.
        if (frame != nullptr) frame->forget();
        frame = nullptr;
        AEffEditor::close();
    }
    const std::atomic<std::int32_t>* programLoaderFlag() const override { return loader; }
    const std::atomic<std::int32_t>* loader = nullptr;
};

// A host parent record with its own pixels.
struct ParentRecord {
    ParentRecord(int width, int height, float backing = 1.0f) { resize(width, height, backing); }
    // Width and height are in window units: 770 x 525 at backing 2 gives 1540 x 1050 pixels and a
    // stride of 6160 bytes. Other record fields return to their defaults and the earlier pixels
    // are lost.
    void resize(int width, int height, float backing) {
        record = KxHostParentView{};
        record.version = KX_HOST_VIEW_VERSION;
        record.backingScale = backing;
        record.pixelWidth = static_cast<int32_t>(width * backing);
        record.pixelHeight = static_cast<int32_t>(height * backing);
        record.stride = record.pixelWidth * 4;
        pixels.assign(static_cast<size_t>(record.stride) * record.pixelHeight, 0);
        // Set after assign(), which may move the buffer. The pointer leads into this object's own
        // vector, so hand a ParentRecord on by reference.
        record.pixels = pixels.data();
        record.windowWidth = width;
        record.windowHeight = height;
    }
    std::uint32_t pixel(int x, int y) const {
        return *reinterpret_cast<const std::uint32_t*>(pixels.data() + y * record.stride + x * 4);
    }
    void post(KxHostViewEvent e) { kxHostViewPost(&record, &e); }
    KxHostParentView record{};
    std::vector<std::uint8_t> pixels;
};

inline KxHostViewEvent mouseEvent(int type, float x, float y, int button = 0, std::uint32_t modifiers = 0,
                                  int clicks = 1) {
    KxHostViewEvent e{};
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    e.modifiers = modifiers;
    e.clickCount = clicks;
    return e;
}

inline KxHostViewEvent keyEvent(int keyCode, std::uint32_t character, std::uint32_t modifiers = 0) {
    KxHostViewEvent e{};
    e.type = kKxHostKeyDown;
    e.keyCode = keyCode;
    e.character = character;
    e.modifiers = modifiers;
    return e;
}

// A temporary HOME with the scale preferences' domain, a scripted host and an effect.
class ScalingTest : public TempHomeTest {
protected:
    // The temporary HOME comes first so that preferences land in it. The screen has room for 770 x
    // 525 at 200 % (1540 x 1050), and the host agrees to window sizing until a test changes an
    // answer.
    void SetUp() override {
        TempHomeTest::SetUp();
        VSTGUI::setKxPreferenceDomain(kScaleDomain);
        kxmac::setMainScreenSize(1920, 1080);
        host.setAnswer(audioMasterCanDo, 1);
        host.setAnswer(audioMasterSizeWindow, 1);
        effect = std::make_unique<PlainEffect>(host.callback(), 1, 1);
    }
    // The editor closes while the test's domain and HOME are still in place. The screen size is
    // put back because tests change it.
    void TearDown() override {
        effect.reset(); // deletes the editor
        kxmac::mainLoopTurn();
        VSTGUI::setKxPreferenceDomain("");
        kxmac::setMainScreenSize(1920, 1080);
        TempHomeTest::TearDown();
    }
    // The effect owns it.
    DesignEditor* makeEditor(bool zoom, int width = 770, int height = 525) {
        // The constructor picks the start factor, so stored preferences and the screen size have
        // to be set before this call.
        return new DesignEditor(effect.get(), zoom, width, height);
    }
    size_t sizeWindowQuestions() const {
        size_t n = 0;
        for (const HostCall& c : host.calls())
            if (c.opcode == audioMasterCanDo && c.text == "sizeWindow") ++n;
        return n;
    }
    // Declared before the effect so that it outlives the effect built on its callback.
    FakeHost host;
    std::unique_ptr<PlainEffect> effect;
};

} // namespace kxtest
