// The destination folder of the Install command: the text of the edit field
// made into a folder path the file services can be trusted with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

// The destination typed by the user as a full path without a trailing "\":
//   - blanks and control characters around it are dropped;
//   - "/" counts as "\";
//   - empty parts (repeated separators), "." and ".." are resolved; ".." never
//     climbs above the drive or the UNC share;
//   - a bare drive ("D:" or "D:\") gives "D:" (the file services see it as
//     "D:\" through FolderForSystem);
//   - the path must be full: "X:\..." or "\\server\share\...". Anything else,
//     an empty text included, gives nullopt: a relative path would land
//     in whatever the current folder of the drive happens to be.
std::optional<std::string> NormalizeDestination(std::string_view text);

// `folder` as the system should see it when the folder itself is meant: a
// bare drive "D:" becomes its root "D:\" (plain "D:" names the drive's
// current folder); anything else stays as it is.
std::string FolderForSystem(std::string_view folder);

// True when no part of `path` after its root holds a character that no
// Windows file name can hold (< > : " | ? * and control characters). A "?"
// here is also what a character of the edit field becomes when the ANSI code
// page has no room for it.
bool HasOnlyNameCharacters(std::string_view path);

// Window texts are in the interface's code page (1251 for Russian), file
// paths in the system's ANSI code page; the two differ on a Russian interface
// over a Western system. UiTextToAnsiPath is false when a character of `ui`
// has no place in the ANSI code page (the path would silently name another
// folder).
bool UiTextToAnsiPath(std::string_view ui, std::string* ansi);
std::string AnsiToUiText(std::string_view ansi);

}  // namespace app
