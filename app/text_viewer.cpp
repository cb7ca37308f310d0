/*
 * Reads a plain-text file into lines, joins wrapped lines into paragraphs, and shows the result in
 * the modal viewer TInstF2. ShowTextFile chooses the About or licence file in SourceDir by kind
 * and sets the caption. It then reads the file with ReadTextLines, passes the lines through
 * JoinParagraphs into Memo1, and shows the window modally. Esc closes the viewer through a guarded
 * key handler.
 */
#include "app/text_viewer.h"

#include "app/file_names.h"
#include "app/folders.h"
#include "app/messages.h"
#include "app/product.h"
#include "app/text_format.h"
#include "app/window_guard.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace app {
namespace {

// Every byte at or below a blank counts, so tabs and control characters are trimmed. The cast
// keeps code-page letters at 0x80 and above from turning negative and being trimmed.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool StartsBlock(const std::string& line) {
  if (line.empty()) return true;
  const std::string_view t = TrimBlanks(line);
  if (!t.empty() && (t.front() == '-' || t.front() == '*')) return true;
  return t.size() >= 9 && UpperAscii(t.substr(0, 9)) == "COPYRIGHT";
}

}  // namespace

std::vector<std::string> JoinParagraphs(const std::vector<std::string>& lines) {
  std::vector<std::string> memo;
  std::string pending;
  for (const std::string& line : lines) {
    if (!StartsBlock(line)) {
      // When nothing is pending (the first line, or the line after an empty one), the line starts
      // a paragraph with its leading blanks kept.
      if (pending.empty())
        pending = line;
      else
        pending += " " + std::string(TrimBlanks(line));
      continue;
    }
    if (!pending.empty()) memo.push_back(pending);
    // An empty line becomes its own empty memo entry and leaves pending empty. For example, {"This
    // is", "a text.", "", "- item one", "continued"} gives "This is a text.", "", "- item one
    // continued".
    if (line.empty()) memo.emplace_back();
    pending = line;
  }
  if (!pending.empty()) memo.push_back(pending);
  return memo;
}

bool ReadTextLines(std::string_view path, std::vector<std::string>* lines) {
  lines->clear();
  platform::FileError error = platform::FileError::kNone;
  platform::File file = platform::File::Open(path, platform::OpenMode::kRead, &error);
  if (!file.IsOpen()) return false;
  std::string text;
  char buffer[8192];
  for (;;) {
    const int64_t n = file.Read(buffer, sizeof buffer, &error);
    // A read error returns false while lines is still empty, so no partial text is ever split.
    if (n < 0) return false;
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  std::string line;
  bool open_line = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines->push_back(line);
      line.clear();
      open_line = false;
      // CR LF counts as one line end, while a lone CR or LF each end a line, so "a\r\rb" gives
      // "a", "", "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open_line = true;
    }
  }
  // A last line without a line end is kept, and a text that ends with a line end adds no empty
  // line.
  if (open_line) lines->push_back(line);
  return true;
}

TInstF2::TInstF2() : Form("TInstF2") {}

void TInstF2::ShowTextFile(int kind) {
  std::string path;
  if (kind == 1) {
    SetCaption(Format(FmtAboutTitle, {ProductNounGen}));
    path = platform::JoinPath(SourceDir, ReadmeFileName);
  } else if (kind == 2) {
    SetCaption(LicenseTitle);
    path = platform::JoinPath(SourceDir, LicenseFileName);
  } else {
    return;
  }
  if (!platform::FileExists(path)) return;
  // The memo is emptied once the file is known to exist, even if the read below then fails.
  SetLines("Memo1", {});
  std::vector<std::string> lines;
  // A file that exists but cannot be read (no rights, locked, a read error)
  // shows nothing, like a missing one, rather than a half text.
  if (!ReadTextLines(path, &lines)) return;
  SetLines("Memo1", JoinParagraphs(lines));
  // The memo takes the focus with the caret at its start: the text shows
  // from its first line.
  SetFocus("Memo1");
  ShowModal();
}

void TInstF2::OnKeyPress(char key) {
  Guarded([&] {
    // 27 is the Esc character.
    if (key == 27) Close();
  });
}

}  // namespace app
