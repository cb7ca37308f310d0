#include <algorithm>

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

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

}  // namespace platform
