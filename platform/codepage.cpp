#include "platform/codepage.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

#include "platform/codepage_tables.inc"

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at s[i]; returns its length, or 0 when the
// sequence is malformed (then `c` is undefined).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& c) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  size_t len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

// Performance-critical: every path of the Linux build passes through here.
// Names are mostly ASCII: runs of it are copied whole, and the output is
// written through a pointer into room for the longest result (3 bytes for
// each byte of the upper half).
std::string HighToUtf8(std::string_view in, const char16_t* high) {
  size_t ascii = 0;
  while (ascii < in.size() && static_cast<uint8_t>(in[ascii]) < 0x80) ++ascii;
  if (ascii == in.size()) return std::string(in);
  std::string out(ascii + (in.size() - ascii) * 3, '\0');
  char* p = out.data() + ascii;
  std::memcpy(out.data(), in.data(), ascii);
  for (size_t i = ascii; i < in.size(); ++i) {
    const auto b = static_cast<uint8_t>(in[i]);
    if (b < 0x80) {
      *p++ = static_cast<char>(b);
      continue;
    }
    const char16_t c = high[b - 0x80];
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
      continue;
    }
    if (c < 0x800) {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
    } else {
      *p++ = static_cast<char>(0xE0 | (c >> 12));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  out.resize(static_cast<size_t>(p - out.data()));
  return out;
}

int UnicodeToCp1251(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  // А..я, the letters of most non-ASCII names, in one step.
  if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(c - 0x0410 + 0xC0);
  for (int i = 0; i < 128; ++i)
    if (kCp1251High[i] == c) return 0x80 + i;
  return -1;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view ansi) { return HighToUtf8(ansi, kCp1251High); }

std::string LowerCp1251(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    auto b = static_cast<unsigned char>(ch);
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF)) {
      b += 0x20;  // Latin A-Z, Cyrillic А-Я
    } else if (b == 0xA8) {
      b = 0xB8;  // Ё
    }
    ch = static_cast<char>(b);
  }
  return out;
}
std::string Cp866ToUtf8(std::string_view oem) { return HighToUtf8(oem, kCp866High); }

std::string Utf8ToCp1251(std::string_view utf8, char replacement) {
  // Never longer than its input: each character becomes one byte.
  std::string out(utf8.size(), '\0');
  char* p = out.data();
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80) {
      *p++ = static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t c;
    const size_t len = DecodeUtf8(utf8, i, c);
    if (len == 0) {
      *p++ = replacement;
      ++i;
      continue;
    }
    const int mapped = UnicodeToCp1251(c);
    *p++ = mapped < 0 ? replacement : static_cast<char>(mapped);
    i += len;
  }
  out.resize(static_cast<size_t>(p - out.data()));
  return out;
}

std::string Cp866ToCp1251(std::string_view oem) {
  // Every Cyrillic letter of 866 exists in 1251; box-drawing characters do
  // not and become "_". Each byte converts on its own, so the upper half is
  // looked up in a table made once from the two conversions above.
  struct Table {
    std::string high[128];
    Table() {
      for (int b = 0x80; b < 0x100; ++b)
        high[b - 0x80] = Utf8ToCp1251(Cp866ToUtf8(std::string(1, static_cast<char>(b))), '_');
    }
  };
  static const Table table;
  std::string out;
  out.reserve(oem.size());
  size_t start = 0;
  for (size_t i = 0; i < oem.size(); ++i) {
    const auto b = static_cast<uint8_t>(oem[i]);
    if (b < 0x80) continue;
    out.append(oem.substr(start, i - start));
    out += table.high[b - 0x80];
    start = i + 1;
  }
  out.append(oem.substr(start));
  return out;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    const size_t len = DecodeUtf8(s, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    size_t len = DecodeUtf8(utf8, i, c);
    if (len == 0) c = 0xFFFD, len = 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 2);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

namespace {
int g_ui_code_page = 0;
}  // namespace

void SetUiCodePage(int code_page) { g_ui_code_page = code_page; }
int UiCodePage() { return g_ui_code_page; }

std::string UiTextToUtf8(std::string_view text) {
  return g_ui_code_page == 1251 ? Cp1251ToUtf8(text) : AnsiToUtf8(text);
}

std::string Utf8ToUiText(std::string_view utf8, char replacement) {
  return g_ui_code_page == 1251 ? Utf8ToCp1251(utf8, replacement) : Utf8ToAnsi(utf8, replacement);
}

}  // namespace platform
