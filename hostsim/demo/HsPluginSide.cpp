#include "HsPluginSide.h"

#include "HsDemo.h"
#include "HsPresetMaker.h"
#include "KxUniClient.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace hostsim {
namespace {

constexpr int kPatterns = 12;

struct LaneName {
    KxLane lane;
    const char* name;
    const char* pageName; // the editor's page, where it differs
};

constexpr std::array<LaneName, KxLaneTable::kLaneCount> kLaneNames = {{
    {KxLane::XLoop, "X-Loop", nullptr},     {KxLane::Loop, "Loop", nullptr},
    {KxLane::Scratch, "Scratch", "ScratchLoop"}, {KxLane::Reverse, "Reverse", nullptr},
    {KxLane::Stretch, "Stretch", nullptr},  {KxLane::Vinyl, "Vinyl", nullptr},
    {KxLane::Tonal, "Tonal-Delay", nullptr}, {KxLane::Stutter, "Stutter", nullptr},
    {KxLane::Crush, "Crush", nullptr},      {KxLane::Filter, "Filter", nullptr},
    {KxLane::Phaser, "Phaser", nullptr},    {KxLane::Chorus, "Chorus", nullptr},
    {KxLane::Delay, "Delay", nullptr},      {KxLane::Reverb, "Reverb", nullptr},
}};

// The step rates in the order of the plug-in's Tempo area, from its first
// position; a position p is the value (p + 0.2) / 6.
constexpr std::array<double, 6> kAreaStepRates = {8.0, 4.0, 3.0, 2.0, 4.0 / 3.0, 1.0};
constexpr int kTempoArea = 501;

bool sameText(const std::string& a, const char* b) {
    if (b == nullptr) {
        return false;
    }
    const std::string other(b);
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

// A plug-in object of this process holding `preset`; null when it refuses it.
std::unique_ptr<KxUniClient> objectWith(const std::vector<unsigned char>& preset, std::string* error) {
    auto client = std::make_unique<KxUniClient>(&silentHost, false);
    client->resume();
    if (preset.empty()) {
        setError(error, "an empty preset");
        return nullptr;
    }
    std::vector<unsigned char> bytes = preset;
    // The object answers 0 when it took the bytes.
    if (client->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false) != 0) {
        setError(error, "the plug-in refused the preset");
        return nullptr;
    }
    return client;
}

// Steps 0..31 that the zones of `pattern` cover.
std::array<bool, kSequenceStepCount> stepsOf(KxLaneZones& zones, unsigned long pattern) {
    std::array<bool, kSequenceStepCount> on{};
    const unsigned long previous = zones.current.load();
    zones.current.store(pattern);
    for (unsigned long i = 0; i < zones.getNumZones(); ++i) {
        if (const KxZone* zone = zones.IndexToZone(i)) {
            for (int s = std::max(zone->lo, 0); s <= std::min(zone->hi, kSequenceStepCount - 1); ++s) {
                on[static_cast<std::size_t>(s)] = true;
            }
        }
    }
    zones.current.store(previous);
    return on;
}

void readLoopBar(KxUniClient& client, int& first, int& last) {
    first = 0;
    last = kSequenceStepCount - 1;
    KxLaneZones& bar = *client.loopBarZones;
    const unsigned long previous = bar.current.load();
    bar.current.store(bar.engineCurrent.load());
    if (const KxZone* zone = bar.IndexToZone(0)) {
        first = std::clamp(zone->lo, 0, kSequenceStepCount - 1);
        last = std::clamp(zone->hi, first, kSequenceStepCount - 1);
    }
    bar.current.store(previous);
}

std::string grid(const std::array<bool, kSequenceStepCount>& on, int loopFirst, int loopLast) {
    std::string text;
    for (int s = 0; s < kSequenceStepCount; ++s) {
        if (s > 0 && s % 4 == 0) {
            text += ' ';
        }
        const bool inLoop = s >= loopFirst && s <= loopLast;
        text += on[static_cast<std::size_t>(s)] ? '#' : inLoop ? '.' : ' ';
    }
    return text;
}

std::string trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

} // namespace

std::optional<KxLane> laneNamed(const std::string& name) {
    for (const LaneName& entry : kLaneNames) {
        if (sameText(name, entry.name) || sameText(name, entry.pageName)) {
            return entry.lane;
        }
    }
    return std::nullopt;
}

const char* laneName(KxLane lane) {
    for (const LaneName& entry : kLaneNames) {
        if (entry.lane == lane) {
            return entry.name;
        }
    }
    return "?";
}

