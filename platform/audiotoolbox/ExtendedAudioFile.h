// The platform's extended audio file service, reading side: an audio file opened
// by URL and read in a client format the caller sets (32-bit float PCM, packed,
// interleaved or one buffer per channel, any rate), converted from the file's own
// format and rate. libsndfile decodes the file (WAV, AIFF/AIFC, FLAC, Ogg Vorbis
// and Opus, MP3 and the rest it knows); libsamplerate converts the rate.
#pragma once

#include "CFURL.h"
#include "CoreAudioTypes.h"

struct ExtAudioFileObject;
using ExtAudioFileRef = ExtAudioFileObject*;
using ExtAudioFilePropertyID = UInt32;

inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_FileDataFormat = 0x66666D74;    // 'ffmt'
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_ClientDataFormat = 0x63666D74;  // 'cfmt'
inline constexpr ExtAudioFilePropertyID kExtAudioFileProperty_FileLengthFrames = 0x2366726D;  // '#frm'

inline constexpr OSStatus kExtAudioFileError_InvalidProperty = -66561;
inline constexpr OSStatus kExtAudioFileError_InvalidPropertySize = -66562;
inline constexpr OSStatus kExtAudioFileError_NonPCMClientFormat = -66563;
inline constexpr OSStatus kExtAudioFileError_InvalidDataFormat = -66566;
inline constexpr OSStatus kAudioFileUnsupportedFileTypeError = 0x7479703F;  // 'typ?'
inline constexpr OSStatus kAudioFileInvalidFileError = 0x6474613F;         // 'dta?'

// [any thread] Opens the file the URL names, when it is a regular file (never
// waiting on a named pipe or a device). noErr and a reference in *outExtAudioFile,
// else a non-zero status and a null reference. The reference reads the file it
// opened for as long as it lives, whatever the path names later.
OSStatus ExtAudioFileOpenURL(CFURLRef inURL, ExtAudioFileRef* outExtAudioFile);

// [any thread] kExtAudioFileProperty_ClientDataFormat (40 bytes): the format reads
// deliver from now on, starting again from the file's first frame. Float 32-bit
// packed PCM only, 1 to 8 channels, a finite rate from 1/256 to 256 times the file's.
OSStatus ExtAudioFileSetProperty(ExtAudioFileRef inExtAudioFile, ExtAudioFilePropertyID inPropertyID,
                                 UInt32 inPropertyDataSize, const void* inPropertyData);

// [any thread] kExtAudioFileProperty_FileLengthFrames (SInt64, in the file's own
// frames), kExtAudioFileProperty_FileDataFormat and ..._ClientDataFormat (40 bytes).
// The length is what the file's header declares: INT64_MAX for a file that declares
// none (a streamed FLAC), and whatever a damaged header says. Only reading to the
// end tells the frames a file holds; reads end there whatever the length says.
OSStatus ExtAudioFileGetProperty(ExtAudioFileRef inExtAudioFile, ExtAudioFilePropertyID inPropertyID,
                                 UInt32* ioPropertyDataSize, void* outPropertyData);

// [any thread] Reads up to *ioNumberFrames client frames into the buffers (no more
// than each buffer's byte size holds) and sets *ioNumberFrames and each byte size
// to what was delivered; 0 frames at the end of the file. Mono files reach every
// client channel; of a file with more channels than the client, the first ones.
OSStatus ExtAudioFileRead(ExtAudioFileRef inExtAudioFile, UInt32* ioNumberFrames, AudioBufferList* ioData);

// [any thread] Closes the file and frees the reference. A reference that is not
// open (null, or disposed before) is refused with paramErr, touching nothing.
OSStatus ExtAudioFileDispose(ExtAudioFileRef inExtAudioFile);

namespace audiotoolbox {

// [any thread] Files open now, disposals refused and the file frames decoded
// (all files together) since the process started.
long openFiles();
long refusedDisposals();
long long framesDecoded();

} // namespace audiotoolbox
