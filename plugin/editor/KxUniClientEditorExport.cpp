// The editor's exports take the engine away from the host for a while and drive it on the
// editor's own thread. The hand-over: the export raises the plug-in's export flag, then waits
// for the host's busy flag; the host's entries raise their busy flag, then look at the export
// flag again. Whichever order the two threads take, at most one of them is in the engine.
// Meanwhile the host hears silence and its MIDI is dropped.

#include "KxUniClientEditor.h"

#include "KxExportPaths.h"
#include "KxFrame.h"
#include "KxOfflineRender.h"
#include "KxUniClient.h"

#include <unistd.h>

namespace
{
constexpr int kCursorResetIdles = 3;
} // namespace

bool KxUniClientEditor::takeEngineForExport()
{
    KxUniClient* fx = client();
    if (fx == nullptr || !isOpen() || kxFrame == nullptr || fx->exportRunning.load())
        return false;
    fx->exportRunning.store(true);
    for (int polls = 0; fx->hostBusy.load(); ++polls) {
        // A host that never leaves its block gets the engine back untouched.
        if (polls >= exportWaitPolls) {
            fx->exportRunning.store(false);
            return false;
        }
        usleep(1000);
    }
    kxFrame->setCursor(kCursorWait);
    VstTimeInfo& time = *fx->timeInfo;
    time.ppqPos = 0.0;
    time.tempo = fx->systemInfo.bpm;
    time.flags = kVstTransportPlaying;
    // Host MIDI queued before the export would play into it.
    fx->midiQueue.readIndex = 0;
    fx->midiQueue.endIndex = 0;
    return true;
}

void KxUniClientEditor::giveEngineBack()
{
    client()->exportRunning.store(false);
    kxFrame->setCursor(kCursorDefault);
    cursorResetCountdown = kCursorResetIdles;
}

bool KxUniClientEditor::doAudioExport()
{
    if (!takeEngineForExport())
        return false;
    KxUniClient& fx = *client();
    fx.subBlockCount = 0;
    // The first rendered frame begins a control tick.
    fx.systemInfo.tickCounter = fx.systemInfo.tickLengthInt;
    const std::string path = audioExportPath();
    KxOfflineRender::render(path.c_str(), fx.systemInfo.samplesPerBeat, fx.getSampleRate(), fx.timeInfo->ppqPos,
                            [&fx](float** channels, int frames) { fx.myprocessReplacing(channels, channels, frames); });
    giveEngineBack();
    return true;
}

bool KxUniClientEditor::doMidiExport()
{
    if (!takeEngineForExport())
        return false;
    giveEngineBack();
    return true;
}
