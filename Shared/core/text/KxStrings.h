// text/: strings, text and number formatting, natural order, chord names.
//
// Small text helpers on bytes (no multi-byte awareness): case conversion,
// character filters for export, prefix/suffix/substring tests, tag lookup,
// splitting and replacing. Failures are reported by return value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Shared result buffers of the case conversions: one pair per thread. Each call
// overwrites the previous result; longer inputs are cut to 511 bytes.
constexpr size_t kToUpperBufferSize = 512;
extern thread_local char toupperstr[kToUpperBufferSize];
extern thread_local char toupperstr2[kToUpperBufferSize];

// [any thread]
void kx_ToUpper(char* s);
std::string kx_ToUpper(const std::string& s);
const char* kx_toupper(const char* s);
const char* kx_toupper2(const char* s);
const char* kx_tolower(const char* s);
void capitalize(std::string& s);
bool Kxisalnum(unsigned char c);
bool alphanum_isdigit(char c);
std::string removeVocals(const char* s);
// Copies into dst, which must hold the result (up to twice the input).
void insertChar13(const char* src, char* dst);
void eraseChar13(const char* src, char* dst);
void changeChar10ToBreak(const char* src, char* dst);
void changeChar34Add92(const char* src, char* dst);
void changeCharToJava(const char* src, char* dst);
void exchangebracketcontent(char* s, int n);

bool compareBegin(const char* s, const char* prefix);
bool containsStr(const char* s, const char* part);
bool compareextension(const char* s, const char* ext);
bool hasExtension(const char* path, const char* ext);
int findTag(std::string tag, std::string text);
std::string getTagContent(std::string tag, std::string text);

std::vector<std::string> Kx_split(const char* s, char sep);
bool replaceAll(std::string& s, const std::string& from, const std::string& to, size_t start);
// Replaces every occurrence, searching on after each inserted text; an empty
// search text is refused (false).
bool stringexchange(std::string& s, std::string from, std::string to);
