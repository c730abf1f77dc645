// NKS sound files: the RIFF layout and msgpack payloads byte for byte, the
// round trip of the sound description and state, and hostile files read quietly.
#include "KxChunkNKS.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <msgpack.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts four bytes together from the highest down, so 12 00 00 00 (hex) gives 18. The cast to an
// unsigned byte matters: a plain char of 0x80 or more may be negative and would fill the higher
// bits with ones. The caller must make sure that four bytes exist from at.
std::uint32_t le32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The inverse of the reader above: the lowest byte goes first, and the cast keeps just the low
// eight bits of each shift.
std::string le32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// The size field counts the version word and the payload but not the pad byte. For "abc" it holds
// 7, and the chunk takes 16 bytes: code, size, version, three bytes and one zero.
std::string chunk(const std::string& code, const std::string& payload)
{
    std::string out = code + le32(static_cast<std::uint32_t>(payload.size() + 4)) + le32(1) + payload;
    if (payload.size() % 2)
        out += '\0';
    return out;
}

// The size counts the form type and the chunks, which is the whole file less its first eight
// bytes.
std::string form(const std::string& chunks)
{
    return "RIFF" + le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "NIKS" + chunks;
}

// Decodes a payload into msgpack-c's text form, written with "=" for its "=>".
std::string decoded(const std::string& payload)
{
    // The unpacked object keeps its arrays and maps in the zone, so the zone may be destroyed only
    // after the text has been printed.
    msgpack_zone zone;
    msgpack_zone_init(&zone, 4096);
    msgpack_object obj;
    std::size_t off = 0;
    std::string out;
    // Success means exactly one object filling the payload. Truncated data or bytes left over give
    // an empty text, which then fails the comparison in the test.
    if (msgpack_unpack(payload.data(), payload.size(), &off, &zone, &obj) == MSGPACK_UNPACK_SUCCESS) {
        char text[8192];
        const int n = msgpack_object_print_buffer(text, sizeof text, obj);
        out.assign(text, static_cast<std::size_t>(n > 0 ? n : 0));
    }
    msgpack_zone_destroy(&zone);
    // Only the ">" goes, so the next search can start at the same place: what stands there no
    // longer matches.
    for (std::size_t at = out.find("=>"); at != std::string::npos; at = out.find("=>", at))
        out.erase(at + 1, 1);
    return out;
}

class ChunkNKSTest : public kxtest::TempHomeTest {};

TEST_F(ChunkNKSTest, AFileHoldsFourChunksInOrderWithPaddedOddPayloads)
{
    // Five bytes, an odd count, so that the state chunk needs a pad byte.
    unsigned char state[5] = {1, 2, 3, 4, 5};
    KxChunkNKS nks(state, 5, 0x4B785A54);
    nks.soundInfo.name = "Pad";
    nks.soundInfo.vendor = "Quintavelle";
    nks.soundInfo.deviceType = "FX";
    const std::string path = homeFile("a.nksf");
    ASSERT_TRUE(nks.writeNKS(path.c_str()));
    const std::string b = kxtest::readFile(path);
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 4), "NIKS");
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    std::size_t at = 12;
    std::vector<std::string> codes;
    // Walks the chunks by their own size fields, as a reader would. The condition leaves room for
    // a full 12-byte header before it is read.
    while (at + 12 <= b.size()) {
        codes.push_back(b.substr(at, 4));
        const std::uint32_t size = le32(b, at + 4);
        EXPECT_EQ(le32(b, at + 8), 1u);
        // The size includes the version word that has already been read, hence the 4 taken off.
        const std::string payload = b.substr(at + 12, size - 4);
        if (codes.back() == "PCHK") {
            EXPECT_EQ(payload, std::string("\1\2\3\4\5"));
        }
        if (codes.back() == "PLID") {
            // The number is the constructor's third argument, 0x4B785A54, in decimal.
            EXPECT_EQ(decoded(payload), "{\"VST.magic\"=1266178644}");
        }
        // For the state the size field is 9: 12 bytes of header, 5 of payload and 1 of padding
        // move the position on by 18.
        at += 12 + (size - 4) + ((size - 4) % 2);
        if ((size - 4) % 2) {
            EXPECT_EQ(b[at - 1], '\0');
        }
    }
    // Ending exactly here shows that the sizes and pads add up and that no stray bytes follow the
    // last chunk.
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(codes, (std::vector<std::string>{"NISI", "NICA", "PLID", "PCHK"}));
}

