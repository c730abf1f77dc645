// Basic types, result codes and enumerations of the AAX SDK library stand-in:
// what an effect's description, its parameters and its render procedure are
// written with, and what the host and the effect exchange.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::int32_t AAX_Result;
typedef const char* AAX_CParamID; // parameter identifier text
typedef std::uint32_t AAX_CTypeID; // four-character code
typedef std::int32_t AAX_CFieldIndex; // field of an algorithm context record
typedef std::int32_t AAX_CPropertyValue;
typedef std::int32_t AAX_CProcPtrID;
typedef std::uint32_t AAX_CSelector;
typedef float AAX_CSampleRate;

// Four-character code, first character in the most significant byte.
constexpr AAX_CTypeID AAX_FourCC(char a, char b, char c, char d) {
    return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(c)) << 8) |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(d));
}

enum AAX_EError : AAX_Result {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    AAX_ERROR_INVALID_ARGUMENT = -20020,
    AAX_ERROR_DUPLICATE_ID = -20021,
    AAX_ERROR_OUT_OF_MEMORY = -20022,
    AAX_ERROR_UNKNOWN_EXCEPTION = -20023,
    AAX_ERROR_NOT_INITIALIZED = -20024,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20025,
    AAX_ERROR_UNIMPLEMENTED = -20026,
    AAX_ERROR_OBJECTS_ALIVE = -20027,
};

// Channel layouts; the low 16 bits count the channels.
enum AAX_EStemFormat : std::int32_t {
    AAX_eStemFormat_Mono = 0x00001,
    AAX_eStemFormat_Stereo = 0x10002,
    AAX_eStemFormat_None = -1,
};
constexpr std::int32_t AAX_STEM_FORMAT_CHANNEL_COUNT(std::int32_t stem) {
    return stem < 0 ? 0 : (stem & 0xFFFF);
}

enum AAX_EProperty : std::int32_t {
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_UsesClientGUI = 151,
};

enum AAX_EDataInPortType : std::int32_t {
    AAX_eDataInPortType_Unbuffered = 0,
    AAX_eDataInPortType_Buffered = 1,
};

enum AAX_EMIDINodeType : std::int32_t {
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
};

enum AAX_EParameterType : std::int32_t {
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

enum AAX_EUpdateSource : std::int32_t {
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter = 1,
    AAX_eUpdateSource_Chunk = 2,
};

// Identifiers of the create procedures an effect registers.
enum AAX_EProcPtrID : AAX_CProcPtrID {
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1,
};

// The render procedure: a batch of algorithm context records, one per
// instance, given as the first of an array of pointers and the array's end.
typedef void (*AAX_CProcessProc)(void* const inInstancesBegin[], const void* inInstancesEnd);
typedef std::int32_t (*AAX_CInstanceInitProc)(const void* inInstance, std::int32_t inAction);
typedef std::int32_t (*AAX_CBackgroundProc)();

// Field index of a member of an algorithm context record made of
// pointer-sized fields.
#define AAX_FIELD_INDEX(aContext, aMember) \
    (static_cast<AAX_CFieldIndex>(offsetof(aContext, aMember) / sizeof(void*)))

// A size in the host's view, vertical first.
struct AAX_Point {
    AAX_Point() = default;
    AAX_Point(float v, float h) : vert(v), horz(h) {}
    float vert = 0.0f;
    float horz = 0.0f;
};

// Version of this library, answered by ACFGetSDKVersion.
constexpr std::uint64_t kAAX_SDK_Version = 0x0002000600000000ull;