std::vector<unsigned char> makeZonePreset(const HsOptions& options, double rate, std::string* error) {
    HsPresetPlan plan;
    plan.sampleRate = rate;
    if (options.loopBar) {
        plan.loopLo = options.loopBar->first - 1;
        plan.loopHi = options.loopBar->second - 1;
    }
    if (options.stepsPerBeat) {
        for (std::size_t p = 0; p < kAreaStepRates.size(); ++p) {
            if (kAreaStepRates[p] == *options.stepsPerBeat) {
                plan.values.push_back({kTempoArea, (static_cast<float>(p) + 0.2f) / 6.0f});
            }
        }
    }
    for (const HsZoneRequest& request : options.zones) {
        const auto lane = laneNamed(request.lane);
        if (!lane) {
            setError(error, "--zone: no lane is called '" + request.lane +
                                "' (X-Loop, Loop, Scratch, Reverse, Stretch, Vinyl, Tonal-Delay, Stutter, Crush, "
                                "Filter, Phaser, Chorus, Delay, Reverb)");
            return {};
        }
        plan.zones.push_back({*lane, request.first - 1, request.last - 1, request.pattern - 1});
    }
    return makePreset(plan, error);
}

bool readSequence(const std::vector<unsigned char>& preset, HsSequence& sequence, std::string* error) {
    auto client = objectWith(preset, error);
    if (!client) {
        return false;
    }
    HsSequence read;
    read.stepsPerBeat = client->stepsPerBeat > 0.0f ? static_cast<double>(client->stepsPerBeat) : 4.0;
    // The object keeps 4/3 as a float.
    if (std::fabs(read.stepsPerBeat - 4.0 / 3.0) < 1e-3) {
        read.stepsPerBeat = 4.0 / 3.0;
    }
    readLoopBar(*client, read.loopFirst, read.loopLast);
    for (const LaneName& entry : kLaneNames) {
        KxLaneZones& zones = *client->laneZones[static_cast<std::size_t>(entry.lane)];
        HsSequence::Lane lane;
        lane.name = entry.name;
        lane.on = stepsOf(zones, zones.engineCurrent.load());
        if (std::any_of(lane.on.begin(), lane.on.end(), [](bool b) { return b; })) {
            read.lanes.push_back(lane);
        }
    }
    sequence = std::move(read);
    return true;
}

int showPreset(const HsOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readFileBytes(options.showPresetFile, 64u << 20, bytes, &error)) {
        err << "hostsim: " << error << "\n";
        return kExitFailed;
    }
    auto client = objectWith(bytes, &error);
    if (!client) {
        err << "hostsim: " << options.showPresetFile << " is no preset of the plug-in: " << error << "\n";
        return kExitFailed;
    }
    HsSequence sequence;
    readSequence(bytes, sequence, &error);
    char header[160];
    std::snprintf(header, sizeof header, "%s: %g steps per beat, the sequence runs over steps %d-%d\n",
                  options.showPresetFile.c_str(), sequence.stepsPerBeat, sequence.loopFirst + 1,
                  sequence.loopLast + 1);
    out << header << "# a zone, . a step without, blank outside the loop bar\n";
    out << "                    1   5    9    13   17   21   25   29\n";
    for (const LaneName& entry : kLaneNames) {
        KxLaneZones& zones = *client->laneZones[static_cast<std::size_t>(entry.lane)];
        for (int pattern = 0; pattern < kPatterns; ++pattern) {
            const auto on = stepsOf(zones, static_cast<unsigned long>(pattern));
            const bool any = std::any_of(on.begin(), on.end(), [](bool b) { return b; });
            if (pattern > 0 && !any) {
                continue;
            }
            char line[128];
            std::snprintf(line, sizeof line, "%-12s p%-3d  %s\n", entry.name, pattern + 1,
                          grid(on, sequence.loopFirst, sequence.loopLast).c_str());
            out << line;
        }
    }
    // Every host parameter that differs from a fresh object's start value.
    auto fresh = std::make_unique<KxUniClient>(&silentHost, false);
    fresh->resume();
    out << "values that differ from the plug-in's start values:\n";
    int shown = 0;
    const VstInt32 count = client->getAeffect()->numParams;
    for (VstInt32 i = 0; i < count; ++i) {
        if (client->getParameter(i) == fresh->getParameter(i)) {
            continue;
        }
        char name[64] = {}, now[64] = {}, start[64] = {}, label[64] = {};
        client->getParameterName(i, name);
        client->getParameterDisplay(i, now);
        client->getParameterLabel(i, label);
        fresh->getParameterDisplay(i, start);
        char line[256];
        std::snprintf(line, sizeof line, "  %-20s %s%s%s   (start %s)\n", trimmed(name).c_str(), trimmed(now).c_str(),
                      label[0] != '\0' ? " " : "", trimmed(label).c_str(), trimmed(start).c_str());
        out << line;
        ++shown;
    }
    if (shown == 0) {
        out << "  none\n";
    }
    return kExitOk;
}

HsPluginSide pluginSide() {
    HsPluginSide side;
    side.demo = &runDemo;
    side.makePreset = &makeZonePreset;
    side.readSequence = &readSequence;
    side.showPreset = &showPreset;
    return side;
}

} // namespace hostsim
