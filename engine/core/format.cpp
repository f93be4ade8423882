/*
 * Turns a printf-style format and a list of captured arguments into a wide string. qzWideFormatV
 * walks the format once, gathers each conversion into a Spec and draws arguments in order through
 * an ArgReader. Numbers are rebuilt as a narrow format for snprintf, which applies flags and width
 * itself, while text and characters are padded here by Emit. The result grows in a local string
 * and reaches out only at the end, so an argument may point into out itself.
 */
#include "engine/core/format.h"

#include <cstdio>
#include <cstring>

namespace {

// For width and precision, -1 means not given. Precision 0 is a real request: "%.0f" differs from
// "%f".
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = -1, precision = -1;
  enum Size { Default, Short, Char, Long, LongLong } size = Default;
  bool wideForced = false, narrowForced = false;
};

class ArgReader {
 public:
  explicit ArgReader(qzFormatArgs args) : args_(args) {}
  // Gives null once the arguments run out, which the converters turn into 0, 0.0 or "(null)". The
  // count leaves out the filler element that the header's templates put at the end of the array.
  const qzFormatArg* Next() { return next_ < args_.count ? &args_.args[next_++] : nullptr; }

 private:
  qzFormatArgs args_;
  size_t next_ = 0;
};

// Text counts as 0 and a double loses its fraction, so 3.9 gives 3. A large unsigned value keeps
// its bits and is turned back by the unsigned casts in FormatInteger.
int64_t AsInt(const qzFormatArg* a) {
  if (!a) return 0;
  switch (a->kind) {
    case qzFormatArg::Int: return a->i;
    case qzFormatArg::UInt: return static_cast<int64_t>(a->u);
    case qzFormatArg::Double: return static_cast<int64_t>(a->d);
    case qzFormatArg::Pointer: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a->p));
    default: return 0;
  }
}

double AsDouble(const qzFormatArg* a) {
  if (!a) return 0.0;
  switch (a->kind) {
    case qzFormatArg::Double: return a->d;
    case qzFormatArg::Int: return static_cast<double>(a->i);
    case qzFormatArg::UInt: return static_cast<double>(a->u);
    default: return 0.0;
  }
}

void Pad(qzWideString& out, int count, char16_t c) {
  // The test comes before the cast, because a negative count would become a huge size_t.
  if (count > 0) out.append(static_cast<size_t>(count), c);
}

// Applies width and the left flag to an already converted piece.
void Emit(qzWideString& out, const Spec& spec, const qzWideString& piece) {
  // Width 6 with "abc" gives 3 blanks. A width of -1 or one shorter than the piece gives a
  // negative count, which Pad ignores, so text is never cut here.
  const int padding = spec.width - static_cast<int>(piece.size());
  if (!spec.left) Pad(out, padding, u' ');
  out += piece;
  if (spec.left) Pad(out, padding, u' ');
}

// Numbers go through the C library, which has already applied flags and width.
void EmitNumber(qzWideString& out, const std::string& text) {
  // The cast keeps a byte above 0x7F from being sign-extended into a different 16-bit character.
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
}

// Rebuilds the conversion for snprintf: left, width 8, precision 2 and 'f' give "%-8.2f". A
// negative precision, possible through '*', is left out, which printf treats as none given. The
// length must match the type that is then passed to Print.
std::string NumberFormat(const Spec& spec, const char* length, char conversion) {
  std::string f = "%";
  if (spec.left) f += '-';
  if (spec.plus) f += '+';
  if (spec.space) f += ' ';
  if (spec.alt) f += '#';
  if (spec.zero) f += '0';
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  f += length;
  f += conversion;
  return f;
}

