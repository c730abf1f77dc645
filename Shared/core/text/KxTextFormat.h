// Multi-line label text, number and note formatting and data dumps for export
// (cutting a text to a pixel width is the widgets' text layout's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum KxDataPrintTypes { kPrintFloat = 0, kPrintInt = 1, kPrintFloatAsInt = 2, kPrintByte = 3 };

// [any thread] Lines end at a line feed or at the two characters "\" "n".
int getnumLineBreaks(const char* text);
bool getLine(unsigned n, char* out, const char* text);
// The same into a buffer of the given capacity; a longer line is cut.
bool getLine(unsigned n, char* out, const char* text, size_t capacity);

// [any thread] Note name and octave, "%s %d"; out holds 8 bytes.
void valtonote(int v, char* out);
bool writeData(std::string& out, void* data, KxDataPrintTypes type, int count);
bool writeData(std::string& out, void** rows, KxDataPrintTypes type, int numRows, int numCols, bool braces);
int getRandomNumber(int lo, int hi);
int nextPow2(int v);
// Milliseconds since 1970 by the platform's process clock (CFRunLoop.h), which tests set.
uint64_t getCurrentMilliSecond();

