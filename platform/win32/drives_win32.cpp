#include <windows.h>
#include <winnetwk.h>

#include "platform/drives.h"

namespace platform {

std::vector<std::string> LogicalDrives() {
  // Probing an empty floppy or card reader must not raise the system's
  // "no disk" box.
  const UINT old_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  std::vector<std::string> drives;
  const DWORD mask = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) drives.push_back(std::string(1, static_cast<char>('A' + i)) + ":");
  ::SetErrorMode(old_mode);
  return drives;
}

bool ConnectNetworkDriveDialog(intptr_t owner_window) {
  return ::WNetConnectionDialog(reinterpret_cast<HWND>(owner_window), RESOURCETYPE_DISK) == NO_ERROR;
}

QuietDriveErrors::QuietDriveErrors()
    : old_mode_(::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {
  // Keep bits the program had set before.
  ::SetErrorMode(old_mode_ | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

QuietDriveErrors::~QuietDriveErrors() { ::SetErrorMode(old_mode_); }

bool QuietDriveErrors::Active() {
  const UINT mode = ::SetErrorMode(0);
  ::SetErrorMode(mode);
  return (mode & SEM_FAILCRITICALERRORS) != 0;
}

}  // namespace platform