template <class T>
std::string Print(const std::string& format, T value) {
  char buffer[512];
  // snprintf returns the length it wanted, without the terminator, even when the buffer was too
  // small. That sizes the second attempt, which is needed for widths up to 4096.
  const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// The value is cut to the requested size before printing, so the prefix decides the outcome
// whatever type was captured: 300 with "%hhd" prints 44, and -1 with "%hhx" prints ff.
void FormatInteger(qzWideString& out, const Spec& spec, char conversion, const qzFormatArg* a) {
  const int64_t raw = AsInt(a);
  const bool isSigned = conversion == 'd' || conversion == 'i';
  std::string text;
  switch (spec.size) {
    case Spec::Char:
      text = isSigned ? Print(NumberFormat(spec, "", conversion), static_cast<int>(static_cast<int8_t>(raw)))
                      : Print(NumberFormat(spec, "", conversion), static_cast<unsigned>(static_cast<uint8_t>(raw)));
      break;
    case Spec::Short:
      text = isSigned ? Print(NumberFormat(spec, "", conversion), static_cast<int>(static_cast<int16_t>(raw)))
                      : Print(NumberFormat(spec, "", conversion), static_cast<unsigned>(static_cast<uint16_t>(raw)));
      break;
    case Spec::LongLong:
      text = isSigned ? Print(NumberFormat(spec, "ll", conversion), static_cast<long long>(raw))
                      : Print(NumberFormat(spec, "ll", conversion), static_cast<unsigned long long>(raw));
      break;
    // Long lands here as well, so "%ld" with 4294967297 prints 1.
    default:
      // int and long are 32-bit on the platform the formats were written for.
      text = isSigned ? Print(NumberFormat(spec, "", conversion), static_cast<int>(static_cast<int32_t>(raw)))
                      : Print(NumberFormat(spec, "", conversion), static_cast<unsigned>(static_cast<uint32_t>(raw)));
      break;
  }
  EmitNumber(out, text);
}

// A missing argument, a null text pointer and an argument that is not text all print "(null)".
// Precision is a maximum length and cuts that word too: "%.3s" turns "abcdef" into "abc".
void FormatText(qzWideString& out, const Spec& spec, bool wide, const qzFormatArg* a) {
  qzWideString piece;
  static const char16_t kNull[] = u"(null)";
  if (a && a->kind == qzFormatArg::WideText && a->ws) {
    piece = a->ws;
  } else if (a && a->kind == qzFormatArg::NarrowText && a->ns) {
    piece = WideFromNarrow(a->ns);
  } else {
    piece = kNull;
  }
  (void)wide;  // the argument's own type decides; the size prefix only documents intent
  if (spec.precision >= 0 && piece.size() > static_cast<size_t>(spec.precision))
    piece.resize(static_cast<size_t>(spec.precision));
  Emit(out, spec, piece);
}

}  // namespace

