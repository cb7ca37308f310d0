// State that the Install command hands to the install run.
#pragma once

#include <string>
#include <vector>

namespace app {

// Upper-case first-level archive folders whose files are not placed: the codes
// of the environments left unchecked, then each [ExcludeDir] value that names
// no environment. Built by the Install command, read by the install run.
extern std::vector<std::string> ExcludedFolders;

// The archive volume being extracted (1 for the first). 1 before the run
// starts, so that an early failure names the first volume.
extern int CurrentVolume;

}  // namespace app
