/*
 * Sorts channel events into sixteen time-ordered lists and turns those lists into a MIDI file in
 * one go. KxMidiFile::addEvent picks the list from the low four bits of the status, and
 * KxMidiTrack::addEvent stores a copy with its absolute tick in deltaFrames. finishNoteOn belongs
 * after the last event and before writeFile, since it looks only at what is already stored. The
 * write steps share the file member, which writeFile sets and clears again; without it they return
 * 0.
 */
#include "KxMidiFile.h"

#include "KxReplaceFile.h"

#include <algorithm>
#include <cmath>

namespace {
// A note-on with velocity 0 counts as a note-off, as MIDI defines it. The cast keeps a status such
// as 0x90 from turning negative where char is signed.
bool isNoteOff(const VstMidiEvent& event)
{
    const auto status = static_cast<unsigned char>(event.midiData[0]);
    return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && event.midiData[2] == 0);
}

// Data bytes that follow a channel status.
int dataBytes(unsigned char status)
{
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
    // messages two.
    return status >= 0xC0 && status <= 0xDF ? 1 : 2;
}

// Most significant byte first: 480 in two bytes gives 0x01, 0xE0. Bits above the given width are
// dropped.
void putBE(unsigned char* out, unsigned int value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
}
} // namespace

void KxMidiTrack::addEvent(VstMidiEvent* event, double beat)
{
    if (!event || static_cast<unsigned char>(event->midiData[0]) < 0x80)
        return;
    // Rounds to the nearest 1/240 beat: 0.501 becomes 120.74, cut to 120, so 0.5 beat, which is
    // tick 240 at a resolution of 480.
    const double q = std::trunc(beat * 240.0 + 0.5) / 240.0;
    // Note-offs pass even here, otherwise finishNoteOn could not end a note at the length itself.
    if (q >= length && !isNoteOff(*event))
        return;
    auto record = std::make_unique<VstMidiEvent>();
    *record = VstMidiEvent{};
    // A NaN or negative beat counts as 0; a beat beyond what a delta time reaches, as its end.
    const double ticks = q > 0.0 ? q * static_cast<double>(resolution) : 0.0;
    // The limit comes before the cast, since converting a double beyond the range of int is
    // undefined.
    record->deltaFrames = static_cast<VstInt32>(std::min(ticks, static_cast<double>(kMaxTick)));
    std::copy(event->midiData, event->midiData + 4, record->midiData);
    // Kept in time order: an event goes after those at or before its tick.
    const auto at = std::upper_bound(events.begin(), events.end(), record->deltaFrames,
                                     [](VstInt32 tick, const auto& e) { return tick < e->deltaFrames; });
    events.insert(at, std::move(record));
}

KxMidiFile::KxMidiFile(unsigned int tempoBpm, double lengthBeats, unsigned int ticksPerQuarter)
    : resolution(ticksPerQuarter), tempo(tempoBpm)
{
    for (auto& track : tracks) {
        track.resolution = ticksPerQuarter;
        track.length = lengthBeats;
    }
}

KxMidiFile::~KxMidiFile()
{
    if (file)
        std::fclose(file);
}

bool KxMidiFile::addEvent(VstMidiEvent* event, double beat)
{
    if (!event)
        return true;
    const auto status = static_cast<unsigned char>(event->midiData[0]);
    // Status 0x93 goes to tracks[3]. Values below 0x80 get through here as well and are turned
    // away by the track.
    if (status <= 0xEF)
        tracks[status & 0x0F].addEvent(event, beat);
    return true;
}

void KxMidiFile::finishNoteOn(double beat)
{
    for (int channel = 0; channel < kNumTracks; ++channel) {
        KxMidiTrack& track = tracks[channel];
        int open[128] = {};
        for (const auto& e : track.events) {
            const auto status = static_cast<unsigned char>(e->midiData[0]) & 0xF0;
            const int note = e->midiData[1] & 0x7F;
            if (isNoteOff(*e))
                --open[note];
            else if (status == 0x90)
                ++open[note];
        }
        // Runs only after the count is complete, because addEvent inserts into the vector the loop
        // above walks.
        for (int note = 0; note < 128; ++note) {
            if (open[note] > 0) {
                VstMidiEvent off{};
                off.midiData[0] = static_cast<char>(0x80 | channel);
                off.midiData[1] = static_cast<char>(note);
                track.addEvent(&off, beat);
            }
        }
    }
}

int KxMidiFile::getNumTracks() const
{
    return static_cast<int>(
        std::count_if(std::begin(tracks), std::end(tracks), [](const KxMidiTrack& t) { return !t.events.empty(); }));
}

int KxMidiFile::writeBytes(const void* data, std::size_t size)
{
    return file && std::fwrite(data, 1, size, file) == size ? 1 : 0;
}

