/*
 * Parses a Standard MIDI File held in memory into tracks of events with absolute ticks. One cursor
 * walks the header and chunk headers, and a second, bounded by the track's length, reads each
 * track's events. Cursor reads past the bound return 0 and clear a flag that stays cleared, so the
 * track's flag is checked once after its loop. On failure the output keeps what was parsed before
 * the fault.
 */
#include "KxSmfReader.h"

namespace kxtest {
namespace {

struct Cursor {
    const std::string& b;
    std::size_t at = 0;
    std::size_t end;
    bool ok = true;

    // Big-endian, as the format stores its numbers: bytes 01 E0 give 480.
    std::uint32_t u(int bytes)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            if (at >= end) {
                ok = false;
                return 0;
            }
            v = v << 8 | static_cast<std::uint8_t>(b[at++]);
        }
        return v;
    }
    // Seven bits per byte, high bit set while more follow: 81 48 gives 1 * 128 + 72 = 200. A
    // fourth byte that still has the high bit set is an error.
    std::uint32_t vlq()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t c = u(1);
            v = v << 7 | (c & 0x7F);
            if ((c & 0x80) == 0)
                return v;
        }
        ok = false;
        return 0;
    }
};

bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool readSmf(const std::string& bytes, SmfFile& out, std::string* error)
{
    out = SmfFile{};
    Cursor c{bytes, 0, bytes.size()};
    if (bytes.compare(0, 4, "MThd") != 0)
        return fail(error, "no MThd");
    c.at = 4;
    if (c.u(4) != 6)
        return fail(error, "header length is not 6");
    out.format = static_cast<int>(c.u(2));
    const std::uint32_t count = c.u(2);
    out.division = static_cast<int>(c.u(2));
    for (std::uint32_t t = 0; t < count; ++t) {
        if (c.at + 8 > bytes.size() || bytes.compare(c.at, 4, "MTrk") != 0)
            return fail(error, "track " + std::to_string(t) + " has no MTrk");
        c.at += 4;
        const std::uint32_t length = c.u(4);
        // Must precede the track cursor, whose end is trusted as a bound when indexing bytes.
        if (c.at + length > bytes.size())
            return fail(error, "track " + std::to_string(t) + " runs past the file");
        Cursor tc{bytes, c.at, c.at + length};
        std::vector<SmfEvent> events;
        std::uint32_t tick = 0;
        std::uint8_t running = 0;
        bool ended = false;
        while (tc.ok && tc.at < tc.end && !ended) {
            tick += tc.vlq();
            SmfEvent e;
            e.tick = tick;
            auto status = static_cast<std::uint8_t>(tc.u(1));
            // The byte read was already data, so it is put back and the last channel status is
            // used. With no earlier status, running is 0 and the final branch rejects the event.
            if (status < 0x80) { // running status
                --tc.at;
                status = running;
            }
            e.bytes.push_back(status);
            if (status == 0xFF) {
                e.bytes.push_back(static_cast<std::uint8_t>(tc.u(1)));
                const std::uint32_t n = tc.vlq();
                for (std::uint32_t i = 0; i < n && tc.ok; ++i)
                    e.bytes.push_back(static_cast<std::uint8_t>(tc.u(1)));
                // Index 1 exists even on a cut file, because a failed read still pushes a 0.
                ended = e.bytes[1] == 0x2F;
            } else if (status == 0xF0 || status == 0xF7) {
                const std::uint32_t n = tc.vlq();
                for (std::uint32_t i = 0; i < n && tc.ok; ++i)
                    e.bytes.push_back(static_cast<std::uint8_t>(tc.u(1)));
            } else if (status >= 0x80) {
                running = status;
                // Program change (Cn) and channel pressure (Dn) carry one data byte; the other
                // channel messages carry two.
                const int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                for (int i = 0; i < data; ++i)
                    e.bytes.push_back(static_cast<std::uint8_t>(tc.u(1)));
            } else {
                return fail(error, "data byte without a status");
            }
            events.push_back(std::move(e));
        }
        // The end-of-track event must be present and be the last thing inside the stated length.
        if (!tc.ok || !ended || tc.at != tc.end)
            return fail(error, "track " + std::to_string(t) + " is cut or does not end where its length says");
        out.tracks.push_back(std::move(events));
        c.at += length;
    }
    if (c.at != bytes.size())
        return fail(error, "bytes after the last track");
    return true;
}

} // namespace kxtest
