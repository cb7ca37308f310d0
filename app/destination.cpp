/*
 * Turns the edit field's text into a full, cleaned folder path and converts text between the
 * interface's and the system's code pages. NormalizeDestination trims the text, makes "/" into
 * "\", splits off a drive or UNC root and resolves the parts after it with SplitParts. Its result
 * then goes to HasOnlyNameCharacters and, when the folder itself is meant, to FolderForSystem.
 * UiTextToAnsiPath converts through UTF-8 and converts back to prove that nothing was lost.
 */
#include "app/destination.h"

#include <vector>

#include "platform/codepage.h"

namespace app {
namespace {

// Every byte up to and including the space counts as blank, control characters included. The
// unsigned cast keeps bytes 0x80 and above, which a signed char makes negative, from counting as
// blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits at every backslash and keeps empty parts. Because the loop runs while from <= size, a
// trailing separator gives a final empty part and an empty input gives one empty part: "a\b\"
// gives "a", "b" and "".
std::vector<std::string> SplitParts(std::string_view s) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= s.size()) {
    size_t sep = s.find('\\', from);
    if (sep == std::string_view::npos) sep = s.size();
    parts.emplace_back(s.substr(from, sep - from));
    from = sep + 1;
  }
  return parts;
}

}  // namespace

std::optional<std::string> NormalizeDestination(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  std::string s(text);
  for (char& c : s)
    if (c == '/') c = '\\';

  std::string root;
  std::string_view rest;
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    // \\server\share: both names are part of the root.
    std::vector<std::string> parts = SplitParts(std::string_view(s).substr(2));
    std::vector<std::string> names;
    size_t i = 0;
    for (; i < parts.size() && names.size() < 2; ++i)
      if (!parts[i].empty()) names.push_back(parts[i]);
    // Only two names make a full UNC root, so "\\server" alone is refused.
    if (names.size() < 2) return std::nullopt;
    for (const std::string& n : names)
      if (n == "." || n == "..") return std::nullopt;
    root = "\\\\" + names[0] + "\\" + names[1];
    // consumed counts the leading pair plus each scanned part and its separator. For
    // "\\srv\\share\x" the parts are srv, "", share and x; i stops at 3, and consumed = 2 + 4 + 1
    // + 6 = 13, the offset of x.
    size_t consumed = 2;
    for (size_t k = 0; k < i; ++k) consumed += parts[k].size() + 1;
    // When the share name ends the text, consumed is size + 1, because the last part has no
    // separator after it. For "\\srv\share" it is 12 against a size of 11, and the check keeps
    // substr from throwing.
    rest = consumed < s.size() ? std::string_view(s).substr(consumed) : std::string_view();
  } else if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == ':') {
    if (s.size() > 2 && s[2] != '\\') return std::nullopt;  // "D:KV4": relative to D:'s current folder
    root = s.substr(0, 2);
    // Skips "X:\". Both "D:" and "D:\" leave rest empty, which gives the bare "D:".
    rest = s.size() > 3 ? std::string_view(s).substr(3) : std::string_view();
  } else {
    return std::nullopt;
  }

  // ".." drops the last kept part and is ignored at the root: "C:\a\..\..\b" gives "C:\b".
  std::vector<std::string> kept;
  if (!rest.empty()) {
    for (std::string& part : SplitParts(rest)) {
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!kept.empty()) kept.pop_back();
        continue;
      }
      kept.push_back(std::move(part));
    }
  }
  // Parts are joined with single backslashes, so the result never ends in a separator.
  std::string out = root;
  for (const std::string& part : kept) out += "\\" + part;
  return out;
}

std::string FolderForSystem(std::string_view folder) {
  // Only the two-character drive form gains the backslash; "D:\x" and UNC paths come back
  // unchanged.
  if (folder.size() == 2 && folder[1] == ':') return std::string(folder) + "\\";
  return std::string(folder);
}

bool HasOnlyNameCharacters(std::string_view path) {
  size_t from = 0;
  // For a UNC path, index 1 is a backslash, so the whole text is scanned; backslashes are not on
  // the list.
  if (path.size() >= 2 && path[1] == ':') from = 2;  // the drive's colon
  for (size_t i = from; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 32) return false;
    switch (c) {
      case '<': case '>': case ':': case '"': case '|': case '?': case '*':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool UiTextToAnsiPath(std::string_view ui, std::string* ansi) {
  const std::string utf8 = platform::UiTextToUtf8(ui);
  *ansi = platform::Utf8ToAnsi(utf8, '?');
  // The ANSI text is converted back and compared. A character replaced by '?' makes the round trip
  // differ, so the result is false while *ansi still holds the changed text.
  return platform::AnsiToUtf8(*ansi) == utf8;
}

std::string AnsiToUiText(std::string_view ansi) { return platform::Utf8ToUiText(platform::AnsiToUtf8(ansi), '?'); }

}  // namespace app
