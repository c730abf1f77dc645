// Sound files in the NKS format: a RIFF form "NIKS" of four chunks, the sound's
// description ("NISI") and controller pages ("NICA") as msgpack maps, the
// plug-in's identifier ("PLID") and the plug-in's own state block ("PCHK").
// The caller fills the public records and writes, or reads a file through the
// path constructor and takes the records and the state block. Files come from
// anywhere: every size is checked against the file and every decoded value
// against its kind before it is used. [main thread] throughout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxnks {

struct SoundInfoChunkType {
    std::string type;
    std::vector<std::string> subtypes;
};

struct SoundInfoChunk {
    std::string author;
    std::string name;
    std::string comment;
    std::string vendor;
    std::string deviceType;
    std::string uuid;
    std::vector<std::string> bankchain;
    std::vector<SoundInfoChunkType> types;
    std::vector<std::string> modes;
};

struct ParameterAssignment {
    std::uint32_t id = 0;
    std::string name;
    std::string section;
    bool autoname = false;
    bool vflag = false;
};

} // namespace kxnks

class KxChunkNKS {
public:
    // Reads the file; whatever cannot be read stays empty. The decoded sound
    // description is printed to standard output.
    KxChunkNKS(const char* path, unsigned int pluginId);
    // Refers to the caller's state block (nothing copied) when both are non-zero.
    KxChunkNKS(void* data, unsigned int size, unsigned int pluginId);
    ~KxChunkNKS();
    KxChunkNKS(const KxChunkNKS&) = delete;
    KxChunkNKS& operator=(const KxChunkNKS&) = delete;

    // Refers to the caller's block from now on, releasing one of its own.
    void setChunk(void* data, unsigned int size);
    // False, outputs untouched, without a state block.
    bool getChunk(void** data, unsigned int* size);
    // False when the file cannot be created or a write fails; an old file at path
    // is then as it was.
    bool writeNKS(const char* path);

    // The "NISI" and "NICA" payloads in a new array (release with delete[]); the length.
    static int toBinary(kxnks::SoundInfoChunk& info, unsigned char** out);
    static int toBinary(std::vector<kxnks::ParameterAssignment>& list, unsigned char** out);

    kxnks::SoundInfoChunk soundInfo;
    std::vector<kxnks::ParameterAssignment> assignments;
    bool ownsState = true;
    std::uint32_t pluginId = 0;
    std::uint32_t stateSize = 0;
    unsigned char* stateData = nullptr;

private:
    void releaseState();
    void read(const char* path);
    void readSoundInfo(const unsigned char* payload, std::size_t size);
};
