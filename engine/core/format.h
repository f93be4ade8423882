// printf-style formatting into wide strings, with the Windows wide-printf
// meaning of the conversions: in these formats "%s" takes a wide string
// (qzWideString or const char16_t*), "%hs"/"%S" a narrow one, "%c" a wide
// character. Arguments are captured with their types, so a mismatch prints
// something harmless instead of reading the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/wide_string.h"

struct qzFormatArg {
  enum Kind { Int, UInt, Double, WideText, NarrowText, Pointer };
  Kind kind;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const char16_t* ws;
    const char* ns;
    const void* p;
  };

  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  qzFormatArg(T v) : kind(Int), i(v) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T>, int> = 0>
  qzFormatArg(T v) : kind(UInt), u(v) {}
  template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  qzFormatArg(T v) : kind(Int), i(static_cast<int64_t>(v)) {}
  qzFormatArg(float v) : kind(Double), d(v) {}
  qzFormatArg(double v) : kind(Double), d(v) {}
  qzFormatArg(const char16_t* v) : kind(WideText), ws(v) {}
  qzFormatArg(char16_t* v) : kind(WideText), ws(v) {}
  qzFormatArg(const qzWideString& v) : kind(WideText), ws(v.c_str()) {}
  qzFormatArg(const char* v) : kind(NarrowText), ns(v) {}
  qzFormatArg(char* v) : kind(NarrowText), ns(v) {}
  qzFormatArg(const std::string& v) : kind(NarrowText), ns(v.c_str()) {}
  qzFormatArg(const void* v) : kind(Pointer), p(v) {}
  qzFormatArg(std::nullptr_t) : kind(Pointer), p(nullptr) {}
};

// The argument-list form: a view of captured arguments.
struct qzFormatArgs {
  const qzFormatArg* args;
  size_t count;
};

// At most this many characters come out; longer results are cut to the first
// (cap - 3) characters followed by "...", so a long log line or path never
// vanishes.
constexpr int kFormatMaxChars = 1023;

void qzWideFormatV(qzWideString& out, const char16_t* format, qzFormatArgs args);
void qzFormatV(qzWideString& out, const char* format, qzFormatArgs args);

template <class... A>
void qzWideFormat(qzWideString& out, const char16_t* format, const A&... a) {
  const qzFormatArg list[] = {qzFormatArg(a)..., qzFormatArg(0)};
  qzWideFormatV(out, format, qzFormatArgs{list, sizeof...(A)});
}

template <class... A>
void qzFormat(qzWideString& out, const char* format, const A&... a) {
  const qzFormatArg list[] = {qzFormatArg(a)..., qzFormatArg(0)};
  qzFormatV(out, format, qzFormatArgs{list, sizeof...(A)});
}
