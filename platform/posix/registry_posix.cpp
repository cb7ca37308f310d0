// The registry of a Wine prefix, read from the files Wine keeps it in.
//
// A file ("WINE REGISTRY Version 2") is a list of key blocks:
//   [Software\\Microsoft\\Windows\\CurrentVersion] 1796994315
//   #time=1dd897043a9aac6
//   "ProgramFilesDir"="C:\\Program Files"
//   "ProgramFilesPath"=str(2):"%ProgramFiles%"
//   @="the default value"
//   "FirstInstallDateTime"=hex:21,81,7c,23
// Key paths are relative to the root of the file (HKEY_LOCAL_MACHINE for
// system.reg, HKEY_CURRENT_USER for user.reg). Names and strings are escaped:
// "\\", "\"", "\]" and the C escapes (\n, \t, ...), "\x" with up to four hex
// digits for one UTF-16 unit, "\" with up to three octal digits. Wine itself
// writes ASCII only; other bytes are taken as UTF-8.
//
// Writes rewrite the whole file through a new one that replaces it, changing
// only the lines of the keys concerned. A Wine server that runs on the prefix
// keeps its own copy of the registry in memory and writes it back later: the
// prefix must not be in use by Wine while this program writes to it.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/posix/replace_file.h"
#include "platform/registry.h"

namespace platform {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an escaped text from `line` at `*pos` up to the unescaped `end`
// character; leaves `*pos` after it. Returns false when `end` never comes.
bool Unescape(const std::string& line, size_t* pos, char end, std::string* out) {
  std::u16string text;
  std::string raw;  // a run of plain bytes (UTF-8)
  auto flush = [&] {
    text += Utf8ToUtf16(raw);
    raw.clear();
  };
  size_t i = *pos;
  while (i < line.size()) {
    const char c = line[i];
    if (c == end) {
      flush();
      *pos = i + 1;
      *out = Utf8ToCp1251(Utf16ToUtf8(text));
      return true;
    }
    if (c != '\\' || i + 1 >= line.size()) {
      raw += c;
      ++i;
      continue;
    }
    flush();
    const char e = line[i + 1];
    i += 2;
    switch (e) {
      case 'a': text += u'\a'; break;
      case 'b': text += u'\b'; break;
      case 'e': text += char16_t{0x1B}; break;
      case 'f': text += u'\f'; break;
      case 'n': text += u'\n'; break;
      case 'r': text += u'\r'; break;
      case 't': text += u'\t'; break;
      case 'v': text += u'\v'; break;
      case 'x': {
        unsigned v = 0;
        int n = 0;
        while (n < 4 && i < line.size() && HexDigit(line[i]) >= 0) v = v * 16 + HexDigit(line[i++]), ++n;
        text += static_cast<char16_t>(n > 0 ? v : 'x');
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned v = static_cast<unsigned>(e - '0');
          for (int n = 1; n < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++n)
            v = v * 8 + static_cast<unsigned>(line[i++] - '0');
          text += static_cast<char16_t>(v);
        } else {
          raw += e;
        }
    }
  }
  return false;
}

std::vector<std::string> ReadLines(const std::string& host_path) {
  std::vector<std::string> lines;
  FILE* f = std::fopen(host_path.c_str(), "rb");
  if (f == nullptr) return lines;
  std::string content;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
  std::fclose(f);
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    size_t stop = end;
    if (stop > start && content[stop - 1] == '\r') --stop;
    lines.emplace_back(content, start, stop - start);
    start = end + 1;
  }
  return lines;
}

struct Location {
  std::string file;  // host path of the registry file
  std::string key;   // key path inside it, lower case, no leading or trailing "\"
};

Location Locate(RegistryRoot root, std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  Location loc;
  std::string path(key);
  switch (root) {
    case RegistryRoot::kLocalMachine:
      loc.file = PrefixRoot() + "/system.reg";
      break;
    case RegistryRoot::kCurrentUser:
      loc.file = PrefixRoot() + "/user.reg";
      break;
    case RegistryRoot::kClassesRoot:
      loc.file = PrefixRoot() + "/system.reg";
      path = path.empty() ? "Software\\Classes" : "Software\\Classes\\" + path;
      break;
  }
  loc.key = LowerCp1251(path);
  return loc;
}

