/*
 * Pure string rules of the install run: folder-macro expansion, tests that decide where a stored
 * path goes, CR LF line handling, the merge of uninstall data, and the text of the final report.
 * Letter case is compared through app::UpperAscii. The report functions read the message table and
 * product values of app/, and ReportText builds its blocks from FailureBlock output held in
 * ReportParts.
 */
#include "engine/install_rules.h"

#include "app/file_names.h"
#include "app/messages.h"
#include "app/product.h"
#include "app/text_format.h"

namespace engine {

// Searches an upper-case copy but copies text from the original. This works because ASCII folding
// keeps byte positions. "%StartDir%setup.ini" with "D:" gives "D:\setup.ini".
std::string ExpandStartDir(std::string_view text, std::string_view source_dir) {
  static constexpr std::string_view kMacro = "%STARTDIR%";
  std::string dir(source_dir);
  if (dir.size() == 2) dir += '\\';
  const std::string upper = app::UpperAscii(text);
  std::string out;
  size_t from = 0;
  // The search resumes after the macro just replaced, so text inserted from source_dir is never
  // scanned again.
  for (size_t at = upper.find(kMacro); at != std::string::npos; at = upper.find(kMacro, from)) {
    out.append(text.substr(from, at - from));
    out += dir;
    from = at + kMacro.size();
  }
  out.append(text.substr(from));
  return out;
}

// Every byte up to and including space counts as a blank. The unsigned cast keeps bytes of 0x80
// and above, so they are never trimmed. An all-blank text gives "".
std::string TrimBlanks(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

bool IsSkippedDir(std::string_view folder, const std::vector<std::string>& excluded) {
  const size_t cut = folder.find('\\');
  // Without a backslash the whole text is the first name. An empty first name, as in "\LIB", is
  // never skipped.
  const std::string first = TrimBlanks(app::UpperAscii(folder.substr(0, cut)));
  if (first.empty()) return false;
  for (const std::string& name : excluded)
    if (app::UpperAscii(name) == first) return true;
  return false;
}

bool IsSystemPath(std::string_view stored_path) {
  return stored_path.size() >= 7 && app::UpperAscii(stored_path.substr(0, 7)) == "SYSTEM\\";
}

// Matches anywhere in the text, so "X\OLDKV4.DLL.BAK" counts too.
bool IsKV4Dll(std::string_view destination) {
  const std::string upper = app::UpperAscii(destination);
  return upper.find("KV4.DLL") != std::string::npos || upper.find("KV4TOOLS.DLL") != std::string::npos;
}

bool IsReplaceable(std::string_view stored_path, const std::vector<std::string>& preserved) {
  const std::string upper = app::UpperAscii(stored_path);
  for (const std::string& name : preserved)
    if (app::UpperAscii(name) == upper) return false;
  return true;
}

// Splits on both "\" and "/". "LIB\a.dll" passes. "\a", "a\\b", "a\" and "C:x" fail on an empty
// part or a colon.
bool IsSafeStoredPath(std::string_view path) {
  if (path.empty()) return false;
  size_t from = 0;
  for (;;) {
    const size_t cut = path.find_first_of("\\/", from);
    const std::string_view part = path.substr(from, cut == std::string_view::npos ? cut : cut - from);
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos) return false;
    if (cut == std::string_view::npos) return true;
    from = cut + 1;
  }
}

// Cuts only at "\", so "a/b" gives "".
std::string StoredFolderOf(std::string_view stored_path) {
  const size_t cut = stored_path.find_last_of('\\');
  return cut == std::string_view::npos ? std::string() : std::string(stored_path.substr(0, cut));
}

std::string JoinLines(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string out;
  out.reserve(size);
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// "a\r\n\nb" gives "a", "", "b". "a\r\n" gives only "a", and empty input gives no lines.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < bytes.size()) {
    const size_t cut = bytes.find_first_of("\r\n", from);
    if (cut == std::string_view::npos) {
      lines.emplace_back(bytes.substr(from));
      break;
    }
    lines.emplace_back(bytes.substr(from, cut - from));
    from = cut + 1;
    if (bytes[cut] == '\r' && from < bytes.size() && bytes[from] == '\n') ++from;
  }
  return lines;
}

// The header is replaced before the seen set is filled, so a later run line equal to the new
// header is dropped. Duplicates within run are dropped as well, keeping the first. An empty run
// returns the earlier lines with their old header.
std::vector<std::string> MergeUninstallData(std::vector<std::string> earlier, const std::vector<std::string>& run) {
  if (run.empty()) return earlier;
  if (earlier.empty()) earlier.push_back(run[0]);
  else earlier[0] = run[0];
  std::unordered_set<std::string> seen;
  seen.reserve(earlier.size() + run.size());
  for (const std::string& line : earlier) seen.insert(app::UpperAscii(line));
  for (size_t i = 1; i < run.size(); ++i) {
    if (seen.insert(app::UpperAscii(run[i])).second) earlier.push_back(run[i]);
  }
  return earlier;
}

std::string FailureBlock(std::string_view message, const std::string& list) {
  if (list.empty()) return {};
  // "\"a\", \"b\", " gives the items "\"a\", \"b\"". A list of one character gives empty items.
  const std::string_view items = std::string_view(list).substr(0, list.size() >= 2 ? list.size() - 2 : 0);
  return app::Format(message, {items}) + "\r\n";
}

// The run note and shortcuts_in_group never count as problems.
bool HadProblems(const ReportParts& p) {
  return !p.update_block.empty() || !p.create_block.empty() || !p.group_failure.empty() || !p.shortcut_block.empty();
}

std::string ReportGroupName() {
  const std::string_view group = app::GroupName;
  // "1KV Group" gives "KV Group". An empty GroupName gives "".
  return std::string(group.substr(group.empty() ? 0 : 1, 100));
}

std::string ReportText(const ReportParts& p) {
  const std::string group = ReportGroupName();
  const std::string placed = app::Format(app::MsgShortcutsPlaced, {app::ProductNounGen, app::ProductName, group});
  std::string r;
  // With a group failure, the placed line and the shortcut block are left out. The run note
  // appears only in a report without problems.
  if (HadProblems(p)) {
    r = app::Format(app::MsgInstalled, {app::ProductNounGen, app::ProductName}) + "\r\n";
    if (!p.group_failure.empty()) {
      r += p.update_block + p.create_block + p.group_failure;
    } else {
      if (p.shortcuts_in_group) r += placed + "\r\n";
      r += p.update_block + p.create_block + p.shortcut_block;
    }
    r += app::Format(app::MsgProblemsAdvice,
                     {app::ProductNoun, app::ProductName, app::ProductNounGen, app::ProductName});
  } else {
    r = app::Format(app::MsgInstalledOk, {app::ProductNounGen, app::ProductName});
    if (p.shortcuts_in_group) r += "\r\n" + placed;
    if (p.run_note) r += app::RunNote;
  }
  return r;
}

}  // namespace engine
