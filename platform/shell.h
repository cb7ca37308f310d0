// Standard folders of the shell and the system.
//
// Windows build: GetSystemDirectoryA and SHGetSpecialFolderLocation /
// SHGetPathFromIDListA. Linux build: the folders of Wine's layout inside the
// prefix (paths.h), where <user> is the name of the Linux user, as in Wine:
//   system folder  C:\windows\system32
//   Programs       C:\users\<user>\AppData\Roaming\Microsoft\Windows\Start Menu\Programs
//   desktop        C:\users\<user>\Desktop
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Shell folder numbers (CSIDL values).
enum class SpecialFolder : int {
  kPrograms = 2,           // the user's Start-menu Programs folder
  kDesktopDirectory = 16,  // the user's desktop folder
};

// The Windows system folder, no trailing "\" ("" if the system gives none).
std::string SystemDirectory();

// The path of a shell folder into `*path`. False, with `*path` emptied, when the
// system does not give it. `owner_window` is the window that owns any dialog the
// shell may show (a HWND on Windows; 0 for none).
bool SpecialFolderPath(SpecialFolder folder, std::string* path, intptr_t owner_window = 0);

// Saves a shortcut (Shell Link, .lnk) file at `link_path` that starts `target`
// with `arguments` in `work_dir`. No description, icon, hot key or show command.
// Windows build: the shell's link object (IShellLinkA, IPersistFile::Save).
// Linux build: the same file format written directly, so that Windows can read it.
// False when the file was not saved (a missing folder, a path too long for the
// system, a refused write).
bool CreateShellLink(std::string_view target, std::string_view arguments, std::string_view work_dir,
                     std::string_view link_path);

// Starts `file` with `params` in `dir` by the shell's default action, without
// waiting for it. `show_mode`: 0 normal, 1 maximized, 2 minimized, 3 minimized
// without activation, anything else hidden. True when the start succeeded.
bool RunProgram(std::string_view file, std::string_view params, std::string_view dir, int show_mode);

}  // namespace platform
