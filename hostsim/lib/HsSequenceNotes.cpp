#include "HsSequenceNotes.h"

#include <algorithm>

namespace hostsim {
namespace {

// The steps that are on, counted from 1, as spans: "5-8, 13".
std::string spans(const std::array<bool, kSequenceStepCount>& on) {
    std::string text;
    for (int s = 0; s < kSequenceStepCount; ++s) {
        if (!on[static_cast<std::size_t>(s)] || (s > 0 && on[static_cast<std::size_t>(s - 1)])) {
            continue;
        }
        int last = s;
        while (last + 1 < kSequenceStepCount && on[static_cast<std::size_t>(last + 1)]) {
            ++last;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(s + 1);
        if (last > s) {
            text += '-';
            text += std::to_string(last + 1);
        }
    }
    return text;
}

bool inLoop(const HsSequence::Lane& lane, const HsSequence& sequence) {
    for (int s = std::max(sequence.loopFirst, 0); s <= std::min(sequence.loopLast, kSequenceStepCount - 1); ++s) {
        if (lane.on[static_cast<std::size_t>(s)]) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> sequenceNotes(const HsSequence& sequence, const HsRenderFacts& facts) {
    if (sequence.lanes.empty() && sequence.elsewhere.empty()) {
        return {"note: no lane has a zone, so the plug-in passes the sound through; switch lanes on with --zone (for "
                "example --zone Filter:5-8) or give a --preset"};
    }
    if (sequence.lanes.empty()) {
        const HsSequence::Elsewhere& other = sequence.elsewhere.front();
        return {"note: no lane has a zone in pattern " + std::to_string(sequence.pattern + 1) +
                ", the pattern that played, so the plug-in passes the sound through; " + other.name +
                " has its zones in pattern " + std::to_string(other.pattern + 1) + ": " + other.howToPick};
    }
    if (!facts.sequenceMoved) {
        if (facts.freeRunning) {
            return {"note: the sequence never moved, so no zone played: with " + facts.freeRunSwitchLabel +
                    " on it runs only while a MIDI note is held; hold one with --note TIME,NOTE (for example --note "
                    "0,60), or switch " +
                    facts.freeRunSwitchLabel + " off in the window or with --param " + facts.freeRunSwitch +
                    "=0 to follow the host's transport"};
        }
        if (facts.transportStopped) {
            return {"note: the transport is stopped (--stopped) and the sequence follows it, so it never moved and "
                    "no zone played; leave out --stopped, or run the sequence free under a held note (--param " +
                    facts.freeRunSwitch + "=1 --note 0,60)"};
        }
        return {};
    }
    const auto heard = std::find_if(sequence.lanes.begin(), sequence.lanes.end(),
                                    [&](const HsSequence::Lane& lane) { return inLoop(lane, sequence); });
    if (heard == sequence.lanes.end()) {
        const HsSequence::Lane& lane = sequence.lanes.front();
        return {"note: no zone lies in the loop bar (steps " + std::to_string(sequence.loopFirst + 1) + "-" +
                std::to_string(sequence.loopLast + 1) + "), the steps the sequence runs over, so none played: " +
                lane.name + "'s zones lie on steps " + spans(lane.on) +
                "; give --loop-bar steps that hold them, or draw zones inside the loop bar"};
    }
    std::vector<std::string> notes;
    for (const HsSequence::Lane& lane : sequence.lanes) {
        if (!lane.unheard.empty() && inLoop(lane, sequence)) {
            notes.push_back("note: the " + lane.name + " lane's zones change nothing: " + lane.unheard);
        }
    }
    return notes;
}

} // namespace hostsim
