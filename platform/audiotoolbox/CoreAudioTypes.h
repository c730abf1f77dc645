// The audio data descriptions of the platform's audio services: a stream format
// and a list of sample buffers, with the constants this system names.
#pragma once

#include <cstdint>

using OSStatus = std::int32_t;
using UInt32 = std::uint32_t;
using SInt64 = std::int64_t;
using Float64 = double;
using AudioFormatID = UInt32;
using AudioFormatFlags = UInt32;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;

inline constexpr AudioFormatID kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'

inline constexpr AudioFormatFlags kAudioFormatFlagIsFloat = 1u << 0;
inline constexpr AudioFormatFlags kAudioFormatFlagIsBigEndian = 1u << 1;
inline constexpr AudioFormatFlags kAudioFormatFlagIsSignedInteger = 1u << 2;
inline constexpr AudioFormatFlags kAudioFormatFlagIsPacked = 1u << 3;
inline constexpr AudioFormatFlags kAudioFormatFlagIsAlignedHigh = 1u << 4;
inline constexpr AudioFormatFlags kAudioFormatFlagIsNonInterleaved = 1u << 5;

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40, "the format record is 40 bytes");

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

// A list of mNumberBuffers buffers; callers with more than one allocate room for
// the rest after the first.
struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};