// The key path of a "[...]" line, lower case; false for other lines.
bool KeyLine(const std::string& line, std::string* key) {
  if (line.empty() || line[0] != '[') return false;
  size_t pos = 1;
  std::string name;
  if (!Unescape(line, &pos, ']', &name)) return false;
  *key = LowerCp1251(name);
  return true;
}

// The whole file as lines without their "\n" (a "\r" before it stays); false
// when the file exists but cannot be read. A missing file gives no lines.
bool ReadRawLines(const std::string& host_path, std::vector<std::string>* lines, bool* exists) {
  lines->clear();
  FILE* f = std::fopen(host_path.c_str(), "rb");
  *exists = f != nullptr;
  if (f == nullptr) return errno == ENOENT;
  std::string content;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    lines->emplace_back(content, start, end - start);
    start = end + 1;
  }
  return ok;
}

bool WriteRawLines(const std::string& host_path, const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) content.append(line).append("\n");
  return posix::ReplaceFileContent(host_path, content);
}

// The key path of a raw line (a "\r" at its end ignored), as KeyLine gives it.
bool RawKeyLine(const std::string& raw, std::string* key) {
  if (!raw.empty() && raw.back() == '\r') return KeyLine(raw.substr(0, raw.size() - 1), key);
  return KeyLine(raw, key);
}

// Program text escaped for the file: "\" doubled, the delimiters and control
// characters escaped, everything outside printable ASCII as "\x" with four hex
// digits (always four, so that a following hex digit cannot join it).
std::string Escape(std::string_view text, std::string_view delimiters) {
  std::string out;
  for (char16_t c : Utf8ToUtf16(Cp1251ToUtf8(text))) {
    switch (c) {
      case u'\\': out += "\\\\"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%04x", static_cast<unsigned>(c));
      out += hex;
    } else {
      if (delimiters.find(static_cast<char>(c)) != std::string_view::npos) out += '\\';
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The key path as it is written in the file, relative to the file's root.
std::string_view TrimKey(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return key;
}

std::string FileKeyPath(RegistryRoot root, std::string_view key) {
  std::string path(TrimKey(key));
  if (root == RegistryRoot::kClassesRoot) path = "Software\\Classes\\" + path;
  return path;
}

bool InKey(const std::string& name, const std::string& key) {
  return name == key || (name.size() > key.size() && name.compare(0, key.size(), key) == 0 && name[key.size()] == '\\');
}

}  // namespace

bool RegistryKeyExists(RegistryRoot root, std::string_view key) {
  const Location loc = Locate(root, key);
  const std::string below = loc.key + "\\";
  for (const std::string& line : ReadLines(loc.file)) {
    std::string name;
    if (!KeyLine(line, &name)) continue;
    // A key exists when it has a block of its own or a key below it has one.
    if (name == loc.key || loc.key.empty() || name.compare(0, below.size(), below) == 0) return true;
  }
  return false;
}

bool RegistryReadString(RegistryRoot root, std::string_view key, std::string_view name, std::string* value) {
  value->clear();
  const Location loc = Locate(root, key);
  const std::string want = LowerCp1251(name);
  bool inside = false;
  for (const std::string& line : ReadLines(loc.file)) {
    std::string block;
    if (KeyLine(line, &block)) {
      if (inside) return false;  // the block of our key has ended
      inside = block == loc.key;
      continue;
    }
    if (!inside || line.empty()) continue;
    size_t pos = 0;
    std::string value_name;
    if (line[0] == '@') {
      pos = 1;
    } else if (line[0] == '"') {
      pos = 1;
      if (!Unescape(line, &pos, '"', &value_name)) continue;
    } else {
      continue;
    }
    if (LowerCp1251(value_name) != want || pos >= line.size() || line[pos] != '=') continue;
    std::string_view data = std::string_view(line).substr(pos + 1);
    if (data.substr(0, 7) == "str(2):") data.remove_prefix(7);  // an expandable string
    if (data.empty() || data[0] != '"') return false;         // not a string value
    const std::string rest(data);
    size_t p = 1;
    return Unescape(rest, &p, '"', value);
  }
  return false;
}

bool RegistryWriteDefault(RegistryRoot root, std::string_view key, std::string_view value) {
  const Location loc = Locate(root, key);
  const std::string_view trimmed = TrimKey(key);
  if (trimmed.empty()) return false;  // never the root key itself
  std::vector<std::string> lines;
  bool exists;
  if (!ReadRawLines(loc.file, &lines, &exists)) return false;
  if (!exists) {
    lines = {"WINE REGISTRY Version 2"};
    if (root != RegistryRoot::kCurrentUser) lines.push_back(";; All keys relative to \\\\Machine");
    lines.emplace_back();
  }
  const std::string value_line = "@=\"" + Escape(value, "\"") + "\"";

  size_t block = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (RawKeyLine(lines[i], &name) && name == loc.key) {
      block = i;
      break;
    }
  }
  if (block < lines.size()) {
    // Replace the default value, or add it after the key line and its
    // "#" lines (time, class).
    size_t insert_at = block + 1;
    while (insert_at < lines.size() && !lines[insert_at].empty() && lines[insert_at][0] == '#') ++insert_at;
    for (size_t i = block + 1; i < lines.size(); ++i) {
      std::string name;
      if (RawKeyLine(lines[i], &name)) break;
      if (lines[i].compare(0, 2, "@=") == 0) {
        lines[i] = value_line;
        return WriteRawLines(loc.file, lines);
      }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), value_line);
    return WriteRawLines(loc.file, lines);
  }
  // A new block at the end: the key line carries the time of the change in
  // seconds since 1970, "#time" the same as a Windows file time.
  const time_t now = std::time(nullptr);
  const uint64_t file_time = (static_cast<uint64_t>(now) + 11644473600ull) * 10000000ull;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, " %lld", static_cast<long long>(now));
  char time_line[64];
  std::snprintf(time_line, sizeof time_line, "#time=%" PRIx64, file_time);
  if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
  lines.push_back("[" + Escape(FileKeyPath(root, trimmed), "[]") + "]" + stamp);
  lines.emplace_back(time_line);
  lines.push_back(value_line);
  lines.emplace_back();
  return WriteRawLines(loc.file, lines);
}

