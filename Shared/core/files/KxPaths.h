// files/: file reading and writing, paths and folder scans, settings, message boxes,
// preset descriptions.
//
// Path surgery on C strings (in the caller's buffer, which must hold the
// result) and on std::string. "/" separates; where stated "\" does too.
#pragma once

#include <cstddef>
#include <string>

// [any thread]
bool catseperatorifnotthere(char* path);
bool killseperatorifhere(char* path);
bool catextensionifnotthere(char* path, const char* ext);
void stripAndRepairExtension(char* path, const std::string& ext);
void oneDirUp(char* path);
void getpathfromfilepath(char* path);
// The file name without folders and extension; at most 103 characters.
void getfilename(char* path);
// The text after the last "."; at most 15 characters.
void getextension(char* path);
// 1 when src fit into dst (size bytes), 0 when it was cut or a pointer is null.
int KxStrCpy(char* dst, const char* src, long size);
void limitedStrCpy(char* dst, const char* src, unsigned size);

std::string getFileExtension(const std::string& s);
std::string getFileNameWithExtension(const std::string& s);
std::string getFileNameWithoutExtension(const std::string& s);
std::string getFolderName(const std::string& s);
