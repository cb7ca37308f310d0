// The uninstaller of KV for STL (dravunel): removes what an installation
// recorded in its uninstall data file.
//
// The file: 8-bit text in the ANSI code page, lines ended by CR LF (a bare LF
// is taken too). Line 1 holds four texts, each followed by "|": the caption,
// the question, the text for "all removed" and the text for "these files were
// not removed:". Every further line is the full path of one file or shortcut
// the installation made; empty lines are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dravunel {

// Exit statuses of the program.
enum : int {
  kDone = 0,        // every listed file is gone
  kFilesLeft = 1,   // some could not be deleted (listed in the final box)
  kUnreadable = 2,  // the data file is missing, unreadable or has no header
  kDeclined = 3,    // the user answered No
};

struct UninstallData {
  std::string caption, question, done_text, left_text;
  std::vector<std::string> paths;
};

// Parses the content of a data file; false when the header line does not hold
// four texts, each ended by "|".
bool ParseUninstallData(std::string_view content, UninstallData* data);

// The whole run for the data file at `data_file` (program text): asks the
// header's question (confirmation box, Yes and No) through platform::CurrentUi;
// on Yes deletes every listed file (read-only ones too), then the folders this
// left empty, deepest first, and the data file itself when nothing was left;
// ends with an information box: the "done" text, or the "not deleted" text
// followed by the paths still there, one a line.
//
// Folders: below the installation folder (the folder that holds the data
// file's folder) every folder on the way to a listed path may go; the
// installation folder itself stays. Elsewhere only the folder that holds a
// listed path may go (the program group of the Start menu), never the Programs
// or desktop folder, the system folder or a drive's root.
// Only full paths ("X:\..." or, in the Linux build, host paths "/...") are
// deleted; any other line is reported as not deleted.
int RunUninstall(std::string_view data_file);

}  // namespace dravunel