bool RegistryDeleteKey(RegistryRoot root, std::string_view key) {
  const Location loc = Locate(root, key);
  const std::string_view trimmed = TrimKey(key);
  if (trimmed.empty()) return false;  // never the whole root
  std::vector<std::string> lines;
  bool exists;
  if (!ReadRawLines(loc.file, &lines, &exists)) return false;
  if (!exists) return true;
  // A block runs from its key line to the next key line; the blocks of the key
  // and of every key below it go, all other lines stay as they are.
  std::vector<std::string> kept;
  bool dropping = false, changed = false;
  for (const std::string& line : lines) {
    std::string name;
    if (RawKeyLine(line, &name)) dropping = InKey(name, loc.key);
    if (dropping) {
      changed = true;
      continue;
    }
    kept.push_back(line);
  }
  return !changed || WriteRawLines(loc.file, kept);
}

bool RegistryDeleteValue(RegistryRoot root, std::string_view key, std::string_view name) {
  const Location loc = Locate(root, key);
  if (TrimKey(key).empty()) return false;  // never a value of the root key itself
  std::vector<std::string> lines;
  bool exists;
  if (!ReadRawLines(loc.file, &lines, &exists)) return false;
  if (!exists) return true;
  const std::string want = LowerCp1251(name);
  std::vector<std::string> kept;
  kept.reserve(lines.size());
  bool inside = false, changed = false, continued = false;
  for (const std::string& raw : lines) {
    if (continued) {
      // A long hex value goes on over lines that end with "\".
      const std::string line = !raw.empty() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
      continued = !line.empty() && line.back() == '\\';
      continue;
    }
    std::string block;
    if (RawKeyLine(raw, &block)) {
      inside = block == loc.key;
      kept.push_back(raw);
      continue;
    }
    const std::string line = !raw.empty() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
    if (inside && !line.empty() && (line[0] == '@' || line[0] == '"')) {
      size_t pos = 1;
      std::string value_name;
      const bool named = line[0] == '"';
      if ((!named || Unescape(line, &pos, '"', &value_name)) && pos < line.size() && line[pos] == '=' &&
          LowerCp1251(value_name) == want) {
        const char first = pos + 1 < line.size() ? line[pos + 1] : '\0';
        continued = first != '"' && line.compare(pos + 1, 7, "str(2):") != 0 && line.back() == '\\';
        changed = true;
        continue;
      }
    }
    kept.push_back(raw);
  }
  return !changed || WriteRawLines(loc.file, kept);
}

}  // namespace platform
