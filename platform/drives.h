// The drives the folder dialog offers, and the system's network-drive dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The drive roots in letter order, as "C:". Windows build: GetLogicalDrives,
// with the system's critical-error boxes ("no disk in drive") switched off
// while the drives are probed. Linux build: the letters of the prefix's
// dosdevices folder, and C: and Z:, which always map.
std::vector<std::string> LogicalDrives();

// The system's connect-network-drive dialog. False when it was cancelled or
// the system has none (Linux build).
bool ConnectNetworkDriveDialog(intptr_t owner_window);

// While one lives, probing a drive that has no medium (an empty card reader
// or CD drive) raises no system box ("There is no disk in the drive"): the
// Windows build sets SEM_FAILCRITICALERRORS and restores the mode it found
// when it ends. Scans over drive letters hold one.
class QuietDriveErrors {
 public:
  QuietDriveErrors();
  ~QuietDriveErrors();
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;
  // True while the system boxes are off (Windows: read from the process's
  // error mode).
  static bool Active();

 private:
  unsigned old_mode_ = 0;
};

}  // namespace platform
