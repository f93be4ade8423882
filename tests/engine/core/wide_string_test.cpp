/*
 * Pins down the conventions of the UTF-16 string helpers, with expected results written out as
 * literals. Occurrences are counted from 1; a forward search that fails gives the string's length,
 * a backward one gives -1. Number parsing stops at the first character that does not fit, and
 * conversions to and from narrow text and UTF-8 replace what they cannot represent.
 */
#include "engine/core/wide_string.h"

#include <gtest/gtest.h>

TEST(WideString, SearchFunctionsFollowTheirTables) {
  const qzWideString s = u"a,b,,c";
  // The commas stand at 1, 3 and 4 and the length is 6, so the third one is at 4 and a fourth does
  // not exist.
  EXPECT_EQ(qzWideFindChar(s, u',', 1), 1);
  EXPECT_EQ(qzWideFindChar(s, u',', 3), 4);
  EXPECT_EQ(qzWideFindChar(s, u',', 4), 6) << "fewer occurrences give the length";
  EXPECT_EQ(qzWideFindChar(u"nospace", u' ', 1), 7) << "the command-line splitter relies on this";
  EXPECT_EQ(qzWideFindLastChar(s, u',', 1), 4);
  EXPECT_EQ(qzWideFindLastChar(s, u',', 3), 1);
  EXPECT_EQ(qzWideFindLastChar(s, u',', 4), -1);

  // Matches start at 0, 1 and 2, so the second is at 1; without overlap it would be at 2.
  EXPECT_EQ(qzWideFind(u"aaaa", u"aa", 2), 1) << "occurrences may overlap";
  EXPECT_EQ(qzWideFind(u"aaaa", u"aa", 4), 4);
  EXPECT_EQ(qzWideFind(u"", u"a", 1), 0);
  EXPECT_EQ(qzWideFindLast(u"abcabc", u"bc", 1), 4);
  EXPECT_EQ(qzWideFindLast(u"abcabc", u"bc", 2), 1);
  EXPECT_EQ(qzWideFindLast(u"abcabc", u"bc", 3), -1);
  EXPECT_EQ(qzWideFindLast(u"", u"a", 1), -1);

  EXPECT_TRUE(qzWideEndsWith(u"Texture.QZT", u".QZT"));
  EXPECT_FALSE(qzWideEndsWith(u"QZT", u".QZT")) << "a longer suffix never matches";
  EXPECT_TRUE(qzWideStartsWith(u"qzEngine", u"qz"));
  EXPECT_TRUE(qzWideLess(u"a", u"\u00e9"));
  EXPECT_TRUE(qzWideDiffers(u"a", u"A"));
  EXPECT_EQ(qzWideLength(u"abc\0def"), 3);
}

TEST(WideString, PiecesTrimAndCase) {
  EXPECT_EQ(qzWideSubstr(u"abcdef", 2, 3), u"cde");
  EXPECT_EQ(qzWideSubstr(u"abcdef", 4, 10), u"ef");
  EXPECT_EQ(qzWideSubstr(u"abc", 3, 1), u"");
  EXPECT_EQ(qzWideSubstr(u"abc", 10, 1), u"") << "a start past the end gives an empty string";
  EXPECT_EQ(qzWideTail(u"abcdef", 4), u"ef");

  // The explicit length keeps the embedded zero and the space behind it. Trimming the end strips
  // zeros as well as spaces.
  const qzWideString padded(u"  a b \0 ", 8);
  EXPECT_EQ(qzWideTrimStart(padded), qzWideString(u"a b \0 ", 6));
  EXPECT_EQ(qzWideTrimEnd(padded), u"  a b");
  EXPECT_EQ(qzWideTrim(padded), u"a b");

  qzWideString mixed = u"abz\u00e9\u00c9[";
  qzWideUpper(mixed);
  EXPECT_EQ(mixed, u"ABZ\u00e9\u00c9[") << "letters with accents are left as they are";
}

TEST(WideString, Numbers) {
  struct Case {
    const char16_t* text;
    int start;
    int expected;
  };
  // The smallest int is written as a subtraction because 2147483648 does not fit an int before the
  // minus sign applies.
  for (const Case& c :
       {Case{u"  -42abc", 0, -42}, Case{u"x=17", 2, 17}, Case{u"+8", 0, 8}, Case{u"abc", 0, 0}, Case{u"", 0, 0},
        // Beyond 32 bits the value saturates, as the wide atoi does, instead
        // of wrapping round to a number nobody typed.
        Case{u"2147483647", 0, 2147483647}, Case{u"-2147483648", 0, -2147483647 - 1},
        Case{u"99999999999", 0, 2147483647}, Case{u"2147483648", 0, 2147483647},
        Case{u"-99999999999999999999999", 0, -2147483647 - 1}}) {
    EXPECT_EQ(qzWideToInt(c.text, c.start), c.expected) << std::string(c.text, c.text + qzWideLength(c.text)).c_str();
  }
  EXPECT_FLOAT_EQ(qzWideToFloat(u" 2.5e1x"), 25.0f);
  EXPECT_FLOAT_EQ(qzWideToFloat(u"GAMMA 0.75", 6), 0.75f);
  EXPECT_FLOAT_EQ(qzWideToFloat(u"none"), 0.0f);

  EXPECT_EQ(qzWideHexToInt(u"0x1f"), 31);
  EXPECT_EQ(qzWideHexToInt(u"12G4"), 18) << "reading stops at G";
  EXPECT_EQ(qzWideHexToInt(u""), 0);
  // Hexadecimal input keeps its 32 bits, here read as a negative number, where decimal input would
  // saturate.
  EXPECT_EQ(qzWideHexToInt(u"FFFFFFFF"), -1);
}

TEST(WideString, NarrowAndUtf8Conversions) {
  EXPECT_EQ(WideFromNarrow("Caf\xe9"), u"Caf\u00e9") << "each byte is the code point of the same value";
  qzWideString out;
  qzWideAssignNarrow(out, "abcdef", 3);
  EXPECT_EQ(out, u"abc");
  EXPECT_EQ(qzWideToNarrow(u"Caf\u00e9\u4e2d"), std::string("Caf\xe9?"));

  // The block belongs to the caller and is released with free, not delete.
  char* block = qzWideToNarrowAlloc(u"xyz");
  EXPECT_STREQ(block, "xyz");
  free(block);

  EXPECT_TRUE(EqualsIgnoreCase("Technique", "TECHNIQUE"));
  EXPECT_FALSE(EqualsIgnoreCase("Pass", "Passes"));

  const qzWideString text = u"Stra\u00dfe \u4e2d\u6587 \U0001F600";
  // The literal is split because a hex escape takes in as many hex digits as follow: the e would
  // otherwise join \x9f.
  EXPECT_EQ(qzWideToUtf8(text),
            "Stra\xc3\x9f"
            "e \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80");
  EXPECT_EQ(qzWideFromUtf8(qzWideToUtf8(text)), text);
  EXPECT_EQ(qzWideFromUtf8("ab\xe4\xb8"), u"ab\ufffd\ufffd") << "a cut sequence becomes replacement characters";
}
