// One render of a hostsim run, in the stages a reader can follow: check what the
// command line asks before the plug-in is touched, prepare the plug-in and the
// window in their start state, play the input through them block by block, and
// put the outputs in place with the lines that name them. Each stage ends the
// run with its exit code after one line on `err` when it fails.
#pragma once

#include "HsAudioFile.h"
#include "HsEditorView.h"
#include "HsPlot.h"
#include "HsRun.h"
#include "HsSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hostsim {

// One line "hostsim: MESSAGE" on `err`; a command line that was wrong adds where the
// options are told. Returns `code`.
int fail(std::ostream& err, const std::string& message, int code = kExitFailed);

// [main thread] The plug-in opened at `rate` for `channels` and brought to the state the
// run starts from: --state, --preset or the preset --zone writes, then --loop-bar,
// --steps-per-beat and the values of --param. Null after one line on `err`, with the
// exit code in `code`.
std::unique_ptr<HsSession> prepareSession(const HsOptions& options, const HsPluginSide& side, double rate,
                                          int channels, std::ostream& err, int& code);

// An output written to its new file, waiting to be put in place with the others, and
// the line that names it once it is.
struct HsWaitingOutput {
    const char* option; // as outputFault takes it
    std::shared_ptr<HsPendingFile> file;
    std::string line;
};

class HsRender {
public:
    // [main thread] `options`, `side` and the streams must outlive it. `earlier` are
    // outputs written before the render that it reads (the demo's loop and preset): the
    // input or the preset at one of their paths is read from its new file, and they are
    // put in place with the render's own outputs, first, or not at all.
    HsRender(const HsOptions& options, const HsPluginSide& side, std::ostream& out, std::ostream& err,
             std::vector<HsWaitingOutput> earlier = {});
    ~HsRender();
    HsRender(const HsRender&) = delete;
    HsRender& operator=(const HsRender&) = delete;

    // [main thread] The stages below in turn, until one fails: the run's exit code.
    int run();

    // [main thread] Each returns kExitOk to go on, or the run's exit code.
    // The input, the outputs, the positions and the render's length, before the plug-in
    // is loaded.
    int check();
    // The plug-in in its start state, the schedule of the render's events, the window.
    int prepare();
    // The render itself: the input read, played and written a block at a time, with the
    // window's events and pictures at their times.
    int play();
    // What the sequence played, then the file, the state and the plot put in place and
    // the lines that name them.
    int outputs();

    // [main thread] Before run: `watch` is called after every block of the render with the
    // session and the frames done, where a caller may read the plug-in as it stands.
    using BlockWatch = std::function<void(HsSession& session, std::int64_t done)>;
    void watchBlocks(BlockWatch watch) { mWatch = std::move(watch); }

    // [main thread] After outputs: what the sequencer played, state by state, and where the
    // render sat on the transport, which the notes and the plot tell.
    const HsStateSpans& statesPlayed() const { return mStates; }
    const HsPlotTiming& timingPlayed() const { return mTiming; }

private:
    struct Play;
    static std::shared_ptr<HsPendingFile> awaitOutput(std::vector<HsWaitingOutput>& waiting, const char* option,
                                                      const std::string& path, std::string line);
    // The file to read for `path`: the new file of an earlier output at that path, else `path`.
    std::string readFrom(const std::string& path) const;
    int putInPlace(std::vector<HsWaitingOutput>& waiting);
    void beginState(std::int64_t from, std::int64_t done, std::vector<unsigned char> before,
                    std::vector<unsigned char> state, bool bypassed, bool bypassOnly = false);
    void watchState(std::int64_t done);
    void keepStateBeforeProgram(std::int64_t done);
    void runEvents(std::int64_t done, bool over);
    void takeShots(std::int64_t done, bool over);
    void afterBlock(std::int64_t done, std::int64_t total);
    // Whether the sequence runs free as the render starts, where the plug-in side tells.
    bool startsFreeRunning() const;

    const HsOptions& mOptions;
    const HsPluginSide& mSide;
    BlockWatch mWatch;
    std::ostream& mOut;
    std::ostream& mErr;
    std::vector<HsWaitingOutput> mEarlier;

    // check
    HsAudioReader mInput;
    HsOptions mResolved; // --start, --loop and --tail at the render's rate
    double mRate = 0.0;
    std::int64_t mFrames = 0;
    // prepare
    std::unique_ptr<HsSession> mSession;
    HsSchedule mSchedule;
    std::unique_ptr<HsEditorView> mEditor;
    HsPatternPicks mPicks;
    // The tempo the plug-in held before the render, when it can be told.
    std::optional<double> mKeptTempo;
    double mBypassFade = 0.0; // the frames the plug-in fades into the host's bypass over
    // play
    std::unique_ptr<Play> mPlay;
    // outputs
    HsStateSpans mStates;
    HsPlotTiming mTiming;
};

} // namespace hostsim
