#include "HsDemo.h"

#include "HsAudioFile.h"
#include "HsDrumLoop.h"
#include "HsOutputCheck.h"
#include "HsPluginSide.h"
#include "HsPresetMaker.h"
#include "HsRender.h"
#include "HsRun.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hostsim {
namespace {

constexpr double kRate = 44100.0;
constexpr double kTempo = 120.0;
constexpr int kBars = 4;

// The folders the demo makes for its files: a run that puts none of its files in place
// takes them away again, each while it is still the empty folder made here.
class MadeFolders {
public:
    // [main thread] Makes `folder` and the folders above it that are missing; false, with
    // the reason, when it cannot.
    bool make(const std::filesystem::path& folder, std::string* error) {
        std::vector<std::filesystem::path> missing;
        std::error_code code;
        for (std::filesystem::path at = folder; !at.empty() && at != at.parent_path(); at = at.parent_path()) {
            if (std::filesystem::exists(std::filesystem::symlink_status(at, code))) {
                break;
            }
            missing.push_back(at);
        }
        std::filesystem::create_directories(folder, code);
        // The ones made here, outermost last, as each stands now.
        for (const std::filesystem::path& at : missing) {
            struct stat made {};
            if (::lstat(at.c_str(), &made) == 0 && S_ISDIR(made.st_mode)) {
                mMade.push_back({at, made.st_dev, made.st_ino});
            }
        }
        if (code) {
            *error = "cannot make the folder " + folder.string() + ": " + code.message();
            takeAway();
            return false;
        }
        return true;
    }
    // [main thread] Removes the folders made, innermost first, each only while it is the
    // one made here and empty.
    void takeAway() {
        for (const Made& made : mMade) {
            struct stat now {};
            if (::lstat(made.path.c_str(), &now) == 0 && now.st_dev == made.device && now.st_ino == made.inode) {
                ::rmdir(made.path.c_str());
            }
        }
        mMade.clear();
    }

private:
    struct Made {
        std::filesystem::path path;
        dev_t device;
        ino_t inode;
    };
    std::vector<Made> mMade;
};

// The demo's render of its files in `folder`, with its preset where it has one. The
// render keeps `demo`: its files are named as the demo's own, not as options given.
HsOptions demoRender(const std::filesystem::path& folder, const HsOptions& options, bool withPreset) {
    HsOptions render = options;
    render.input = (folder / "drumloop.wav").string();
    render.output = (folder / "drumloop-zelvatrem.wav").string();
    render.sampleRate = kRate;
    render.transport.tempo = kTempo;
    render.plotFile = (folder / "drumloop-zelvatrem.png").string();
    render.editorShots.push_back(HsEditorShot{(folder / "editor.png").string(), std::nullopt, true});
    if (withPreset) {
        render.presetFile = (folder / "demo.kxe").string();
        render.saveStateFile = (folder / "demo-state.axhs").string();
    }
    return render;
}

// The demo's `render` (demoRender) in its folder, which exists, with its preset's
// `bytes` (none, for the reason in `presetFault`).
int runDemoIn(const HsOptions& render, const std::vector<unsigned char>& bytes, const std::string& presetFault,
              std::ostream& out, std::ostream& err) {
    const std::string& loop = render.input;
    const std::string& rendered = render.output;
    const std::string& preset = render.presetFile;
    const std::string& state = render.saveStateFile;
    // Every file the demo writes is checked before the first is written.
    std::string error;
    if (const int checked = checkOutputs(render, &error); checked != kExitOk) {
        return fail(err, error, checked);
    }
    // The loop and the preset wait in their new files, which the render reads, and are
    // put in place with its outputs: a demo that fails or is stopped at any point leaves
    // all six files as they were.
    std::vector<HsWaitingOutput> earlier;
    if (bytes.empty()) {
        out << "note: no demo preset (" << presetFault
            << "); the loop is rendered with the plug-in's own start state\n";
    } else {
        auto file = std::make_shared<HsPendingFile>(preset);
        if (!file->fill(bytesWriter(bytes), &error)) {
            return fail(err, error);
        }
        earlier.push_back({"--preset", file,
                           "demo preset: " + preset +
                               " (Filter on steps 5-8, Crush 13-16, Stutter 19-20, Reverse 23-24, Delay 29-32)"});
    }
    const auto drums = writeAudioBeside(loop, makeDrumLoop(kRate, kTempo, kBars), &error);
    if (!drums) {
        return fail(err, error);
    }
    std::ostringstream described;
    described << "drum loop:   " << loop << " (" << kBars << " bars at " << kTempo << " BPM, " << kRate << " Hz)";
    earlier.push_back({"INPUT", drums, described.str()});
    const int result = HsRender(render, pluginSide(), out, err, std::move(earlier)).run();
    if (result == kExitOk && !render.quiet) {
        out << "rendered:    " << rendered << "\n";
        if (!render.saveStateFile.empty()) {
            out << "host state:  " << state << "\n";
        }
    }
    return result;
}

} // namespace

HsPresetPlan demoPresetPlan() {
    HsPresetPlan plan;
    plan.loopLo = 0;
    plan.loopHi = 31; // two bars, played twice by the four-bar loop
    // The master a little below unity: the crushed and filtered steps peak above the loop itself.
    plan.values = {{1, 0.42f}};
    plan.zones = {
        {KxLane::Filter, 4, 7, 0},   {KxLane::Crush, 12, 15, 0},  {KxLane::Stutter, 18, 19, 0},
        {KxLane::Reverse, 22, 23, 0}, {KxLane::Delay, 28, 31, 0},
    };
    return plan;
}

int runDemo(const HsOptions& options, std::ostream& out, std::ostream& err) {
    const std::filesystem::path folder(options.outputFolder.empty() ? kDemoFolder : options.outputFolder);
    std::string presetFault;
    const std::vector<unsigned char> bytes = makePreset(demoPresetPlan(), &presetFault);
    const HsOptions render = demoRender(folder, options, !bytes.empty());
    // Nothing is made in a folder of the plug-in, not even the demo's own folder.
    std::string error;
    if (const int refused = checkOutsidePlugin(render, &error); refused != kExitOk) {
        return fail(err, error, refused);
    }
    // The other checks need the folder; a run that puts nothing in place leaves none it made.
    MadeFolders made;
    if (!made.make(folder, &error)) {
        return fail(err, error);
    }
    const int result = runDemoIn(render, bytes, presetFault, out, err);
    if (result != kExitOk) {
        made.takeAway();
    }
    return result;
}

} // namespace hostsim
