/*
 * Searches, cuts, compares and converts UTF-16 text, keeping no state between calls. A failed
 * forward search returns the string's length and a failed backward one returns -1, so callers must
 * test for the right value. The number readers skip leading white space, except the hexadecimal
 * one, stop at the first character that does not fit, and give 0 when there is no number rather
 * than reporting an error. Indexes count 16-bit units, so a character outside the basic plane
 * takes two.
 */
#include "engine/core/wide_string.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

int qzWideLength(const char16_t* text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

bool qzWideEndsWith(const qzWideString& s, const qzWideString& suffix) {
  if (suffix.size() > s.size()) return false;
  return s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool qzWideStartsWith(const qzWideString& s, const qzWideString& prefix) {
  if (prefix.size() > s.size()) return false;
  return s.compare(0, prefix.size(), prefix) == 0;
}

// In "a.b.c" the second '.' is at 3, and asking for a third gives the length, 5. An n below 1
// finds nothing, because seen is already 1 when first compared.
int qzWideFindChar(const qzWideString& s, char16_t c, int n) {
  int seen = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == c && ++seen == n) return static_cast<int>(i);
  return static_cast<int>(s.size());
}

int qzWideFindLastChar(const qzWideString& s, char16_t c, int n) {
  int seen = 0;
  // The test runs before the decrement, so i goes from size() - 1 down to 0 and an empty string
  // never enters the loop.
  for (size_t i = s.size(); i-- > 0;)
    if (s[i] == c && ++seen == n) return static_cast<int>(i);
  return -1;
}

int qzWideFind(const qzWideString& s, const qzWideString& sub, int n) {
  const int len = static_cast<int>(s.size());
  if (s.empty()) return len;
  int seen = 0;
  // Moving on by one rather than by sub's length counts overlapping matches: "aa" occurs twice in
  // "aaa", at 0 and at 1.
  for (size_t pos = s.find(sub); pos != qzWideString::npos; pos = s.find(sub, pos + 1))
    if (++seen == n) return static_cast<int>(pos);
  return len;
}

int qzWideFindLast(const qzWideString& s, const qzWideString& sub, int n) {
  if (s.empty() || sub.size() > s.size()) return -1;
  int seen = 0;
  // Starts one past the last place sub fits, since the decrement comes before the body: sizes 5
  // and 2 try 3 first. The length check above keeps this subtraction from wrapping.
  for (size_t pos = s.size() - sub.size() + 1; pos-- > 0;) {
    if (s.compare(pos, sub.size(), sub) == 0 && ++seen == n) return static_cast<int>(pos);
  }
  return -1;
}

bool qzWideEquals(const qzWideString& a, const qzWideString& b) { return a == b; }
bool qzWideDiffers(const qzWideString& a, const qzWideString& b) { return a != b; }
bool qzWideLess(const qzWideString& a, const qzWideString& b) { return a < b; }

qzWideString qzWideSubstr(const qzWideString& s, int start, int count) {
  // A negative start moves to 0 without shortening count: start -2 with count 3 gives the first
  // three characters.
  if (start < 0) start = 0;
  // substr throws when start lies past the end, so that case leaves here; a count running past the
  // end is simply cut.
  if (count <= 0 || static_cast<size_t>(start) >= s.size()) return qzWideString();
  return s.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

qzWideString qzWideTail(const qzWideString& s, int start) {
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) >= s.size()) return qzWideString();
  return s.substr(static_cast<size_t>(start));
}

// NUL counts as blank here, but tabs and line ends do not, unlike in IsWideSpace.
static bool IsTrimmed(char16_t c) { return c == u' ' || c == 0; }

qzWideString qzWideTrimStart(const qzWideString& s) {
  size_t b = 0;
  while (b < s.size() && IsTrimmed(s[b])) ++b;
  return s.substr(b);
}

qzWideString qzWideTrimEnd(const qzWideString& s) {
  size_t e = s.size();
  while (e > 0 && IsTrimmed(s[e - 1])) --e;
  return s.substr(0, e);
}

qzWideString qzWideTrim(const qzWideString& s) { return qzWideTrimStart(qzWideTrimEnd(s)); }

// Changes ASCII letters only; accented letters keep their case.
void qzWideUpper(qzWideString& s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
}

static bool IsWideSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

