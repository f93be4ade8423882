/*
 * Pins down what the engine's printf-like formatter writes. Most expectations go through F, which
 * formats into a wide string and returns it as UTF-8 to compare with plain literals. The last test
 * calls qzFormat and qzWideFormat directly, because it measures the length of the wide result.
 */
#include "engine/core/format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Narrow(const qzWideString& s) { return qzWideToUtf8(s); }

template <class... A>
std::string F(const char* format, const A&... a) {
  qzWideString out;
  qzFormat(out, format, a...);
  return Narrow(out);
}

}  // namespace

TEST(Format, ConversionsFollowTheWideFormatter) {
  const qzWideString name = u"Console.RTF";
  EXPECT_EQ(F("%s: %s ^1%s^7 not found!", u"qzTextureFactory", u"Texture", name),
            "qzTextureFactory: Texture ^1Console.RTF^7 not found!");
  EXPECT_EQ(F("Shot%s%d.TGA", u"000", 1), "Shot0001.TGA");
  EXPECT_EQ(F("%hs and %S", "narrow", "also"), "narrow and also");
  // The sign counts towards the width: -42 in %06d is "-00042", six characters.
  EXPECT_EQ(F("%.2f|%.4f|%5.1f|%-6d|%06d|%+d", 1.0 / 3, 2.5f, 3.14159, 42, -42, 7),
            "0.33|2.5000|  3.1|42    |-00042|+7");
  EXPECT_EQ(F("%x %X %#x %o %u", 255, 255, 255, 8, -1), "ff FF 0xff 10 4294967295");
  EXPECT_EQ(F("%c%c", u'O', 'K'), "OK");
  EXPECT_EQ(F("%5s|%-5s|%.2s", u"ab", u"ab", u"abcdef"), "   ab|ab   |ab");
  // A star takes its number from the arguments, before the value. 0.25 is an exact tie in binary
  // and rounds to the even digit, 0.2.
  EXPECT_EQ(F("%*d|%.*f", 4, 7, 1, 0.25), "   7|0.2");
  EXPECT_EQ(F("100%%"), "100%");
  EXPECT_EQ(F("%I64d %lld", static_cast<long long>(1) << 40, -(static_cast<long long>(1) << 40)),
            "1099511627776 -1099511627776");
  // 4,000,000,000 less 2^32 (4,294,967,296) is -294,967,296.
  EXPECT_EQ(F("%d", 4000000000u), "-294967296")
      << "%d takes the low 32 bits as a signed int, whatever the argument's type";
}

TEST(Format, MismatchedOrMissingArgumentsAreHarmless) {
  EXPECT_EQ(F("%s", static_cast<const char16_t*>(nullptr)), "(null)");
  EXPECT_EQ(F("%s %d"), "(null) 0");
  EXPECT_EQ(F("%d", u"text"), "0");
  // The %n still uses up its argument, the 5, so %d prints the 6.
  EXPECT_EQ(F("%n%d", 5, 6), "6") << "%n never writes";
  EXPECT_EQ(F("%q and %"), "%q and %");
}

TEST(Format, OverlongResultsAreCutWithAnEllipsis) {
  // The engine's buffer holds 1023 characters. A longer result used to come
  // out empty, so log lines and paths vanished; it is now cut to 1020
  // characters followed by "..." on purpose.
  const qzWideString exact(1023, u'x');
  qzWideString out;
  qzFormat(out, "%s", exact);
  EXPECT_EQ(out, exact);

  // One character over the limit: 1024 become 1020 and three dots, 1023 again.
  qzFormat(out, "%s!", exact);
  ASSERT_EQ(out.size(), 1023u);
  EXPECT_EQ(out.substr(0, 1020), qzWideString(1020, u'x'));
  EXPECT_EQ(out.substr(1020), u"...");

  qzWideFormat(out, u"%s", qzWideString(5000, u'y'));
  EXPECT_EQ(out.size(), 1023u);
}