void qzWideFormatV(qzWideString& out, const char16_t* format, qzFormatArgs args) {
  qzWideString result;
  ArgReader reader(args);
  if (!format) format = u"";
  for (const char16_t* f = format; *f; ++f) {
    if (*f != u'%') {
      result.push_back(*f);
      continue;
    }
    // Keeps the place of the '%', so that an unfinished or unknown conversion can be copied whole.
    const char16_t* start = f++;
    if (*f == u'%') {
      result.push_back(u'%');
      continue;
    }
    Spec spec;
    // Flags may come in any order and repeat. A leading 0 is consumed here, so "%08d" is the zero
    // flag followed by width 8.
    for (;; ++f) {
      if (*f == u'-') spec.left = true;
      else if (*f == u'+') spec.plus = true;
      else if (*f == u' ') spec.space = true;
      else if (*f == u'#') spec.alt = true;
      else if (*f == u'0') spec.zero = true;
      else break;
    }
    if (*f == u'*') {
      spec.width = static_cast<int>(AsInt(reader.Next()));
      // A negative width from an argument means left-aligned, as in C: -8 acts like "%-8".
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
      ++f;
    } else {
      // The first digit replaces the -1 by 0 before it is added: "12" takes the width from -1 to 1
      // to 12.
      for (; *f >= u'0' && *f <= u'9'; ++f) spec.width = (spec.width < 0 ? 0 : spec.width) * 10 + (*f - u'0');
    }
    if (spec.width > 4096) spec.width = 4096;
    if (*f == u'.') {
      ++f;
      // A dot without digits means precision 0, so "%.f" prints 3 for 2.7.
      spec.precision = 0;
      if (*f == u'*') {
        spec.precision = static_cast<int>(AsInt(reader.Next()));
        ++f;
      } else {
        for (; *f >= u'0' && *f <= u'9'; ++f) spec.precision = spec.precision * 10 + (*f - u'0');
      }
      if (spec.precision > 4096) spec.precision = 4096;
    }
    // Prefixes are read until another character appears, so doubled ones build on each other: "hh"
    // ends as Char and "ll" as LongLong.
    for (bool more = true; more;) {
      switch (*f) {
        case u'h':
          if (spec.size == Spec::Short) spec.size = Spec::Char;
          else spec.size = Spec::Short;
          spec.narrowForced = true;
          ++f;
          break;
        case u'l':
          spec.size = spec.size == Spec::Long ? Spec::LongLong : Spec::Long;
          spec.wideForced = true;
          ++f;
          break;
        case u'w':
          spec.wideForced = true;
          ++f;
          break;
        case u'L':
        case u'z':
        case u'j':
        case u't':
          spec.size = Spec::LongLong;
          ++f;
          break;
        case u'I':
          // The tests run left to right and stop at the first mismatch, so f[2] is not read when
          // f[1] ends the format.
          if (f[1] == u'6' && f[2] == u'4') {
            spec.size = Spec::LongLong;
            f += 3;
          } else if (f[1] == u'3' && f[2] == u'2') {
            spec.size = Spec::Default;
            f += 3;
          } else {
            spec.size = Spec::LongLong;
            ++f;
          }
          break;
        default: more = false;
      }
    }
    const char16_t conversion = *f;
    switch (conversion) {
      case u'd':
      case u'i':
      case u'u':
      case u'o':
      case u'x':
      case u'X': FormatInteger(result, spec, static_cast<char>(conversion), reader.Next()); break;
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        // The length stays empty even after a prefix such as "L", because AsDouble returns a
        // double and snprintf would otherwise expect a long double.
        EmitNumber(result, Print(NumberFormat(spec, "", static_cast<char>(conversion)), AsDouble(reader.Next())));
        break;
      case u'c':
      case u'C': {
        const qzFormatArg* a = reader.Next();
        int64_t v = AsInt(a);
        // A narrow character keeps only its low byte: 0x141 becomes 0x41, 'A'.
        if (conversion == u'C' || (spec.narrowForced && !spec.wideForced)) v &= 0xFF;
        Spec textSpec = spec;
        textSpec.precision = -1;
        Emit(result, textSpec, qzWideString(1, static_cast<char16_t>(v)));
        break;
      }
      case u's':
      case u'S':
        FormatText(result, spec, conversion == u's' ? !spec.narrowForced : spec.wideForced, reader.Next());
        break;
      case u'p': {
        const qzFormatArg* a = reader.Next();
        const uintptr_t v =
            a && a->kind == qzFormatArg::Pointer ? reinterpret_cast<uintptr_t>(a->p) : static_cast<uintptr_t>(AsInt(a));
        // Flags and width from the format are dropped in favour of two digits per pointer byte:
        // with 8-byte pointers 0x1A2B prints as 0000000000001A2B.
        Spec hex;
        hex.zero = true;
        hex.width = static_cast<int>(sizeof(void*) * 2);
        EmitNumber(result, Print(NumberFormat(hex, "ll", 'X'), static_cast<unsigned long long>(v)));
        break;
      }
      case u'n':
        // The argument is still consumed, so the conversions after it stay matched to theirs.
        reader.Next();  // writing through an argument is never honoured
        break;
      case 0:
        // A format ending inside a conversion: copy what is there and stop.
        result.append(start, f);
        // Steps back so that the loop's own ++f lands on the terminator again and ends the loop
        // instead of passing it.
        --f;
        break;
      default:
        // An unknown conversion is copied as it stands.
        result.append(start, f + 1);
        break;
    }
  }
  // The cap covers the whole result, padding included: 2000 characters become 1020 and the three
  // dots.
  if (result.size() > static_cast<size_t>(kFormatMaxChars)) {
    result.resize(kFormatMaxChars - 3);
    result += u"...";
  }
  out = std::move(result);
}

void qzFormatV(qzWideString& out, const char* format, qzFormatArgs args) {
  const qzWideString wide = WideFromNarrow(format);
  qzWideFormatV(out, wide.c_str(), args);
}
