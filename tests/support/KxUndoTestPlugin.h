// A small plug-in for undo tests: a plug-in base whose whole state is eight
// parameter values and a name, saved and loaded through the chunk format as the
// product's plug-in saves and loads presets. It counts the calls the undo
// manager makes and can run a hook inside every restore, where the editor's
// controls would react to the changed values.
#pragma once

#include "KxChunkableClass.h"
#include "KxPluginBase.h"

#include <functional>
#include <string>
#include <vector>

namespace kxtest {

class UndoTestPlugin : public KxPluginBase {
public:
    static constexpr int kParams = 8;

    // host: the plug-in's host callback; none by default.
    explicit UndoTestPlugin(audioMasterCallback host = nullptr);

    // The whole state in a fresh chunk by the two passes, or read back from a
    // chunk's header on; a chunk whose header is refused changes nothing.
    void save(KxChunk& chunk, int layer, KxPresetDescription* description) override;
    bool loadWithFadeInOut(KxChunk& chunk, int layer) override;
    void backupSnapIso() override { ++backups; }
    void restoreSnapIso() override { ++restores; }
    int Kx_notify(Kx_Notify_Event event) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void processReplacing(float**, float**, VstInt32) override {}

    // The whole state: values and name.
    struct State : KxChunkableClass {
        float values[kParams] = {};
        std::string name = "init";
        int read(KxChunk& chunk, bool skip) override;
        void write(KxChunk& chunk) override;
    } state;

    int saves = 0;
    int loads = 0;
    int refusedLoads = 0;
    int backups = 0;
    int restores = 0;
    std::vector<int> notifications;
    std::vector<std::pair<int, float>> parameterCalls;
    // Runs inside every load and parameter change.
    std::function<void()> onChange;
};

} // namespace kxtest
