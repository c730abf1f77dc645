// Objects to chunks and chunks to files: the two-pass writer saveClass and its
// reader loadClass, their forms over a file path, and a folder path read from
// the settings store. (The header reader and file loading of the chunks
// themselves are KxChunk::readHeader/LoadFromFile and the KxStreamChunk file
// operations; the forms over a file dialog live with the file chooser.)
#pragma once

#include <string>

class KxChunk;
class KxChunkableClass;

// [main thread] Writes object into a fresh chunk in two passes (count, one
// exact zeroed buffer, header of type 26101977, real pass). True unless the
// object wrote a different number of words in the real pass.
bool saveClass(KxChunkableClass* object, KxChunk& chunk);

// [main thread] Reads the header (an unaccepted type is noticed, and reading
// goes on) and lets the object read; true exactly when its read returned 1.
// False, without asking the object, for a chunk without data. With takenBack the
// chunk is the object's own earlier state, read back by an undo or a redo.
bool loadClass(KxChunkableClass* object, KxChunk& chunk, bool takenBack = false);

// [main thread] Saves object into the file; an existing file is replaced only
// once the new one is completely written. On failure the notice "saving preset
// to %s failed" and false. On success the object's preset name becomes the file
// name without extension.
bool saveClassWithPath(KxChunkableClass* object, const char* path);

// [main thread] Loads the file (notice for an unaccepted type) and lets the
// object read it; true exactly when its read returned 1, and then the object's
// preset name becomes the file name without extension.
bool loadClassWithPath(KxChunkableClass* object, const char* path);

// [main thread] The text of the application's setting key, or "error".
std::string regkeyToPath(const char* key);
