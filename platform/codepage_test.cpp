#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace platform {
namespace {

TEST(Codepage, Cp1251AndUtf8RoundTrip) {
  const std::string utf8 = "Установка KV для STL";
  const std::string ansi = Utf8ToCp1251(utf8);
  EXPECT_EQ(ansi.size(), 20u);
  EXPECT_EQ(static_cast<unsigned char>(ansi[0]), 0xD3);  // У
  EXPECT_EQ(Cp1251ToUtf8(ansi), utf8);
}

TEST(Codepage, Cp866ToCp1251) {
  // "Привет" in code page 866.
  const std::string oem = "\x8F\xE0\xA8\xA2\xA5\xE2";
  EXPECT_EQ(Cp866ToUtf8(oem), "Привет");
  EXPECT_EQ(Cp866ToCp1251(oem), Utf8ToCp1251("Привет"));
  // A box-drawing character has no place in 1251.
  EXPECT_EQ(Cp866ToCp1251("\xC4"), "_");
}

// Every byte, alone, between ASCII text and beside another upper-half byte:
// 1251 comes back unchanged from UTF-8, and 866 becomes one 1251 byte in place.
TEST(Codepage, EveryByteConvertsInPlaceWithinAName) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    for (const std::string& s : {std::string(1, c), "name" + std::string(1, c) + ".txt",
                                 std::string(1, c) + "\xC0z" + std::string(1, c)}) {
      EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(s)), s) << "byte " << b;
    }
    const std::string one = Cp866ToCp1251(std::string(1, c));
    ASSERT_EQ(one.size(), 1u) << "byte " << b;
    EXPECT_EQ(Cp866ToCp1251("dir\\" + std::string(1, c) + "\xA0.x"), "dir\\" + one + "\xE0.x") << "byte " << b;
    if (b < 0x80) {
      EXPECT_EQ(one, std::string(1, c));
    }
  }
  // Fixed points of the tables: 866 А, я, Ё, °, no-break space; 1251 Ё and
  // the unassigned 0x98, which stands for U+FFFD.
  EXPECT_EQ(Cp866ToCp1251("\x80\xEF\xF0\xF8\xFF"), "\xC0\xFF\xA8\xB0\xA0");
  EXPECT_EQ(Cp1251ToUtf8("a\xA8\x98"), "a\xD0\x81\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToCp1251("\xEF\xBF\xBD\xD1\x8F"), "\x98\xFF");
}

TEST(Codepage, InvalidOrUnmappableUtf8BecomesReplacement) {
  EXPECT_EQ(Utf8ToCp1251("a\xFF" "b"), "a?b");
  EXPECT_EQ(Utf8ToCp1251("\xE4\xB8\xAD", '_'), "_");  // a CJK character
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));                 // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));             // a surrogate
  EXPECT_TRUE(IsValidUtf8("Ёж"));
}

TEST(Codepage, Utf16RoundTrip) {
  const std::string s = "Ёж \xF0\x9F\x98\x80";  // with a character outside the BMP
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Codepage, AnsiConversionNeverBestFits) {
  // The fullwidth solidus must not become a path separator.
  EXPECT_EQ(Utf8ToAnsi("a\xEF\xBC\x8F" "b", '_'), "a_b");
  EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi("plain.txt")), "plain.txt");
}

}  // namespace
}  // namespace platform
