/*
 * Builds small WAV and AIFF files in memory and pairs each with the answers expected from the
 * reader. A few shared format and sample strings feed the chunk builder, whose chunkClaiming()
 * gives a chunk a size that need not match its bytes. Where header and contents disagree in a file
 * that opens, the expected frame count follows the bytes present, not the claim.
 */
#include "KxOlderAudioFixtures.h"

#include "KxAudioFileFixtures.h"

namespace kxtest {

// A file that opens with code 1 has a read result of 1 if it holds frames and 0 if it holds none;
// codes 0 and 2 come with zero frames. Which of those two applies depends on the format as well as
// the defect: three channels give 2 in a WAV but 0 in an AIFF, so do not even the codes out.
std::vector<HostileOlderFile> hostileOlderFiles() {
    using B = AudioFileBytes;
    // Some rows reuse these 40 bytes under another format, where they are no longer ten frames.
    const std::string frames10(40, '\x11');  // 10 frames of 16-bit stereo
    // The fourth argument is the bytes in one frame and must agree with the channels and bits: 2
    // channels of 16 bits make 4.
    const std::string fmt16 = wavFormat(1, 2, 44100, 4, 16);
    const std::string fmt24 = wavFormat(1, 2, 44100, 6, 24);
    // The count of 10 matches frames10, so a row that expects fewer frames does so because of its
    // sound chunk or chunk order.
    const std::string comm16 = aiffCommon(2, 10, 16, 44100);
    // Only whole frames count: 1030 bytes at 4 a frame give 257 with 2 bytes left over, and 1000
    // bytes at 3 a frame give 333 with 1 left over. A sound offset of 8 leaves 32 of the 40 bytes,
    // which is 8 frames.
    return {
        {"WavDataBeyondFile", B::wave().chunk("fmt ", fmt16).chunkClaiming("data", 1000000, frames10).bytes(), 1, 10, 1},
        {"WavDataSizeAllOnes", B::wave().chunk("fmt ", fmt16).chunkClaiming("data", 0xFFFFFFFF, frames10).bytes(), 1, 10, 1},
        // 0xFFFFFFFF / 6 frames of 6 bytes: the byte count overflows int.
        {"Wav24BitProductOverflow", B::wave().chunk("fmt ", fmt24).chunkClaiming("data", 0xFFFFFFFC, std::string(60, '\x7F')).bytes(), 1, 10, 1},
        {"WavCutInsideABlock", B::wave().chunk("fmt ", fmt16).chunkClaiming("data", 1200, std::string(1030, '\x22')).bytes(), 1, 257, 1},
        {"WavNoDataChunk", B::wave().chunk("fmt ", fmt16).chunk("LIST", "INFOISFTabcd").bytes(), 0, 0, 0},
        {"WavNoFormatChunk", B::wave().chunk("data", frames10).bytes(), 2, 0, 0},
        {"WavZeroFrames", B::wave().chunk("fmt ", fmt16).chunk("data", "").bytes(), 1, 0, 0},
        {"WavFormatCut", B::wave().raw("fmt \x10").bytes(), 2, 0, 0},
        {"WavFloat", B::wave().chunk("fmt ", wavFormat(3, 2, 44100, 8, 32)).chunk("data", frames10).bytes(), 2, 0, 0},
        {"WavThreeChannels", B::wave().chunk("fmt ", wavFormat(1, 3, 44100, 6, 16)).chunk("data", frames10).bytes(), 2, 0, 0},
        {"WavAlignDisagreesWithChannels", B::wave().chunk("fmt ", wavFormat(1, 1, 44100, 4, 16)).chunk("data", frames10).bytes(), 2, 0, 0},
        {"WavNotWave", "RIFF" + le32(4) + "AVI ", 2, 0, 0},
        {"RiffOnly", "RIFF", 2, 0, 0},
        {"UnknownMagic", "RIFX" + std::string(40, '\0'), 2, 0, 0},
        {"ThreeBytes", "RIF", 0, 0, 0},
        {"AiffFramesBeyondFile", B::aiff().chunk("COMM", aiffCommon(2, 100000, 16, 44100)).chunk("SSND", aiffSound(0, frames10)).bytes(), 1, 10, 1},
        {"AiffFramesAllOnes", B::aiff().chunk("COMM", aiffCommon(2, 0xFFFFFFFF, 24, 48000)).chunk("SSND", aiffSound(0, std::string(60, '\x01'))).bytes(), 1, 10, 1},
        {"AiffCutInsideABlock", B::aiff().chunk("COMM", aiffCommon(1, 800, 24, 96000)).chunk("SSND", aiffSound(0, std::string(1000, '\x05'))).bytes(), 1, 333, 1},
        {"AiffOffsetBeyondFile", B::aiff().chunk("COMM", comm16).chunk("SSND", be32(0xFFFFFFF0) + be32(0) + frames10).bytes(), 0, 0, 0},
        {"AiffOffsetInsideData", B::aiff().chunk("COMM", comm16).chunk("SSND", be32(8) + be32(0) + frames10).bytes(), 1, 8, 1},
        {"AiffNoSoundChunk", B::aiff().chunk("COMM", comm16).bytes(), 0, 0, 0},
        {"AiffZeroFrames", B::aiff().chunk("COMM", aiffCommon(2, 0, 16, 44100)).chunk("SSND", aiffSound(0, "")).bytes(), 1, 0, 0},
        {"AiffFirstChunkNotCommon", B::aiff().chunk("COMT", be16(0)).chunk("COMM", comm16).chunk("SSND", aiffSound(0, frames10)).bytes(), 0, 0, 0},
        {"AifcCompressed", B::aiff("AIFC").chunk("COMM", aiffCommon(2, 10, 16, 44100, "ima4")).chunk("SSND", aiffSound(0, frames10)).bytes(), 0, 0, 0},
        {"Aiff32000Hz", B::aiff().chunk("COMM", aiffCommon(2, 10, 16, 32000)).chunk("SSND", aiffSound(0, frames10)).bytes(), 2, 0, 0},
        {"Aiff8Bit", B::aiff().chunk("COMM", aiffCommon(2, 10, 8, 44100)).chunk("SSND", aiffSound(0, frames10)).bytes(), 2, 0, 0},
        {"AiffThreeChannels", B::aiff().chunk("COMM", aiffCommon(3, 10, 16, 44100)).chunk("SSND", aiffSound(0, frames10)).bytes(), 0, 0, 0},
        {"AiffCommonCut", B::aiff().chunkClaiming("COMM", 18, comm16.substr(0, 5)).bytes(), 0, 0, 0},
        {"AiffSoundHeaderCut", B::aiff().chunk("COMM", comm16).chunkClaiming("SSND", 8, "\0\0").bytes(), 0, 0, 0},
    };
}

} // namespace kxtest
