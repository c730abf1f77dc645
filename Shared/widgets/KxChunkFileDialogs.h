// Saving and loading one chunkable object as a file the user picks in a file
// dialog: the dialog forms of saveClass and loadClass. The folder last used is
// remembered under the given preference key.
#pragma once

class AudioEffectX;
class KxChunkableClass;

// [main thread] A save dialog titled "Save File" for files of that type; true
// when a file was chosen and written (saveClassWithPath), false when cancelled
// or the save failed.
bool saveClass(KxChunkableClass* object, AudioEffectX* effect, const char* description, const char* extension,
               const char* folderKey);

// [main thread] An open dialog for files of that type; true when a file was
// chosen and the object's read of it succeeded (loadClassWithPath).
bool loadClass(KxChunkableClass* object, AudioEffectX* effect, const char* description, const char* extension,
               const char* folderKey);
