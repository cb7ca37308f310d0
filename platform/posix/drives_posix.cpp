/*
 * Lists the drives and guards drive errors for the Linux build, where drives come from the
 * prefix's dosdevices folder.
 */
#include <algorithm>

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

// Always lists C: and Z:. Each two-character x: entry is upper-cased and added once, then the list
// is sorted: d: and c: give C:, D:, Z:.
std::vector<std::string> LogicalDrives() {
  std::vector<std::string> drives = {"C:", "Z:"};
  for (const std::string& name : ListDirectory(PrefixRoot() + "/dosdevices")) {
    if (name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
      std::string d = {static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))), ':'};
      if (std::find(drives.begin(), drives.end(), d) == drives.end()) drives.push_back(d);
    }
  }
  std::sort(drives.begin(), drives.end());
  return drives;
}

bool ConnectNetworkDriveDialog(intptr_t) { return false; }

// No system boxes here; the depth tells the tests that a scan holds one.
namespace {
int quiet_depth = 0;
}  // namespace

// Guards nest: each one keeps the prior depth and restores it when destroyed, so Active holds
// until the outermost guard ends.
QuietDriveErrors::QuietDriveErrors() : old_mode_(static_cast<unsigned>(quiet_depth++)) {}
QuietDriveErrors::~QuietDriveErrors() { quiet_depth = static_cast<int>(old_mode_); }
bool QuietDriveErrors::Active() { return quiet_depth > 0; }

}  // namespace platform
