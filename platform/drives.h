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

}  // namespace platform
