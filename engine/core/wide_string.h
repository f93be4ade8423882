// Wide strings: the UTF-16 text type of every name, path and message, and the
// shared search, compare, case, number and conversion helpers over it.
#pragma once

#include <cstdint>
#include <string>

// A growable string of 16-bit units that always keeps a terminating NUL.
using qzWideString = std::u16string;

// Search and compare. Indexes count characters from 0; n counts occurrences from 1.
int qzWideLength(const char16_t* text);
bool qzWideEndsWith(const qzWideString& s, const qzWideString& suffix);
bool qzWideStartsWith(const qzWideString& s, const qzWideString& prefix);
int qzWideFindChar(const qzWideString& s, char16_t c, int n = 1);
int qzWideFindLastChar(const qzWideString& s, char16_t c, int n = 1);
int qzWideFind(const qzWideString& s, const qzWideString& sub, int n = 1);
int qzWideFindLast(const qzWideString& s, const qzWideString& sub, int n = 1);
bool qzWideEquals(const qzWideString& a, const qzWideString& b);
bool qzWideDiffers(const qzWideString& a, const qzWideString& b);
bool qzWideLess(const qzWideString& a, const qzWideString& b);

// Pieces and case.
qzWideString qzWideSubstr(const qzWideString& s, int start, int count);
qzWideString qzWideTail(const qzWideString& s, int start);
qzWideString qzWideTrimStart(const qzWideString& s);
qzWideString qzWideTrimEnd(const qzWideString& s);
qzWideString qzWideTrim(const qzWideString& s);
void qzWideUpper(qzWideString& s);

// Numbers (locale-independent).
int qzWideToInt(const qzWideString& s, int start = 0);
float qzWideToFloat(const qzWideString& s, int start = 0);
int qzWideHexToInt(const qzWideString& s);

// Narrow text is the engine's 8-bit "ANSI" text: each byte is the code point
// of the same value, and converting back keeps characters up to 0xFF and
// writes '?' for the rest (what the Windows code-page conversion does).
qzWideString WideFromNarrow(const char* text);
void qzWideAssignNarrow(qzWideString& out, const char* text, int length = -1);
std::string qzWideToNarrow(const qzWideString& s);
// The same, as a malloc block of length + 1 bytes the caller frees with free().
char* qzWideToNarrowAlloc(const qzWideString& s);
bool EqualsIgnoreCase(const char* a, const char* b);

// UTF-8 is what the operating system takes for paths and what SDL hands in.
std::string qzWideToUtf8(const qzWideString& s);
qzWideString qzWideFromUtf8(const std::string& s);
