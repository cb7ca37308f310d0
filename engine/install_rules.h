// The small rules of the install run that need no machine: macro expansion of
// the setup folder, which stored paths are placed where, the uninstall data
// file's lines and merge, and the final report's text.
//
// Letter case is folded by one rule everywhere in the engine: ASCII letters
// to upper case (app::UpperAscii), other bytes kept.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

// Every "%STARTDIR%" (any case) that stands in `text` replaced by
// `source_dir`; a source folder of two characters (a drive, "D:") is given a
// backslash first ("D:\").
std::string ExpandStartDir(std::string_view text, std::string_view source_dir);

// Leading and trailing blanks and control characters removed.
std::string TrimBlanks(std::string_view text);

// True when the first folder name of `folder` (the part before the first
// "\"), in upper case and trimmed, is one of `excluded` (upper case).
bool IsSkippedDir(std::string_view folder, const std::vector<std::string>& excluded);
// Begins with "SYSTEM\" in any letter case.
bool IsSystemPath(std::string_view stored_path);
// The upper-case destination contains "KV4.DLL" or "KV4TOOLS.DLL".
bool IsKV4Dll(std::string_view destination);
// False when `stored_path` equals one of `preserved` (both in upper case).
bool IsReplaceable(std::string_view stored_path, const std::vector<std::string>& preserved);
// A relative path of plain names: no drive, no leading separator, no empty,
// "." or ".." part. Only such a path may be placed.
bool IsSafeStoredPath(std::string_view stored_path);
// The folder part of a stored path ("LIB\X\a.dll" gives "LIB\X"; "a.dll" "").
std::string StoredFolderOf(std::string_view stored_path);

// Uninstall data: lines ended by CR LF, the last one too.
std::string JoinLines(const std::vector<std::string>& lines);
// Lines ended by CR LF, LF or CR; a final line without an end counts.
std::vector<std::string> SplitLines(std::string_view bytes);
// The earlier file's lines with the new run's merged in: the first line
// becomes the new header (an empty earlier file gets it too), then every new
// line that the file does not hold yet (letter case ignored) is appended in
// order. Linear in the number of lines.
std::vector<std::string> MergeUninstallData(std::vector<std::string> earlier, const std::vector<std::string>& run);

// A failure list (each path as "\"path\", ") turned into its report block:
// the message formatted with the list less its last two characters, then CR
// LF. An empty list stays empty.
std::string FailureBlock(std::string_view message, const std::string& list);

// The final report. The blocks are those of FailureBlock; `group_failure` is
// the group line. `shortcuts_in_group`: at least one shortcut was made in the
// program group (and the StartMenu setting is on). `run_note`: the product's
// program exists and will be started.
struct ReportParts {
  std::string update_block;
  std::string create_block;
  std::string group_failure;
  std::string shortcut_block;
  bool shortcuts_in_group = false;
  bool run_note = false;
};
bool HadProblems(const ReportParts& parts);
// Uses the message table and product values of app/.
std::string ReportText(const ReportParts& parts);
// The group name as the report shows it: GroupName without its first
// character, at most 100 characters.
std::string ReportGroupName();

}  // namespace engine