// Name, vendor, device type and bank chain are written even when empty, as the vendor and bank
// chain show here. Author, comment, UUID, types and modes are left out when they hold nothing.
TEST_F(ChunkNKSTest, TheSoundDescriptionWritesOnlyWhatItHas)
{
    kxnks::SoundInfoChunk bare;
    bare.name = "N";
    bare.vendor = "";
    bare.deviceType = "FX";
    unsigned char* data = nullptr;
    // The call allocates the buffer and returns its length in bytes. The caller owns it and must
    // release it with delete[].
    int n = KxChunkNKS::toBinary(bare, &data);
    std::string payload(reinterpret_cast<char*>(data), static_cast<std::size_t>(n));
    delete[] data;
    EXPECT_EQ(static_cast<std::uint8_t>(payload[0]), 0x84); // a fixmap of four
    EXPECT_EQ(decoded(payload), "{\"name\"=\"N\", \"vendor\"=\"\", \"deviceType\"=\"FX\", \"bankchain\"=[]}");

    kxnks::SoundInfoChunk full = bare;
    full.author = "A";
    full.comment = "C";
    full.uuid = "U";
    full.bankchain = {"Zelvatrem", "Factory"};
    full.types = {{"Drums", {"a", "b"}}};
    full.modes = {"Glitch"};
    n = KxChunkNKS::toBinary(full, &data);
    payload.assign(reinterpret_cast<char*>(data), static_cast<std::size_t>(n));
    delete[] data;
    // A type is flattened into rows: first its name alone, then one row for each subtype. "Drums"
    // with "a" and "b" therefore makes three rows.
    EXPECT_EQ(decoded(payload), "{\"author\"=\"A\", \"name\"=\"N\", \"comment\"=\"C\", \"vendor\"=\"\", "
                                "\"deviceType\"=\"FX\", \"UUID\"=\"U\", \"bankchain\"=[\"Zelvatrem\", \"Factory\"], "
                                "\"types\"=[[\"Drums\"], [\"Drums\", \"a\"], [\"Drums\", \"b\"]], "
                                "\"modes\"=[\"Glitch\"]}");
}

TEST_F(ChunkNKSTest, AssignmentsFillPagesOfEightWithFillers)
{
    // Only the first assignment gets a section, so the expected texts also show that an empty
    // section leaves its key out.
    auto pagesFor = [](std::size_t count) {
        std::vector<kxnks::ParameterAssignment> list(count);
        for (std::size_t i = 0; i < count; ++i)
            list[i] = {static_cast<std::uint32_t>(i), "P" + std::to_string(i), i == 0 ? "Sec" : "", true, false};
        unsigned char* data = nullptr;
        const int n = KxChunkNKS::toBinary(list, &data);
        std::string payload(reinterpret_cast<char*>(data), static_cast<std::size_t>(n));
        delete[] data;
        return decoded(payload);
    };
    // No assignments means no page at all, not a page of fillers.
    EXPECT_EQ(pagesFor(0), "{\"ni8\"=[]}");
    const std::string filler = "{\"autoname\"=true, \"vflag\"=false}";
    std::string eight = "{\"ni8\"=[[{\"autoname\"=true, \"id\"=0, \"name\"=\"P0\", \"section\"=\"Sec\", \"vflag\"=false}";
    for (int i = 1; i < 8; ++i)
        eight += ", {\"autoname\"=true, \"id\"=" + std::to_string(i) + ", \"name\"=\"P" + std::to_string(i) +
                 "\", \"vflag\"=false}";
    EXPECT_EQ(pagesFor(8), eight + "]]}");
    // The ninth entry opens a second page, and seven fillers without id or name bring that page up
    // to eight.
    std::string nine = eight + "], [{\"autoname\"=true, \"id\"=8, \"name\"=\"P8\", \"vflag\"=false}";
    for (int i = 0; i < 7; ++i)
        nine += ", " + filler;
    EXPECT_EQ(pagesFor(9), nine + "]]}");
}