int KxMidiFile::writeFileHeader()
{
    if (!file)
        return 0;
    // At least 1, matching writeFile, which writes an empty first track when no channel holds
    // events.
    const int count = std::max(getNumTracks(), 1);
    unsigned char header[14] = {'M', 'T', 'h', 'd'};
    putBE(header + 4, 6, 4);
    putBE(header + 8, count > 1 ? 1 : 0, 2);
    putBE(header + 10, static_cast<unsigned int>(count), 2);
    // The resolution must fit in 15 bits: the format reads a set top bit as SMPTE time.
    putBE(header + 12, resolution, 2);
    return writeBytes(header, sizeof header);
}

int KxMidiFile::writeTempo()
{
    if (tempo == 0)
        return 0;
    unsigned char event[7] = {0x00, 0xFF, 0x51, 0x03};
    // Microseconds per quarter note: 120 BPM gives 500000, stored as 0x07, 0xA1, 0x20.
    putBE(event + 4, 60000000u / tempo, 3);
    return writeBytes(event, sizeof event);
}

int KxMidiFile::writeTimeSignature()
{
    static const unsigned char event[8] = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    return writeBytes(event, sizeof event);
}

int KxMidiFile::writeTrackHeader(int, int* lengthPosition)
{
    static const unsigned char header[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    if (!file)
        return 0;
    // The position is handed back as an int, so one too large for that is refused before 4 is
    // added.
    const long at = std::ftell(file);
    if (at < 0 || at > 0x7FFFFFF0L)
        return 0;
    if (lengthPosition)
        *lengthPosition = static_cast<int>(at + 4);
    return writeBytes(header, sizeof header);
}

int KxMidiFile::writeTrackEnd()
{
    static const unsigned char event[4] = {0x00, 0xFF, 0x2F, 0x00};
    return writeBytes(event, sizeof event);
}

// Seven bits per byte, highest group first, with the top bit set on all but the last: 480 gives
// 0x83, 0x60. The clamp to 28 bits is what makes four bytes enough, and 0 still writes one byte.
int KxMidiFile::writeVarBit(int value)
{
    auto v = static_cast<unsigned int>(std::clamp(value, 0, KxMidiTrack::kMaxTick));
    unsigned char bytes[4];
    int n = 0;
    do {
        bytes[n++] = static_cast<unsigned char>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    unsigned char out[4];
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(bytes[n - 1 - i] | (i < n - 1 ? 0x80 : 0x00));
    return writeBytes(out, static_cast<std::size_t>(n)) ? n : 0;
}

void KxMidiFile::doDrag() {}

int KxMidiFile::writeTrack(const KxMidiTrack& track)
{
    int lengthPosition = 0;
    if (!writeTrackHeader(0, &lengthPosition) || !writeTempo() || !writeTimeSignature())
        return 0;
    // Ticks are stored as absolute times but written as differences, and each track starts
    // counting from 0 again.
    lastTick = 0;
    for (const auto& e : track.events) {
        const auto status = static_cast<unsigned char>(e->midiData[0]);
        if (!writeVarBit(e->deltaFrames - lastTick) || !writeBytes(e->midiData, 1 + dataBytes(status)))
            return 0;
        lastTick = e->deltaFrames;
    }
    if (!writeTrackEnd())
        return 0;
    const long end = std::ftell(file);
    if (end < 0)
        return 0;
    unsigned char length[4];
    // Counts the bytes after the length field. A track starting at 14 with one note-on at tick 0
    // has its length at 18 and ends at 45, which gives 45 - 18 - 4 = 23.
    putBE(length, static_cast<unsigned int>(end - lengthPosition - 4), 4);
    // Fills in the zero length left by writeTrackHeader, then returns to the end so that the next
    // track is appended.
    if (std::fseek(file, lengthPosition, SEEK_SET) != 0 || !writeBytes(length, 4) ||
        std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    return 1;
}

int KxMidiFile::writeFile(const char* filePath)
{
    if (!filePath || tempo == 0)
        return 0;
    // Written beside the path and put in place only whole: a failed write keeps the old file.
    KxReplacement out(filePath);
    file = out.stream();
    if (!file)
        return 0;
    path = filePath;
    int ok = writeFileHeader();
    const bool allEmpty = getNumTracks() == 0;
    for (int channel = 0; ok && channel < kNumTracks; ++channel) {
        if (!tracks[channel].events.empty() || (allEmpty && channel == 0))
            ok = writeTrack(tracks[channel]);
    }
    // The stream came from out, so it is dropped here: the destructor closes whatever file still
    // holds.
    file = nullptr;
    return ok && out.commit() ? 1 : 0;
}
