// Records channel MIDI events against a beat position and writes them as a
// Standard MIDI File: one track per channel that holds events, each opened with
// a tempo and a 4/4 time signature. Times are quantised to 1/240 of a beat and
// turned into ticks at the file's resolution; within a track, events keep the
// order of their times (equal times in the order they came). One thread at a
// time; [main thread] throughout.
#pragma once

#include "VstEvents.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class KxMidiTrack {
public:
    // The largest tick a delta time can reach.
    static constexpr int kMaxTick = 0x0FFFFFFF;

    KxMidiTrack() = default;
    ~KxMidiTrack() = default;
    KxMidiTrack(const KxMidiTrack&) = delete;
    KxMidiTrack& operator=(const KxMidiTrack&) = delete;

    // Keeps a copy of the event at its quantised beat; at or after the track's
    // length only note-offs are kept. Statuses below 0x80 are no events and are skipped.
    void addEvent(VstMidiEvent* event, double beat);

    std::vector<std::unique_ptr<VstMidiEvent>> events;
    unsigned int resolution = 480;
    double length = 0.0;
};

class KxMidiFile {
public:
    static constexpr int kNumTracks = 16;

    KxMidiFile(unsigned int tempoBpm, double lengthBeats, unsigned int ticksPerQuarter);
    ~KxMidiFile();
    KxMidiFile(const KxMidiFile&) = delete;
    KxMidiFile& operator=(const KxMidiFile&) = delete;

    // Channel events go to their channel's track; system messages are ignored. True.
    bool addEvent(VstMidiEvent* event, double beat);
    // Ends every note still sounding with a note-off at beat.
    void finishNoteOn(double beat);
    // Tracks holding at least one event.
    int getNumTracks() const;
    // 1 when the whole file was written, else 0 (an old file at path is then as it
    // was). A tempo of 0 writes nothing and fails.
    int writeFile(const char* path);

    // The steps of writeFile, each at the current file position: 1 when every
    // byte was written, else 0.
    int writeFileHeader();
    int writeTempo();
    int writeTimeSignature();
    int writeTrackHeader(int unused, int* lengthPosition);
    int writeTrackEnd();
    // A variable-length quantity: the bytes written, 0 on a failed write.
    int writeVarBit(int value);
    // Dragging a file out of the editor is not offered: does nothing.
    void doDrag();

    const std::string& getPath() const { return path; }

    KxMidiTrack tracks[kNumTracks];
    unsigned int resolution;
    unsigned int tempo;

private:
    int writeBytes(const void* data, std::size_t size);
    int writeTrack(const KxMidiTrack& track);

    int lastTick = 0;
    std::FILE* file = nullptr;
    std::string path;
};