TEST_F(ChunkNKSTest, AWrittenFileReadsBack)
{
    // The odd length forces a pad byte into the file. The size read back must still be 1001, so
    // padding must not leak into the state.
    std::vector<unsigned char> state(1001);
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i] = static_cast<unsigned char>(i * 7);
    KxChunkNKS out(state.data(), static_cast<unsigned>(state.size()), 7);
    out.soundInfo = {"Au", "Name", "Co", "Ve", "FX", "1234-uuid", {"B1", "B2"}, {{"T", {"a", "b"}}}, {"M"}};
    // Default assignments are enough here: they only have to be in the file, to show that reading
    // leaves them alone.
    out.assignments.resize(3);
    const std::string path = homeFile("round.nksf");
    ASSERT_TRUE(out.writeNKS(path.c_str()));

    // The reading constructor prints the description to standard output. Capturing it keeps the
    // test log short and lets the text be checked.
    testing::internal::CaptureStdout();
    KxChunkNKS in(path.c_str(), 99);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("\"Name\""), std::string::npos);
    EXPECT_EQ(in.soundInfo.author, "Au");
    EXPECT_EQ(in.soundInfo.name, "Name");
    EXPECT_EQ(in.soundInfo.comment, "Co");
    EXPECT_EQ(in.soundInfo.vendor, "Ve");
    EXPECT_EQ(in.soundInfo.deviceType, "FX");
    EXPECT_EQ(in.soundInfo.uuid, "1234-uuid");
    EXPECT_EQ(in.soundInfo.bankchain, (std::vector<std::string>{"B1", "B2"}));
    EXPECT_EQ(in.soundInfo.modes, (std::vector<std::string>{"M"}));
    // The rows are not merged again on reading: one type with two subtypes comes back as three
    // entries, the first without a subtype.
    ASSERT_EQ(in.soundInfo.types.size(), 3u);
    EXPECT_EQ(in.soundInfo.types[0].subtypes, (std::vector<std::string>{}));
    EXPECT_EQ(in.soundInfo.types[1].subtypes, (std::vector<std::string>{"a"}));
    EXPECT_EQ(in.soundInfo.types[2].subtypes, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(in.assignments.empty()); // pages are not read back
    // The id comes from the constructor's argument, not from the 7 stored in the file.
    EXPECT_EQ(in.pluginId, 99u);
    void* data = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(in.getChunk(&data, &size));
    EXPECT_TRUE(in.ownsState);
    ASSERT_EQ(size, state.size());
    EXPECT_EQ(std::memcmp(data, state.data(), size), 0);

    // Handing the object a block of the caller's releases its own.
    unsigned char mine[2] = {9, 9};
    in.setChunk(mine, 2);
    EXPECT_FALSE(in.ownsState);
    ASSERT_TRUE(in.getChunk(&data, &size));
    // The object keeps the caller's pointer and makes no copy, so the block must live as long as
    // the object may use it.
    EXPECT_EQ(data, mine);
    in.setChunk(nullptr, 0);
    EXPECT_FALSE(in.getChunk(&data, &size));
}