int qzWideToInt(const qzWideString& s, int start) {
  size_t i = start < 0 ? 0 : static_cast<size_t>(start);
  while (i < s.size() && IsWideSpace(s[i])) ++i;
  bool negative = false;
  // Takes one sign at most, so "+-5" stops at the '-' and gives 0.
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  // Saturates at the ends of the 32-bit range, as the wide atoi does.
  const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
  int64_t value = 0;
  // Clamping after each digit keeps the product well inside 64 bits however long the number is;
  // once at the limit, value stays there.
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) value = std::min(value * 10 + (s[i] - u'0'), limit);
  return static_cast<int>(negative ? -value : value);
}

float qzWideToFloat(const qzWideString& s, int start) {
  // strtod is locale-dependent; the engine never changes the C locale, and the
  // characters copied here are limited to what a decimal number can hold.
  size_t i = start < 0 ? 0 : static_cast<size_t>(start);
  while (i < s.size() && IsWideSpace(s[i])) ++i;
  std::string ascii;
  for (; i < s.size() && s[i] < 0x80; ++i) {
    const char c = static_cast<char>(s[i]);
    // The letters let through cover exponents, hexadecimal, "infinity" and "nan". strtod then uses
    // the longest valid start, so "1.5abc" still gives 1.5.
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' ||
          c == 'x' || c == 'X' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'p' || c == 'P' ||
          c == 'i' || c == 'n' || c == 'I' || c == 'N' || c == 't' || c == 'T' || c == 'y' || c == 'Y'))
      break;
    ascii.push_back(c);
  }
  return static_cast<float>(std::strtod(ascii.c_str(), nullptr));
}

int qzWideHexToInt(const qzWideString& s) {
  qzWideString upper = s;
  qzWideUpper(upper);
  size_t i = 0;
  if (upper.size() >= 2 && upper[0] == u'0' && upper[1] == u'X') i = 2;
  uint32_t value = 0;
  for (; i < upper.size(); ++i) {
    const char16_t c = upper[i];
    uint32_t digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else break;
    // Beyond eight digits the oldest fall off the top. "FFFFFFFF" fills all 32 bits and is
    // returned as -1.
    value = (value << 4) | digit;
  }
  return static_cast<int>(value);
}

qzWideString WideFromNarrow(const char* text) {
  qzWideString out;
  qzWideAssignNarrow(out, text, -1);
  return out;
}

void qzWideAssignNarrow(qzWideString& out, const char* text, int length) {
  out.clear();
  if (!text) return;
  // A negative length means up to the NUL. An explicit one copies NULs too, and text must hold
  // that many bytes.
  const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  out.resize(n);
  // Going through unsigned char keeps byte 0xE9 as U+00E9; a signed char would be extended to
  // 0xFFE9.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
}

std::string qzWideToNarrow(const qzWideString& s) {
  std::string out(s.size(), '\0');
  // Works per 16-bit unit, so a surrogate pair becomes two '?'.
  for (size_t i = 0; i < s.size(); ++i) out[i] = s[i] <= 0xFF ? static_cast<char>(s[i]) : '?';
  return out;
}

char* qzWideToNarrowAlloc(const qzWideString& s) {
  const std::string narrow = qzWideToNarrow(s);
  char* block = static_cast<char*>(std::malloc(narrow.size() + 1));
  std::memcpy(block, narrow.c_str(), narrow.size() + 1);
  return block;
}

bool EqualsIgnoreCase(const char* a, const char* b) {
  // A null pointer converts to an empty string, so null and "" compare equal.
  qzWideString wa = WideFromNarrow(a), wb = WideFromNarrow(b);
  qzWideUpper(wa);
  qzWideUpper(wb);
  return qzWideEquals(wa, wb);
}

std::string qzWideToUtf8(const qzWideString& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step of i skips the low half
      // just used.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      // Six low bits go in the last byte and the rest in the lead: U+00E9 becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

qzWideString qzWideFromUtf8(const std::string& s) {
  qzWideString out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    uint32_t cp;
    size_t extra;
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      // A continuation byte with no lead, or a byte from 0xF8 up, costs one replacement character.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      // The bounds test must come first, so that a sequence cut off by the end of the string is
      // not read past it.
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only the lead byte is skipped, so a valid character right after it survives: E2 41 gives
      // U+FFFD and then 'A'.
      ++i;
      continue;
    }
    i += extra + 1;
    // i has already passed the whole sequence, so a four-byte value above 0x10FFFF yields a single
    // U+FFFD.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      // The 20 bits left are split ten and ten: U+1F600 leaves 0xF600, giving D83D and DE00.
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(0xFFFD);
    }
  }
  return out;
}