TEST_F(ChunkNKSTest, ChunksInAnotherOrderAndLowerCaseUuidReadTheSame)
{
    std::string info;
    // 0x82 opens a map of two pairs. In the strings below, 0xa0 plus the length stands before each
    // text.
    info += static_cast<char>(0x82);
    info += "\xa4uuid\xa2u1";
    info += "\xa4name\xa1X";
    // The state has three bytes, so the reader must step over its pad byte to find the next
    // header, then skip a code it does not know before it reaches the description.
    const std::string file = form(chunk("PCHK", "abc") + chunk("JUNK", "zz") + chunk("NISI", info));
    const std::string path = homeFile("order.nksf");
    ASSERT_TRUE(kxtest::writeFile(path, file));
    testing::internal::CaptureStdout();
    KxChunkNKS in(path.c_str(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(in.soundInfo.uuid, "u1");
    EXPECT_EQ(in.soundInfo.name, "X");
    void* data = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(in.getChunk(&data, &size));
    EXPECT_EQ(std::string(static_cast<char*>(data), size), "abc");
}

TEST_F(ChunkNKSTest, HostileFilesReadQuietly)
{
    KxChunkNKS good(nullptr, 0, 1);
    good.soundInfo.name = "Name";
    good.soundInfo.types = {{"T", {"s"}}};
    unsigned char state[3] = {1, 2, 3};
    good.setChunk(state, 3);
    const std::string goodPath = homeFile("good.nksf");
    ASSERT_TRUE(good.writeNKS(goodPath.c_str()));
    const std::string bytes = kxtest::readFile(goodPath);

    std::vector<std::string> files;
    // Every proper prefix of a good file, from no bytes at all to one byte short, so that each
    // field is cut at each place.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        files.push_back(bytes.substr(0, cut));
    // The lengths are given because the bytes are not plain text. The "bankchain" literal is split
    // since its "b" would otherwise be taken as another hex digit of the escape before it.
    const std::string strings[] = {
        std::string("\xdd\xff\xff\xff\xff", 5),                       // an array claiming 4 G entries
        std::string("\xdf\x7f\xff\xff\xff", 5),                       // a map claiming 2 G pairs
        std::string("\xdb\xff\xff\xff\xf0", 5),                       // a string past the payload
        std::string("\x81\x01\x02", 3),                               // a key that is no string
        std::string("\x81\xa4name\x93\x01\x02\x03", 10),              // a value of another kind
        std::string("\x81\xa5types\x92\x01\xa1x", 11),                // type entries that are no arrays
        std::string("\x81\xa9" "bankchain\x92\x05\xc0", 14),             // array elements of other kinds
        std::string("\xc1", 1),                                       // a byte msgpack never uses
        std::string("\x93\x01\x02\x03", 4),                           // no map
        std::string(40, '\x91') + "\x90",                             // nested deeper than allowed
        std::string("\x80\x80", 2),                                   // bytes after the object
    };
    // A good state follows each bad description, so the reader also has something to go on to.
    for (const auto& s : strings)
        files.push_back(form(chunk("NISI", s) + chunk("PCHK", "ok")));
    files.push_back(form("PCHK" + le32(0xFFFFFFFFu) + le32(1)));             // a block far beyond the file
    files.push_back(form("NISI" + le32(2) + le32(1) + chunk("PCHK", "ok"))); // a size below 4
    files.push_back(form("JUNK" + le32(0x7FFFFFF0u) + le32(1)));            // a skip beyond the file

    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = homeFile("hostile.nksf");
        ASSERT_TRUE(kxtest::writeFile(path, files[i]));
        testing::internal::CaptureStdout();
        KxChunkNKS in(path.c_str(), 1);
        testing::internal::GetCapturedStdout();
        void* data = nullptr;
        unsigned size = 0;
        // Whether a state is found is left open, as some cuts lose it. One that is handed out must
        // not claim more bytes than the file had.
        if (in.getChunk(&data, &size)) {
            EXPECT_LE(size, files[i].size()) << i;
        }
    }
    // A file that does not exist leaves an object that can still be used, with no state and an
    // empty name.
    KxChunkNKS missing(homeFile("none.nksf").c_str(), 5);
    void* data = nullptr;
    unsigned size = 0;
    EXPECT_FALSE(missing.getChunk(&data, &size));
    EXPECT_TRUE(missing.soundInfo.name.empty());
}

TEST_F(ChunkNKSTest, WriteFailuresReturnFalse)
{
    KxChunkNKS nks(nullptr, 0, 1);
    // The folders in this path do not exist, so the file cannot be created. The null path below
    // must be turned down as well.
    EXPECT_FALSE(nks.writeNKS(homeFile("no/such/folder/x.nksf").c_str()));
    EXPECT_FALSE(nks.writeNKS(nullptr));
}

} // namespace
